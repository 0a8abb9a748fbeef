// The speaker check's judgement, fed synthetic recordings: the played bursts placed at a known
// delay and gain (a gain of g dB puts a burst of RMS −16 dBFS at −16 + g dBFS), with room noise,
// offsets, clipping and hums added. Delays off the sample grid are made with a windowed-sinc
// fractional delay, so a row's delay is exact to far below the 0.1 ms it is checked to.
#include "speakers/speaker_check.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace hc;

namespace {

constexpr double kRate = kProbeRateHz;
constexpr double kMs = kRate / 1000.0; // samples per millisecond
constexpr double kBurstRmsDbfs = -16.0;

struct Arrival {
    double gainDb = 0.0;
    double delayMs = 0.0;
    bool inverted = false;
};

struct Scene {
    std::optional<Arrival> left;
    std::optional<Arrival> right;
    double noiseRmsDbfs = -200.0; // white noise over the whole recording
    double humRmsDbfs = -200.0;   // a tone over the whole recording
    double humHz = 1000.0;
    double offset = 0.0;         // a constant added to every sample
    double playStart = 0.0;      // where the played signal started, in recording samples
    std::size_t extraFrames = 0; // recorded beyond probeRecordFrames()
    std::uint32_t noiseSeed = 7;
};

double amplitudeOf(double dbfs) {
    return 32768.0 * std::pow(10.0, dbfs / 20.0);
}

// Adds `burst` to `out` starting at the fractional index `at`, scaled by `gain`: each output
// sample is the burst read between its samples through a 64-tap Hann-windowed sinc.
void addDelayed(std::vector<double>& out, const std::vector<std::int16_t>& burst, double at,
                double gain) {
    constexpr int kHalfTaps = 32;
    const auto whole = static_cast<std::ptrdiff_t>(std::floor(at));
    const auto size = static_cast<std::ptrdiff_t>(out.size());
    for (std::ptrdiff_t i = whole - kHalfTaps;
         i < whole + static_cast<std::ptrdiff_t>(burst.size()) + kHalfTaps; ++i) {
        if (i < 0 || i >= size) {
            continue;
        }
        // out[i] = burst(t) at t = i - at, interpolated.
        const double t = static_cast<double>(i) - at;
        const auto centre = static_cast<std::ptrdiff_t>(std::floor(t));
        double v = 0.0;
        for (std::ptrdiff_t k = centre - kHalfTaps + 1; k <= centre + kHalfTaps; ++k) {
            if (k < 0 || k >= static_cast<std::ptrdiff_t>(burst.size())) {
                continue;
            }
            const double d = t - static_cast<double>(k);
            const double sinc =
                std::abs(d) < 1e-12 ? 1.0 : std::sin(std::numbers::pi * d) / (std::numbers::pi * d);
            const double window = 0.5 + 0.5 * std::cos(std::numbers::pi * d / kHalfTaps);
            v += burst[static_cast<std::size_t>(k)] * sinc * window;
        }
        out[static_cast<std::size_t>(i)] += gain * v;
    }
}

std::vector<std::int16_t> record(const Scene& scene) {
    std::vector<double> mix(
        probeRecordFrames() + static_cast<std::size_t>(scene.playStart) + scene.extraFrames, 0.0);
    for (int channel = 0; channel < 2; ++channel) {
        const std::optional<Arrival>& arrival = channel == 0 ? scene.left : scene.right;
        if (!arrival) {
            continue;
        }
        const double at = scene.playStart + static_cast<double>(probeBurstStart(channel)) +
                          arrival->delayMs * kMs;
        const double gain = std::pow(10.0, arrival->gainDb / 20.0) * (arrival->inverted ? -1 : 1);
        addDelayed(mix, probeBurst(channel), at, gain);
    }
    std::mt19937 random(scene.noiseSeed);
    std::normal_distribution<double> gauss(0.0, amplitudeOf(scene.noiseRmsDbfs));
    const double hum = amplitudeOf(scene.humRmsDbfs) * std::numbers::sqrt2;
    std::vector<std::int16_t> out;
    out.reserve(mix.size());
    for (std::size_t n = 0; n < mix.size(); ++n) {
        const double v =
            mix[n] + gauss(random) +
            hum * std::sin(2.0 * std::numbers::pi * scene.humHz * static_cast<double>(n) / kRate) +
            scene.offset;
        out.push_back(static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L)));
    }
    return out;
}

SpeakerResult analyse(const Scene& scene, bool timed = true) {
    const std::vector<std::int16_t> samples = record(scene);
    return analyseProbe({samples, scene.playStart, timed});
}

struct Row {
    const char* name;
    Scene scene;
    bool leftHeard;
    bool rightHeard;
    // The round trip expected, none when it must not be given.
    std::optional<double> roundTripMs;
    // The levels expected for heard channels: the burst's −16 dBFS plus its gain.
    std::optional<double> leftLevel;
    std::optional<double> rightLevel;
};

class SpeakerRows : public testing::TestWithParam<Row> {};

TEST_P(SpeakerRows, JudgesEachChannelAndTheDelay) {
    const Row& row = GetParam();
    const SpeakerResult result = analyse(row.scene);
    EXPECT_EQ(result.left.heard, row.leftHeard) << "left correlation " << result.left.correlation;
    EXPECT_EQ(result.right.heard, row.rightHeard)
        << "right correlation " << result.right.correlation;
    EXPECT_EQ(result.bothHeard(), row.leftHeard && row.rightHeard);
    ASSERT_EQ(result.roundTripMs.has_value(), row.roundTripMs.has_value())
        << "confidence " << result.confidence;
    if (row.roundTripMs) {
        EXPECT_NEAR(*result.roundTripMs, *row.roundTripMs, 0.1);
        EXPECT_GE(result.confidence, 0.3);
    }
    for (const auto& [channel, expected] :
         {std::pair{&result.left, row.leftLevel}, std::pair{&result.right, row.rightLevel}}) {
        ASSERT_EQ(channel->levelDbfs.has_value(), channel->heard);
        if (expected) {
            ASSERT_TRUE(channel->levelDbfs.has_value());
            EXPECT_NEAR(*channel->levelDbfs, *expected, 0.5);
        }
    }
}

// Levels are the burst's −16 dBFS plus the row's gain.
INSTANTIATE_TEST_SUITE_P(
    Recordings, SpeakerRows,
    testing::Values(
        Row{"both",
            {.left = Arrival{-20, 42}, .right = Arrival{-20, 42}},
            true,
            true,
            42.0,
            -36.0,
            -36.0},
        Row{"left_alone", {.left = Arrival{-20, 42}}, true, false, 42.0, -36.0, std::nullopt},
        Row{"right_alone", {.right = Arrival{-26, 42}}, false, true, 42.0, std::nullopt, -42.0},
        // Each speaker at its own distance: the delay is the clearer channel's.
        Row{"louder_right_sets_delay",
            {.left = Arrival{-30, 40}, .right = Arrival{-10, 43}},
            true,
            true,
            43.0,
            -46.0,
            -26.0},
        Row{"neither", {}, false, false, std::nullopt, std::nullopt, std::nullopt},
        Row{"room_noise_only", {.noiseRmsDbfs = -30}, false, false, std::nullopt},
        Row{"loud_noise_only", {.noiseRmsDbfs = -6}, false, false, std::nullopt},
        Row{"hum_only", {.humRmsDbfs = -10}, false, false, std::nullopt},
        // A burst 10 dB under −30 dBFS of noise: heard, its level read past the noise.
        Row{"under_room_noise",
            {.left = Arrival{-24, 120}, .right = Arrival{-24, 120}, .noiseRmsDbfs = -30},
            true,
            true,
            120.0,
            -40.0,
            -40.0},
        // Mains hum 16 dB above the bursts, and a whistle in their band 6 dB above them.
        Row{"under_mains_hum",
            {.left = Arrival{-20, 60}, .right = Arrival{-20, 60}, .humRmsDbfs = -20, .humHz = 50},
            true,
            true,
            60.0,
            -36.0,
            -36.0},
        // The whistle's share of the burst's spectrum adds up to a dB to the levels: not checked.
        Row{"under_a_whistle",
            {.left = Arrival{-20, 60}, .right = Arrival{-20, 60}, .humRmsDbfs = -30, .humHz = 1000},
            true,
            true,
            60.0},
        Row{"constant_offset",
            {.left = Arrival{-20, 42}, .right = Arrival{-20, 42}, .offset = 9000},
            true,
            true,
            42.0,
            -36.0,
            -36.0},
        Row{"offset_only", {.offset = -12000}, false, false, std::nullopt},
        // Peaks four times the RMS at +16 dB over −16 dBFS: most of the burst flat at full
        // scale. The sign of each sample survives, and with it the delay; no level is checked.
        Row{"clipped", {.left = Arrival{16, 42}, .right = Arrival{16, 42}}, true, true, 42.0},
        Row{"reversed_polarity",
            {.left = Arrival{-20, 42, true}, .right = Arrival{-20, 42, true}},
            true,
            true,
            42.0,
            -36.0,
            -36.0},
        Row{"near_latest_delay",
            {.left = Arrival{-20, 995}, .right = Arrival{-20, 995}},
            true,
            true,
            995.0,
            -36.0,
            -36.0},
        Row{"slightly_early",
            {.left = Arrival{-20, -30}, .right = Arrival{-20, -30}},
            true,
            true,
            -30.0,
            -36.0,
            -36.0},
        // Beyond the latest delay searched the burst is not looked for; the left echo lands in
        // the right's stretch but is a different noise.
        Row{"later_than_searched",
            {.left = Arrival{-20, 1300}, .right = Arrival{-20, 1300}, .extraFrames = 40000},
            false,
            false,
            std::nullopt},
        // Off the sample grid (42.3 ms is 676.8 samples), and the playback's start off it too.
        Row{"sub_sample_delay",
            {.left = Arrival{-20, 42.3}, .right = Arrival{-20, 42.3}, .playStart = 1234.25},
            true,
            true,
            42.3,
            -36.0,
            -36.0},
        Row{"bluetooth_like_delay",
            {.left = Arrival{-20, 231.7},
             .right = Arrival{-20, 231.7},
             .noiseRmsDbfs = -30,
             .playStart = 3000.6},
            true,
            true,
            231.7,
            -36.0,
            -36.0}),
    [](const testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

// The playback fell behind once while it played (a stalled server): what played after the stall
// arrives that much later, and the shift the sound layer reports puts it back. A shift before a
// burst's middle counts for it; one after does not.
TEST(SpeakerShifts, BurstsAfterAStallAreLookedForLater) {
    const double stall = 120.5; // samples, off the grid
    const std::size_t left = probeBurstStart(0);
    const std::size_t right = probeBurstStart(1);
    const std::size_t burst = probeBurst(0).size();
    struct Case {
        const char* name;
        std::size_t from;
        bool leftLate;
        bool rightLate;
    };
    for (const Case& c :
         {Case{"before_both", 0, true, true}, Case{"between_the_bursts", left + burst, false, true},
          Case{"early_in_the_right_burst", right + burst / 4, false, true},
          Case{"late_in_the_right_burst", right + 3 * burst / 4, false, false}}) {
        const double late = stall / kMs;
        const std::vector<std::int16_t> samples =
            record({.left = Arrival{-20, 42.3 + (c.leftLate ? late : 0.0)},
                    .right = Arrival{-20, 42.3 + (c.rightLate ? late : 0.0)},
                    .playStart = 1234.25});
        const std::vector<ProbeRecording::Shift> shifts{{c.from, stall}};
        const SpeakerResult result = analyseProbe({samples, 1234.25, true, shifts});
        EXPECT_NEAR(result.left.delayMs, 42.3, 0.1) << c.name;
        EXPECT_NEAR(result.right.delayMs, 42.3, 0.1) << c.name;
        // Without the shift, the late burst seems later by the stall.
        const SpeakerResult unshifted = analyseProbe({samples, 1234.25, true});
        EXPECT_NEAR(unshifted.right.delayMs, 42.3 + (c.rightLate ? late : 0.0), 0.1) << c.name;
    }
}

// Room noise alone, at the level the check must stand and well above it, over many noises:
// never heard. The highest correlation noise reaches is printed for the thresholds' record.
TEST(SpeakerNoise, NoiseIsNeverHeard) {
    double highest = 0.0;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        for (double noise : {-30.0, -10.0}) {
            const SpeakerResult result = analyse({.noiseRmsDbfs = noise, .noiseSeed = seed});
            EXPECT_FALSE(result.left.heard) << "seed " << seed << " noise " << noise;
            EXPECT_FALSE(result.right.heard) << "seed " << seed << " noise " << noise;
            EXPECT_FALSE(result.roundTripMs.has_value());
            highest = std::max({highest, result.left.correlation, result.right.correlation});
        }
    }
    EXPECT_LT(highest, 0.1); // thresholds.heardCorrelation leaves this a margin of 1.5
    std::printf("highest correlation of noise alone: %.3f\n", highest);
}

// A channel just loud enough to be heard gives a level but, with a weak peak, no delay.
TEST(SpeakerNoise, WeakPeakIsHeardWithoutADelay) {
    // Bursts at −46 dBFS under −32 dBFS of noise: 14 dB under it, 12 dB in the bursts' band,
    // so the correlation is about sqrt(1 / (1 + 10^1.2)) = 0.24: heard, but below 0.3.
    const SpeakerResult result =
        analyse({.left = Arrival{-30, 80}, .right = Arrival{-30, 80}, .noiseRmsDbfs = -32});
    ASSERT_TRUE(result.left.heard) << result.left.correlation;
    EXPECT_LT(result.confidence, 0.3);
    EXPECT_FALSE(result.roundTripMs.has_value());
    EXPECT_EQ(speakerResultText(result).find("延迟 无法测量") != std::string::npos, true);
}

// Without the server's timing the lag is not a round trip, and none is given.
TEST(SpeakerTiming, UntimedRecordingGivesNoRoundTrip) {
    const SpeakerResult result =
        analyse({.left = Arrival{-20, 42}, .right = Arrival{-20, 42}}, false);
    EXPECT_TRUE(result.bothHeard());
    EXPECT_FALSE(result.roundTripMs.has_value());
}

// A recording cut short: what is there is judged, and a burst that is not there is not heard.
TEST(SpeakerTiming, ShortRecording) {
    std::vector<std::int16_t> samples =
        record({.left = Arrival{-20, 42}, .right = Arrival{-20, 42}});
    samples.resize(probeBurstStart(1));
    const SpeakerResult result = analyseProbe({samples, 0.0, true});
    EXPECT_TRUE(result.left.heard);
    EXPECT_FALSE(result.right.heard);
    EXPECT_FALSE(analyseProbe({{}, 0.0, true}).left.heard);
}

TEST(SpeakerSignal, ChannelsTakeTurnsAndRepeatFromTheSeed) {
    const std::vector<std::int16_t> signal = probeSignal();
    ASSERT_EQ(signal.size(), probeFrames() * 2);
    EXPECT_EQ(signal, probeSignal());
    EXPECT_NE(signal, probeSignal(2));
    // About 3 s in all with the recording's wait for the latest delay.
    EXPECT_NEAR(static_cast<double>(probeRecordFrames()) / kRate, 2.6, 0.05);
    for (int channel = 0; channel < 2; ++channel) {
        const std::vector<std::int16_t> burst = probeBurst(channel);
        const std::size_t start = probeBurstStart(channel);
        double power = 0.0;
        for (std::size_t n = 0; n < probeFrames(); ++n) {
            const std::int16_t own = signal[n * 2 + static_cast<std::size_t>(channel)];
            const std::int16_t other = signal[n * 2 + static_cast<std::size_t>(1 - channel)];
            const bool inside = n >= start && n < start + burst.size();
            EXPECT_EQ(own, inside ? burst[n - start] : 0) << "channel " << channel << " at " << n;
            if (inside) {
                EXPECT_EQ(other, 0) << "both channels play at " << n;
                power += static_cast<double>(own) * own;
            }
        }
        const double rms = std::sqrt(power / static_cast<double>(burst.size()));
        EXPECT_NEAR(20.0 * std::log10(rms / 32768.0), kBurstRmsDbfs, 0.1);
    }
}

TEST(SpeakerText, WordsAndFigures) {
    SpeakerResult result;
    result.left = {.heard = true, .levelDbfs = -23.4, .correlation = 0.9, .delayMs = 42.2};
    result.roundTripMs = 42.2;
    result.confidence = 0.9;
    EXPECT_EQ(speakerResultText(result),
              "左声道: 听到 \u221223 dBFS; 右声道: 没有听到; 延迟 42 ms");
    EXPECT_EQ(speakerResultJson("out\"1", "mic", result),
              "{\"output\":\"out\\\"1\",\"input\":\"mic\",\"left_heard\":true,"
              "\"right_heard\":false,\"left_level_db\":-23.4,\"right_level_db\":null,"
              "\"round_trip_ms\":42.2,\"confidence\":0.900}\n");
    result.roundTripMs.reset();
    EXPECT_EQ(speakerResultText(result),
              "左声道: 听到 \u221223 dBFS; 右声道: 没有听到; 延迟 无法测量");
}

} // namespace
