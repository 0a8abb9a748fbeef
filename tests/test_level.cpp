// The level meter and its verdict, fed synthetic signals whose levels follow from their
// amplitudes: a sine of amplitude A has its peak at 20·log10(A/32768) dBFS and its RMS 3.01 dB
// below that; a 1 kHz sine at 16000 Hz has 16 samples a period and hits its crest exactly.
#include "monitor/level.h"
#include "monitor/live_level.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

using namespace hc;
using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t kRateHz = 16000;
constexpr std::size_t kChunk = 512; // 32 ms at 16000 Hz
constexpr std::size_t kSecond = kRateHz;

using Samples = std::vector<std::int16_t>;

double amplitudeAt(double dbfs) {
    return 32768.0 * std::pow(10.0, dbfs / 20.0);
}

Samples sineAt(double peakDbfs, std::size_t count, double offset = 0.0, double hz = 1000.0) {
    Samples out;
    const double amplitude = amplitudeAt(peakDbfs);
    for (std::size_t n = 0; n < count; ++n) {
        const double v =
            offset + amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(n) /
                                          static_cast<double>(kRateHz));
        out.push_back(static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L)));
    }
    return out;
}

Samples constant(std::int16_t value, std::size_t count) {
    return Samples(count, value);
}

// +a, −a, +a, ...: a signal whose mean is zero and whose every sample has magnitude a.
Samples alternating(std::int32_t a, std::size_t count) {
    Samples out;
    for (std::size_t n = 0; n < count; ++n) {
        out.push_back(static_cast<std::int16_t>(n % 2 == 0 ? a : -a));
    }
    return out;
}

Samples join(std::initializer_list<Samples> parts) {
    Samples out;
    for (const Samples& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

LevelFigures measure(const Samples& samples, std::chrono::milliseconds remembered = 3000ms) {
    LevelMeter meter(kRateHz, remembered);
    meter.add(samples);
    return meter.figures();
}

struct Case {
    const char* name;
    Samples samples;
    std::chrono::milliseconds remembered;
    Verdict verdict;
    double peakDbfs;
    double rmsDbfs;
    double clippedPercent;
};

class LevelCases : public ::testing::TestWithParam<Case> {};

TEST_P(LevelCases, VerdictAndFigures) {
    const Case& c = GetParam();
    const LevelFigures f = measure(c.samples, c.remembered);
    EXPECT_EQ(verdictKey(f.verdict), verdictKey(c.verdict));
    EXPECT_NEAR(f.peakDbfs, c.peakDbfs, 0.05);
    EXPECT_NEAR(f.rmsDbfs, c.rmsDbfs, 0.05);
    EXPECT_NEAR(f.clippedPercent, c.clippedPercent, 1e-9);
}

// A full-scale square wave: 8 samples at 32767, 8 at −32768. Every sample is beyond −1 dBFS; its
// mean is −0.5, from which both halves lie 32767.5 away (0.0 dBFS), as does its RMS.
Samples fullScaleSquare(std::size_t count) {
    Samples out;
    for (std::size_t n = 0; n < count; ++n) {
        out.push_back(static_cast<std::int16_t>((n / 8) % 2 == 0 ? 32767 : -32768));
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Signals, LevelCases,
    ::testing::Values(
        // Digital silence has no level at all: every figure sits at the floor.
        Case{"silence", constant(0, 3 * kSecond), 3000ms, Verdict::Silent, kFloorDbfs, kFloorDbfs,
             0.0},
        Case{"minus45", sineAt(-45, 3 * kSecond), 3000ms, Verdict::Quiet, -45.0, -48.01, 0.0},
        Case{"minus12", sineAt(-12, 3 * kSecond), 3000ms, Verdict::Ok, -12.0, -15.01, 0.0},
        Case{"fullScaleSquare", fullScaleSquare(3 * kSecond), 3000ms, Verdict::Clipping, 0.0, 0.0,
             100.0},
        // A 200 ms burst, then 2.5 s of silence: the burst is still within the last 3 s. Its RMS
        // is spread over all 2.7 s: −15.01 + 10·log10(0.2 / 2.7) = −26.31.
        Case{"burstWithinMemory", join({sineAt(-12, kSecond / 5), constant(0, 5 * kSecond / 2)}),
             3000ms, Verdict::Ok, -12.0, -26.31, 0.0},
        // The same burst followed by 3.1 s of silence has left the live window's 3 s (94 chunks
        // of 32 ms: 3.008 s), so nothing is heard any more.
        Case{"burstForgotten", join({sineAt(-12, kSecond / 5), constant(0, 31 * kSecond / 10)}),
             3000ms, Verdict::Silent, kFloorDbfs, kFloorDbfs, 0.0},
        // A check remembers its whole listen: the burst still counts after 3.1 s of silence.
        // RMS: −15.01 + 10·log10(0.2 / 3.3) = −27.18.
        Case{"burstWholeListen", join({sineAt(-12, kSecond / 5), constant(0, 31 * kSecond / 10)}),
             0ms, Verdict::Ok, -12.0, -27.18, 0.0},
        // An offset alone is not sound: a converter sitting at 2000 (−24.3 dBFS) hears nothing.
        Case{"offsetAlone", constant(2000, 3 * kSecond), 3000ms, Verdict::Silent, kFloorDbfs,
             kFloorDbfs, 0.0},
        // On an offset, a quiet signal stays quiet: its level is measured from the offset.
        Case{"offsetUnderQuietSine", sineAt(-45, 3 * kSecond, 2000.0), 3000ms, Verdict::Quiet,
             -45.0, -48.01, 0.0},
        // A converter pinned at the negative rail: nothing moves, but every sample clipped.
        Case{"pinnedAtNegativeFullScale", constant(-32768, 3 * kSecond), 3000ms, Verdict::Clipping,
             kFloorDbfs, kFloorDbfs, 100.0}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// Where the verdict's lines fall, sample by sample.
TEST(LevelThresholds, EdgesOfEachLevel) {
    struct Row {
        const char* what;
        Samples samples;
        Verdict verdict;
        double clippedPercent;
    };
    const Row rows[] = {
        // −60 dBFS is 32.77: a distance of 32 is below it, 33 above it.
        {"32 is silence", alternating(32, 3 * kSecond), Verdict::Silent, 0.0},
        {"33 is sound", alternating(33, 3 * kSecond), Verdict::Quiet, 0.0},
        // −30 dBFS is 1036.2: 1036 is still quiet, 1037 is not.
        {"1036 is quiet", alternating(1036, 3 * kSecond), Verdict::Quiet, 0.0},
        {"1037 is ok", alternating(1037, 3 * kSecond), Verdict::Ok, 0.0},
        // −1 dBFS is 29204.6: 29204 is below it, 29205 at or above it, on either side of zero.
        {"29204 has not clipped", alternating(29204, 3 * kSecond), Verdict::Ok, 0.0},
        {"29205 has clipped", alternating(29205, 3 * kSecond), Verdict::Clipping, 100.0},
    };
    for (const Row& row : rows) {
        const LevelFigures f = measure(row.samples);
        EXPECT_EQ(verdictKey(f.verdict), verdictKey(row.verdict)) << row.what;
        EXPECT_NEAR(f.clippedPercent, row.clippedPercent, 1e-9) << row.what;
    }
}

// Clipping needs more than 0.1 % of the samples: of 3 s (48000 samples), 48 is not yet, 49 is.
TEST(LevelThresholds, ClippedShareMustExceedATenthOfAPercent) {
    for (const auto& [clippedSamples, verdict] :
         {std::pair{48, Verdict::Ok}, std::pair{49, Verdict::Clipping}}) {
        Samples samples = sineAt(-12, 3 * kSecond);
        for (int i = 0; i < clippedSamples; ++i) {
            samples[static_cast<std::size_t>(i) * 900] = i % 2 == 0 ? 32767 : -32768;
        }
        const LevelFigures f = measure(samples);
        EXPECT_EQ(verdictKey(f.verdict), verdictKey(verdict)) << clippedSamples;
        EXPECT_NEAR(f.clippedPercent, 100.0 * clippedSamples / 48000.0, 1e-9);
    }
}

// −32768 is the one sample whose magnitude does not fit in 16 bits; it is 0 dBFS and has clipped.
TEST(LevelMeter, MostNegativeSampleIsFullScale) {
    Samples samples = constant(0, 3 * kSecond);
    samples[1000] = -32768;
    const LevelFigures f = measure(samples);
    EXPECT_NEAR(f.peakDbfs, 0.0, 0.01);
    EXPECT_NEAR(f.clippedPercent, 100.0 / 48000.0, 1e-9);
    // One click in 3 s is no clipping, but it is sound, and loud.
    EXPECT_EQ(verdictKey(f.verdict), "ok");

    // The same from bytes: 0x00 0x80 is −32768 little-endian.
    LevelMeter meter(kRateHz, 3000ms);
    const std::vector<std::uint8_t> bytes = {0x00, 0x80, 0x00, 0x00, 0xFF, 0x7F};
    meter.addBytes(bytes);
    EXPECT_NEAR(meter.figures().clippedPercent, 200.0 / 3.0, 1e-9);
}

// The live window's peak covers the last second, to whole 32 ms chunks: 32 chunks (1.024 s).
TEST(LevelMeter, RecentPeakRollsOverAfterOneSecond) {
    LevelMeter meter(kRateHz, 3000ms);
    meter.add(sineAt(-12, kChunk));
    for (int i = 0; i < 31; ++i) {
        meter.add(constant(0, kChunk));
    }
    EXPECT_NEAR(meter.recentPeakDbfs(1000ms), -12.0, 0.1) << "31 chunks later";
    meter.add(constant(0, kChunk));
    EXPECT_EQ(meter.recentPeakDbfs(1000ms), kFloorDbfs) << "32 chunks later";
    // The verdict's 3 s still hold it.
    EXPECT_EQ(verdictKey(meter.figures().verdict), "ok");
}

// The memory ends at whole chunks: 94 of them for 3 s. The oldest goes when the 95th completes.
TEST(LevelMeter, MemoryRollsOverAtWholeChunks) {
    LevelMeter meter(kRateHz, 3000ms);
    meter.add(sineAt(-12, kChunk));
    for (int i = 0; i < 93; ++i) {
        meter.add(constant(0, kChunk));
    }
    EXPECT_EQ(verdictKey(meter.figures().verdict), "ok");
    // A partly filled chunk counts while it fills, but does not yet push the oldest out.
    meter.add(constant(0, kChunk - 1));
    EXPECT_EQ(verdictKey(meter.figures().verdict), "ok");
    meter.add(constant(0, 1));
    EXPECT_EQ(verdictKey(meter.figures().verdict), "silent");
    // The ring has wrapped: later sound is seen again, and only that.
    meter.add(sineAt(-45, kChunk));
    EXPECT_EQ(verdictKey(meter.figures().verdict), "quiet");
    EXPECT_NEAR(meter.figures().samples, 94 * kChunk, 0);
}

// How the samples arrive does not change what is measured: runs that straddle chunk ends, and
// bytes split at an odd place, give the figures of one whole feed.
TEST(LevelMeter, FeedingInPiecesMatchesOneFeed) {
    const Samples samples = join({sineAt(-20, 40000), sineAt(-45, 20000, 300.0, 440.0)});
    const LevelFigures whole = measure(samples);

    LevelMeter pieces(kRateHz, 3000ms);
    for (std::size_t at = 0; at < samples.size(); at += 100) {
        pieces.add(std::span(samples).subspan(at, std::min<std::size_t>(100, samples.size() - at)));
    }
    LevelMeter bytes(kRateHz, 3000ms);
    std::vector<std::uint8_t> raw;
    for (const std::int16_t s : samples) {
        raw.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) & 0xFF));
        raw.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
    }
    bytes.addBytes(std::span(raw).first(1023));
    bytes.addBytes(std::span(raw).subspan(1022)); // resumes at the sample the odd byte cut

    for (const LevelFigures& f : {pieces.figures(), bytes.figures()}) {
        EXPECT_EQ(f.samples, whole.samples);
        EXPECT_DOUBLE_EQ(f.peakDbfs, whole.peakDbfs);
        EXPECT_NEAR(f.rmsDbfs, whole.rmsDbfs, 1e-9);
        EXPECT_NEAR(f.noiseFloorDbfs, whole.noiseFloorDbfs, 1e-9);
        EXPECT_EQ(verdictKey(f.verdict), verdictKey(whole.verdict));
    }
}

// The noise floor is the power of the quietest tenth of the chunks: with 20 chunks of a −70 dBFS
// sine (RMS −73.01) among 74 of a −12 dBFS one, the quietest 9 are all quiet ones.
TEST(LevelMeter, NoiseFloorIsTheQuietestTenth) {
    const Samples samples =
        join({sineAt(-12, 37 * kChunk), sineAt(-70, 20 * kChunk), sineAt(-12, 37 * kChunk)});
    const LevelFigures f = measure(samples);
    EXPECT_NEAR(f.noiseFloorDbfs, -73.01, 0.1);
    EXPECT_NEAR(f.peakDbfs, -12.0, 0.05);
    // With no quiet stretch, the floor is the signal's own RMS.
    EXPECT_NEAR(measure(sineAt(-45, 3 * kSecond)).noiseFloorDbfs, -48.01, 0.05);
}

// Another rate keeps 32 ms chunks and counts seconds by its own rate.
TEST(LevelMeter, OtherRatesKeep32MsChunks) {
    LevelMeter meter(8000, 0ms);
    EXPECT_EQ(meter.chunkSamples(), 256U);
    meter.add(constant(0, 12000));
    EXPECT_DOUBLE_EQ(meter.figures().seconds, 1.5);
    EXPECT_EQ(LevelMeter(44100 * 2, 0ms).chunkSamples(), 2822U);
}

TEST(LevelMeter, NothingHeardIsSilent) {
    const LevelMeter meter(kRateHz, 3000ms);
    const LevelFigures f = meter.figures();
    EXPECT_EQ(f.samples, 0U);
    EXPECT_EQ(verdictKey(f.verdict), "silent");
    EXPECT_EQ(meter.recentPeakDbfs(1000ms), kFloorDbfs);
}

TEST(LevelReport, JsonHasEveryFieldAndEscapesTheName) {
    LevelFigures f;
    f.seconds = 3.0;
    f.peakDbfs = -12.04;
    f.rmsDbfs = -15.06;
    f.noiseFloorDbfs = -0.04; // rounds to 0.0, printed without a sign
    f.clippedPercent = 0.1021;
    f.verdict = Verdict::Ok;
    EXPECT_EQ(levelReportJson("usb \"mic\"\\1\n", f),
              "{\"input\":\"usb \\\"mic\\\"\\\\1\\u000a\",\"seconds\":3.000,\"peak_dbfs\":-12.0,"
              "\"rms_dbfs\":-15.1,\"noise_floor_dbfs\":0.0,\"clipped_percent\":0.102,"
              "\"verdict\":\"ok\"}\n");
}

// With nothing heard, no figure is a number, and the input is named only when one was being
// listened to: a monitor or nothing at all is never named as the microphone.
TEST(LevelReport, NoMicrophoneJsonHasNullFigures) {
    EXPECT_EQ(
        noMicrophoneReportJson(""),
        "{\"input\":null,\"seconds\":null,\"peak_dbfs\":null,\"rms_dbfs\":null,"
        "\"noise_floor_dbfs\":null,\"clipped_percent\":null,\"verdict\":\"no-microphone\"}\n");
    EXPECT_EQ(
        noMicrophoneReportJson("usb-mic").rfind("{\"input\":\"usb-mic\",\"seconds\":null,", 0), 0U);
}

TEST(LevelReport, WordsForEachVerdict) {
    const std::pair<Verdict, const char*> words[] = {{Verdict::NoMicrophone, "no-microphone"},
                                                     {Verdict::Silent, "silent"},
                                                     {Verdict::Quiet, "quiet"},
                                                     {Verdict::Ok, "ok"},
                                                     {Verdict::Clipping, "clipping"}};
    for (const auto& [verdict, key] : words) {
        EXPECT_EQ(verdictKey(verdict), key);
    }
    EXPECT_EQ(verdictText(Verdict::Silent), "没有声音");
    EXPECT_EQ(verdictText(Verdict::Quiet), "声音偏小");
    EXPECT_EQ(verdictText(Verdict::Ok), "正常");
    EXPECT_EQ(verdictText(Verdict::Clipping), "声音过大");
    EXPECT_EQ(liveLevelText(-23.44, Verdict::Ok), "电平 -23.4 dBFS 正常");
}

// The live line's figure and word describe the same samples through every change of signal: the
// word is the one the thresholds give for the figure shown beside it. Signals that change
// abruptly are where a figure and a verdict over different spans part (a muted microphone read
// "-120.0 dBFS 正常", a clipping one turned quiet "-26.4 dBFS 声音过大").
TEST(LiveLevelLine, FigureAndVerdictDescribeTheSameSamples) {
    const std::vector<std::uint8_t> fullScale = [] {
        std::vector<std::uint8_t> bytes;
        for (std::size_t n = 0; n < 3 * kSecond; ++n) {
            const std::uint16_t v = (n / 8) % 2 == 0 ? 0x7FFF : 0x8000;
            bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        }
        return bytes;
    }();
    const auto bytesOf = [](const Samples& samples) {
        std::vector<std::uint8_t> bytes;
        for (const std::int16_t s : samples) {
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
        }
        return bytes;
    };
    struct Row {
        const char* what;
        std::vector<std::uint8_t> before;
        std::vector<std::uint8_t> after;
        const char* settlesOn; // the last line's verdict
    };
    const Row rows[] = {
        {"speech level, then muted", bytesOf(sineAt(-12, 3 * kSecond)),
         bytesOf(constant(0, 3 * kSecond)), "没有声音"},
        {"clipping, then a normal level", fullScale, bytesOf(sineAt(-26, 3 * kSecond)), "正常"},
        {"quiet, then loud", bytesOf(sineAt(-45, 3 * kSecond)), bytesOf(sineAt(-6, 3 * kSecond)),
         "正常"},
        {"silent, then clipping", bytesOf(constant(0, 3 * kSecond)), fullScale, "声音过大"},
    };
    // What the thresholds allow beside a figure: at or below −60 nothing was heard, below −30
    // it is quiet, from −30 up it is normal, and clipping needs samples at −1 dBFS or above.
    const auto agrees = [](double dbfs, const std::string& word) {
        if (word == "没有声音") {
            return dbfs <= -60.0;
        }
        if (word == "声音偏小") {
            return dbfs > -60.0 && dbfs < -30.0;
        }
        if (word == "正常") {
            return dbfs >= -30.0;
        }
        return word == "声音过大" && dbfs >= -1.0;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto line = std::make_shared<TextPost>();
        LiveLevel level(kRateHz, line);
        std::vector<std::uint8_t> feed = row.before;
        feed.insert(feed.end(), row.after.begin(), row.after.end());
        std::string last;
        for (std::size_t at = 0; at + 1024 <= feed.size(); at += 1024) {
            measureBlock(level, std::span(feed).subspan(at, 1024));
            const std::string text = line->take().value_or("");
            last = text;
            std::istringstream words(text);
            std::string label;
            double dbfs = 0.0;
            std::string unit;
            std::string word;
            ASSERT_TRUE(words >> label >> dbfs >> unit >> word) << text;
            EXPECT_TRUE(agrees(dbfs, word)) << text << " after " << at / 1024 << " blocks";
        }
        EXPECT_TRUE(last.ends_with(row.settlesOn)) << last;
    }
}

// A recording cut short says so, with how long it is, where a whole one gives its verdict; the
// figures of what was kept follow either way.
TEST(LevelReport, RecordingLineOfACutShortRecording) {
    LevelFigures f;
    f.seconds = 1.23;
    f.peakDbfs = -3.0;
    f.rmsDbfs = -15.0;
    f.noiseFloorDbfs = -60.0;
    f.verdict = Verdict::Ok;
    EXPECT_EQ(recordingLevelText(f), "录音 正常: 峰值 -3.0 均方根 -15.0 底噪 -60.0 dBFS 削波 0.0%");
    EXPECT_EQ(recordingLevelText(f, true),
              "录音被中断 (1.2 秒): 峰值 -3.0 均方根 -15.0 底噪 -60.0 dBFS 削波 0.0%");
}

} // namespace
