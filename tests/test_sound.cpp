// Playback and the recorder against the private sound server of the `pulse` fixture: what is
// played is read back from the speakers' monitor, and the microphone is fed known signals.
#include "runtime/files/wav.h"
#include "runtime/sound/media_runtime.h"
#include "runtime/sound/sound_server.h"
#include "runtime/sound/wave_record.h"
#include "tests/support/sound_rig.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace hc {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace hc::testing;
using Bytes = std::vector<std::uint8_t>;

constexpr double kToneAmplitude = 8000.0;
constexpr double kHeard = kToneAmplitude / 4; // well above mixing and resampling error
constexpr double kSilent = 50.0;

// A stereo clip at the speakers' rate with a tone on the chosen channels only.
Bytes toneClip(double hz, std::chrono::milliseconds length, bool left, bool right) {
    const auto frames = static_cast<std::size_t>(kSpeakersRateHz * length.count() / 1000);
    const auto tone = sine(hz, kToneAmplitude, kSpeakersRateHz, frames);
    Bytes samples;
    for (const auto s : tone) {
        for (const bool on : {left, right}) {
            const auto v = static_cast<std::uint16_t>(on ? s : 0);
            samples.push_back(static_cast<std::uint8_t>(v & 0xFF));
            samples.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    }
    return makeWav(pcmFormat(2, kSpeakersRateHz, 16), samples);
}

Bytes readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.connected()) << "the pulse fixture's server must be running";
        dir_ = fs::temp_directory_path() / ("hc-sound-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A monitor capture that is already delivering, so nothing played after it is missed.
    static std::unique_ptr<MonitorCapture> listen() {
        auto capture = std::make_unique<MonitorCapture>();
        EXPECT_TRUE(eventually([&] { return capture->frames() > 0; }, 5s));
        return capture;
    }

    SoundServer server_;
    fs::path dir_;
};

TEST_F(SoundTest, SoundsOverlapAndFinishedOnesAreReleased) {
    MediaRuntime media(server_);
    auto capture = listen();
    ASSERT_TRUE(media.playAudio(toneClip(440, 600ms, true, false)));
    ASSERT_TRUE(media.playAudio(toneClip(1000, 600ms, false, true)));
    EXPECT_TRUE(eventually([&] { return media.activeCount() == 0; }, 5s));
    capture->stop();

    // Some stretch of 100 ms holds both tones at once, each on its own channel only.
    const auto ch = capture->channels();
    const std::size_t window = kSpeakersRateHz / 10;
    bool together = false;
    for (std::size_t at = 0; at + window <= ch[0].size() && !together; at += window / 2) {
        const std::span left(ch[0].data() + at, window);
        const std::span right(ch[1].data() + at, window);
        together = toneAmplitude(left, 440, kSpeakersRateHz) > kHeard &&
                   toneAmplitude(right, 1000, kSpeakersRateHz) > kHeard &&
                   toneAmplitude(left, 1000, kSpeakersRateHz) < kSilent &&
                   toneAmplitude(right, 440, kSpeakersRateHz) < kSilent;
    }
    EXPECT_TRUE(together);
}

// A clip far shorter than the server's prebuffer still plays.
TEST_F(SoundTest, ShortClipStartsAndEnds) {
    MediaRuntime media(server_);
    auto capture = listen();
    ASSERT_TRUE(media.playAudio(toneClip(700, 40ms, true, true)));
    EXPECT_TRUE(eventually([&] { return capture->firstLoudAt() != Clock::time_point{}; }, 5s));
    EXPECT_TRUE(eventually([&] { return media.activeCount() == 0; }, 5s));
}

TEST_F(SoundTest, StopAudioCutsEverySound) {
    MediaRuntime media(server_);
    auto capture = listen();
    ASSERT_TRUE(media.playAudio(toneClip(440, 5000ms, true, false)));
    ASSERT_TRUE(media.playAudio(toneClip(1000, 5000ms, false, true)));
    ASSERT_TRUE(eventually([&] { return media.startedCount() == 2; }, 5s));
    ASSERT_TRUE(eventually([&] { return capture->firstLoudAt() != Clock::time_point{}; }, 5s));
    media.stopAudio();
    EXPECT_EQ(media.activeCount(), 0);

    // What was already on its way through the monitor drains within a few fragments, long
    // before the clips' remaining seconds would have ended; after that the speakers stay silent
    // (watched for half a second) although seconds of both clips were still queued.
    ASSERT_TRUE(eventually([&] { return capture->quietFor(100ms); }, 2s))
        << "the clips went on after stopAudio";
    capture->clear();
    std::this_thread::sleep_for(500ms);
    capture->stop();
    const auto ch = capture->channels();
    ASSERT_GT(ch[0].size(), static_cast<std::size_t>(kSpeakersRateHz / 10));
    EXPECT_LT(rms(ch[0]), kSilent);
    EXPECT_LT(rms(ch[1]), kSilent);
}

TEST_F(SoundTest, RefusedSoundsPlayNothing) {
    MediaRuntime media(server_);
    const Bytes good = toneClip(440, 100ms, true, true);
    std::ofstream(dir_ / "empty.wav").flush();
    std::ofstream(dir_ / "truncated.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(good.data()), 40);
    fs::create_directory(dir_ / "folder.wav");
    ASSERT_EQ(::mkfifo((dir_ / "fifo.wav").c_str(), 0600), 0); // reading it would block

    EXPECT_FALSE(media.playAudio(Bytes(good.begin(), good.begin() + 40)));
    EXPECT_FALSE(media.playAudio({}));
    for (const std::string& name :
         {std::string(), (dir_ / "missing.wav").string(), (dir_ / "empty.wav").string(),
          (dir_ / "truncated.wav").string(), (dir_ / "folder.wav").string()}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(media.playAudioFile(name));
    }
    EXPECT_EQ(media.activeCount(), 0);

    std::ofstream(dir_ / "good.wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(good.data()),
               static_cast<std::streamsize>(good.size()));
    EXPECT_TRUE(media.playAudioFile((dir_ / "good.wav").string()));
    media.stopAudio();
}

TEST_F(SoundTest, SetFormatAcceptsOnlyWholeValidCalls) {
    WaveRecord recorder(server_);
    std::int32_t channels = 0;
    std::int32_t rate = 0;
    std::int32_t bits = 0;
    recorder.getFormat(&channels, &rate, &bits);
    EXPECT_EQ(std::tuple(channels, rate, bits), std::tuple(1, 8000, 16));
    recorder.getFormat(nullptr, nullptr, nullptr);

    struct Case {
        std::int32_t channels, rate, bits;
        bool accepted;
    };
    const Case cases[] = {
        {1, 8000, 8, true},    {2, 11025, 16, true}, {1, 22050, 16, true}, {2, 44100, 8, true},
        {0, 8000, 16, false},  {3, 8000, 16, false}, {-1, -1, -1, false},  {1, 16000, 16, false},
        {1, 48000, 16, false}, {1, 8000, 24, false}, {2, 44100, 0, false}, {1, 8000, 32, false},
    };
    std::tuple<std::int32_t, std::int32_t, std::int32_t> expected{1, 8000, 16};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.channels << "/" << c.rate << "/" << c.bits);
        EXPECT_EQ(recorder.setFormat(c.channels, c.rate, c.bits), c.accepted);
        if (c.accepted) {
            expected = {c.channels, c.rate, c.bits};
        }
        recorder.getFormat(&channels, &rate, &bits);
        EXPECT_EQ(std::tuple(channels, rate, bits), expected);
    }
}

struct RecordedFile {
    WavFormat format;
    std::vector<std::int16_t> channel0;
    std::vector<std::int16_t> channel1;
    std::size_t dataBytes = 0;
};

RecordedFile load(const fs::path& p) {
    const Bytes file = readFile(p);
    RecordedFile out;
    const auto parsed = parseWav(file);
    if (!parsed) {
        ADD_FAILURE() << "not a WAV file: " << p;
        return out;
    }
    out.format = parsed->format;
    out.dataBytes = parsed->data.size();
    EXPECT_EQ(file.size(), kWavHeaderBytes + out.dataBytes) << "no chunk beyond the samples";
    const auto all = pcmSamples(parsed->data, parsed->format.bitsPerSample);
    out.channel0 = channelOf(all, parsed->format.channels, 0);
    out.channel1 = channelOf(all, parsed->format.channels, parsed->format.channels - 1);
    return out;
}

// A 1 kHz tone fed into the microphone comes out of the recorder in the chosen format, both
// channels alike, and as many bytes as the recorder counted.
TEST_F(SoundTest, RecordsAKnownSignalInTheChosenFormat) {
    MicFeed feed(sine(1000, kToneAmplitude, kMicRateHz, kMicRateHz), true);
    WaveRecord recorder(server_);
    EXPECT_EQ(recorder.getPosition(), -1);
    const struct {
        std::int32_t channels, rate, bits;
    } formats[] = {{1, 8000, 16}, {2, 44100, 16}, {1, 11025, 8}, {2, 22050, 8}};
    for (const auto& f : formats) {
        SCOPED_TRACE(::testing::Message() << f.channels << "/" << f.rate << "/" << f.bits);
        ASSERT_TRUE(recorder.setFormat(f.channels, f.rate, f.bits));
        ASSERT_TRUE(recorder.startRecording());
        EXPECT_EQ(recorder.bytesPerSecond(), f.rate * f.channels * f.bits / 8);
        const std::int32_t second = recorder.bytesPerSecond();
        ASSERT_TRUE(eventually([&] { return recorder.getPosition() >= second; }, 10s));
        const std::int32_t before = recorder.getPosition();
        const fs::path path = dir_ / "abc.wav";
        ASSERT_TRUE(recorder.saveRecording(path.string(), true));
        EXPECT_EQ(recorder.getPosition(), -1);

        const RecordedFile rec = load(path);
        EXPECT_EQ(rec.format, pcmFormat(static_cast<std::uint16_t>(f.channels),
                                        static_cast<std::uint32_t>(f.rate),
                                        static_cast<std::uint16_t>(f.bits)));
        EXPECT_GE(rec.dataBytes, static_cast<std::size_t>(before));
        EXPECT_EQ(rec.dataBytes % rec.format.blockAlign, 0u);
        // The last half second: the tone, and nothing much else.
        const std::size_t tail = static_cast<std::size_t>(f.rate / 2);
        ASSERT_GT(rec.channel0.size(), tail);
        const std::span last(rec.channel0.data() + rec.channel0.size() - tail, tail);
        EXPECT_GT(toneAmplitude(last, 1000, f.rate), kToneAmplitude * 0.8);
        EXPECT_LT(toneAmplitude(last, 2500, f.rate), kToneAmplitude * 0.05);
        EXPECT_EQ(rec.channel0, rec.channel1);

        // A second save without a new start writes the same frames again.
        const fs::path again = dir_ / "again.wav";
        ASSERT_TRUE(recorder.saveRecording(again.string(), false));
        EXPECT_EQ(readFile(again), readFile(path));
        fs::remove(again);
    }
}

TEST_F(SoundTest, FailedSavesTouchNothingAndKeepTheRecording) {
    WaveRecord recorder(server_);
    ASSERT_TRUE(recorder.startRecording());
    ASSERT_TRUE(eventually([&] { return recorder.getPosition() > 0; }, 10s));

    // Refused before anything happens: the file stays and the capture goes on.
    const fs::path existing = dir_ / "existing.wav";
    std::ofstream(existing) << "keep me";
    EXPECT_FALSE(recorder.saveRecording(existing.string(), false));
    EXPECT_EQ(readFile(existing), Bytes({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
    EXPECT_GE(recorder.getPosition(), 0);

    fs::create_directory(dir_ / "folder");
    for (const fs::path& target :
         {dir_ / "missing" / "abc.wav", dir_ / "folder", existing / "abc.wav"}) {
        SCOPED_TRACE(target.string());
        EXPECT_FALSE(recorder.saveRecording(target.string(), true));
    }
    EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);

    // The recording survived the failures.
    const fs::path good = dir_ / "good.wav";
    ASSERT_TRUE(recorder.saveRecording(good.string(), true));
    EXPECT_GT(load(good).dataBytes, 0u);
}

// Starting again discards the earlier recording only once the new capture is open.
TEST_F(SoundTest, RestartDiscardsTheEarlierRecording) {
    WaveRecord recorder(server_);
    ASSERT_TRUE(recorder.startRecording());
    ASSERT_TRUE(eventually([&] { return recorder.getPosition() >= 16000; }, 10s));
    ASSERT_TRUE(recorder.startRecording());
    EXPECT_LT(recorder.getPosition(), 16000);
    const fs::path path = dir_ / "abc.wav";
    ASSERT_TRUE(recorder.saveRecording(path.string(), true));
    EXPECT_LT(fs::file_size(path), kWavHeaderBytes + 16000);
}

// A new recording's stream can deliver while it is still being set up, before the recorder has
// taken it on; that data must wait for the recorder rather than be read through the stream it
// still holds (none before the first start and after a save, the previous one on a restart).
// Starting over and over with the microphone delivering every few milliseconds hits that moment.
TEST_F(SoundTest, StartsInQuickSuccessionKeepOnlyTheLastRecording) {
    WaveRecord recorder(server_);
    const fs::path path = dir_ / "abc.wav";
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(recorder.startRecording());
        ASSERT_TRUE(recorder.startRecording());
        ASSERT_TRUE(eventually([&] { return recorder.getPosition() > 0; }, 5s));
        ASSERT_TRUE(recorder.saveRecording(path.string(), true));
    }
    EXPECT_GT(fs::file_size(path), kWavHeaderBytes);
}

} // namespace
} // namespace hc
