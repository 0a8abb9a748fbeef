// What the sound layer takes for a microphone, against the private server (PulseAudio or
// PipeWire): a source that is not the monitor of an output. With only monitors, or a monitor as
// the default, nothing is captured or recorded; the live capture waits, follows microphones as
// they are plugged in and pulled out, and never hands on the speakers' sound; a recording whose
// microphone goes away ends there. The speakers play a tone of their own throughout, so that
// anything taken from their monitor would show.
#include "runtime/files/wav.h"
#include "runtime/sound/sound_server.h"
#include "runtime/sound/wave_in.h"
#include "runtime/sound/wave_record.h"
#include "tests/support/pulse_fixture.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/sound_rig.h"
#include "tests/support/wave_in_tap.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hc {
namespace {

using namespace std::chrono_literals;
using namespace hc::testing;

constexpr double kAmplitude = 8000.0;
constexpr double kMicHz = 440.0;
constexpr double kHeadsetHz = 660.0;
constexpr double kSpeakersHz = 1000.0;
// A tone fed at kAmplitude measures about that much; one that never got in, a small fraction.
constexpr double kHeard = kAmplitude / 4;
constexpr double kAbsent = kAmplitude / 40;
// Generous bounds for things to happen; how fast they happen is measured elsewhere.
constexpr auto kSoon = 5s;
// How long to watch for something that must not happen.
constexpr auto kWatch = 1s;

// One second of a tone at the microphone's rate, looped into `sink`.
std::unique_ptr<MicFeed> toneInto(double hz, const char* sink) {
    return std::make_unique<MicFeed>(sine(hz, kAmplitude, kMicRateHz, kMicRateHz), true, sink);
}

std::vector<std::int16_t> samplesAfter(WaveInTap& tap, std::size_t blocks) {
    std::lock_guard guard(tap.mutex);
    const std::size_t first = std::min(tap.samples.size(), blocks * kTapBlockBytes / 2);
    return {tap.samples.begin() + static_cast<std::ptrdiff_t>(first), tap.samples.end()};
}

class MicrophoneRule : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pactl("info").has_value()) << "the fixture's server must be running";
        ASSERT_TRUE(server_.connected());
        speakers_ = toneInto(kSpeakersHz, "speakers");
    }
    void TearDown() override { pactl("set-default-source mic"); }

    // The microphone the server's answer puts in use now.
    std::string microphoneInUse() { return server_.snapshot().inUse.input.name; }

    SoundServer server_;
    std::unique_ptr<MicFeed> speakers_;
};

// Ways of having no microphone to capture from, and how to end each.
struct NoMicrophoneRow {
    const char* name;
    int microphones;                              // what the count says meanwhile
    std::function<std::function<void()>()> begin; // returns what ends it
};

void PrintTo(const NoMicrophoneRow& row, std::ostream* out) {
    *out << row.name;
}

const NoMicrophoneRow kNoMicrophoneRows[] = {
    {"only_monitors", 0,
     [] {
         auto mic = std::make_shared<UnpluggedMicrophone>();
         EXPECT_TRUE(mic->out());
         return [mic] {
             mic->plugIn();
         };
     }},
    // The user picked what the speakers play as the default source: a microphone is there, but
    // not the one in use.
    {"monitor_as_default", 1,
     [] {
         EXPECT_TRUE(pactl("set-default-source speakers.monitor").has_value());
         // PipeWire's session manager applies a new default a moment after pactl returns.
         EXPECT_TRUE(eventually(
             [] {
                 const auto info = pactl("info");
                 return info &&
                        info->find("Default Source: speakers.monitor\n") != std::string::npos;
             },
             std::chrono::seconds(5)))
             << "the server never took the monitor as its default";
         return [] {
             EXPECT_TRUE(pactl("set-default-source mic").has_value());
         };
     }},
};

class NoMicrophone : public MicrophoneRule,
                     public ::testing::WithParamInterface<NoMicrophoneRow> {};

// Nothing is recorded and nothing captured, with the speakers' tone on their monitor; the capture
// says so and waits, and once a microphone is the default again it captures from it by itself.
TEST_P(NoMicrophone, NothingIsTakenFromAMonitorAndCaptureStartsOnceOneIsThere) {
    const auto mic = toneInto(kMicHz, kMicSink);
    std::function<void()> end = GetParam().begin();

    EXPECT_EQ(server_.recordingDeviceCount(), GetParam().microphones);
    // The connection hears of the change by its subscription, a moment after pactl has seen it.
    EXPECT_TRUE(eventually([&] { return microphoneInUse().empty(); }, kSoon))
        << "still in use: " << microphoneInUse();
    WaveRecord recorder(server_);
    EXPECT_FALSE(recorder.startRecording());
    EXPECT_EQ(recorder.getPosition(), -1);

    WaveInTap tap;
    ASSERT_EQ(tap.open(server_), MMSYSERR_NOERROR);
    EXPECT_TRUE(eventually([&] { return tap.lastNotice() == WIM_NODEVICE; }, kSoon));
    EXPECT_FALSE(eventually([&] { return tap.blocks() > 0; }, kWatch))
        << "blocks without a microphone";

    end();
    EXPECT_TRUE(eventually([&] { return tap.recentTone(kMicHz) > kHeard; }, kSoon))
        << "the microphone was not captured once it was there";
    EXPECT_EQ(microphoneInUse(), "mic");
    tap.stop();
    std::lock_guard guard(tap.mutex);
    EXPECT_EQ(tap.notices, (std::vector<std::uint32_t>{WIM_NODEVICE, WIM_DEVICE}));
    EXPECT_LT(toneAmplitude(tap.samples, kSpeakersHz, kMicRateHz), kAbsent)
        << "the speakers' sound was captured";
    EXPECT_FALSE(tap.sawPartialBlock);
}

INSTANTIATE_TEST_SUITE_P(Rows, NoMicrophone, ::testing::ValuesIn(kNoMicrophoneRows),
                         [](const auto& row) { return std::string(row.param.name); });

// The microphone in use is pulled out and plugged in again, twice: each time the capture says
// there is none, delivers nothing (above all not the speakers' tone) until it is back, and then
// goes on from it.
TEST_F(MicrophoneRule, CaptureFollowsTheMicrophoneOutAndBackIn) {
    const auto mic = toneInto(kMicHz, kMicSink);
    WaveInTap tap;
    ASSERT_EQ(tap.open(server_), MMSYSERR_NOERROR);
    ASSERT_TRUE(eventually([&] { return tap.recentTone(kMicHz) > kHeard; }, kSoon));

    UnpluggedMicrophone plug;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (round > 0) {
            plug.unplug();
        }
        ASSERT_TRUE(plug.out());
        ASSERT_TRUE(eventually([&] { return tap.lastNotice() == WIM_NODEVICE; }, kSoon));
        const std::size_t atNotice = tap.blocks();
        EXPECT_FALSE(eventually([&] { return tap.blocks() > atNotice; }, kWatch))
            << "blocks after the microphone went";

        plug.plugIn();
        ASSERT_TRUE(eventually([&] { return tap.lastNotice() == WIM_DEVICE; }, kSoon));
        EXPECT_TRUE(eventually([&] { return tap.recentTone(kMicHz) > kHeard; }, kSoon));
        EXPECT_LT(toneAmplitude(samplesAfter(tap, atNotice), kSpeakersHz, kMicRateHz), kAbsent);
    }
    tap.stop();
    std::lock_guard guard(tap.mutex);
    EXPECT_EQ(tap.notices, (std::vector<std::uint32_t>{WIM_DEVICE, WIM_NODEVICE, WIM_DEVICE,
                                                       WIM_NODEVICE, WIM_DEVICE}));
    EXPECT_LT(toneAmplitude(tap.samples, kSpeakersHz, kMicRateHz), kAbsent);
    EXPECT_FALSE(tap.sawForeignHeader);
    EXPECT_FALSE(tap.sawPartialBlock);
}

// With a headset plugged in as well, pulling out the microphone in use makes the server name the
// headset as its default; the capture goes on from it without ever saying there is none.
TEST_F(MicrophoneRule, CaptureGoesOnFromTheNextMicrophone) {
    const SecondMicrophone headset;
    ASSERT_TRUE(headset.loaded());
    const auto mic = toneInto(kMicHz, kMicSink);
    const auto head = toneInto(kHeadsetHz, SecondMicrophone::kSink);
    WaveInTap tap;
    ASSERT_EQ(tap.open(server_), MMSYSERR_NOERROR);
    ASSERT_TRUE(eventually([&] { return tap.recentTone(kMicHz) > kHeard; }, kSoon));

    {
        const UnpluggedMicrophone out;
        EXPECT_TRUE(eventually(
            [&] { return tap.recentTone(kHeadsetHz) > kHeard && tap.recentTone(kMicHz) < kAbsent; },
            kSoon))
            << "headset " << tap.recentTone(kHeadsetHz) << ", microphone "
            << tap.recentTone(kMicHz);
        EXPECT_EQ(microphoneInUse(), SecondMicrophone::kSource);
    }
    tap.stop();
    std::lock_guard guard(tap.mutex);
    EXPECT_EQ(tap.notices, std::vector<std::uint32_t>{WIM_DEVICE});
    EXPECT_LT(toneAmplitude(tap.samples, kSpeakersHz, kMicRateHz), kAbsent);
}

// A recording whose microphone goes away part-way ends there: it says it was cut short, and the
// file holds the microphone's tone up to that point and nothing of the speakers'.
TEST_F(MicrophoneRule, RecordingEndsWhereItsMicrophoneWent) {
    const auto mic = toneInto(kMicHz, kMicSink);
    WaveRecord recorder(server_); // 8000 Hz mono 16-bit
    constexpr int kRateHz = 8000;
    ASSERT_TRUE(recorder.startRecording());
    const std::int32_t halfSecond = kRateHz; // bytes
    ASSERT_TRUE(eventually([&] { return recorder.getPosition() >= halfSecond; }, kSoon));
    EXPECT_FALSE(recorder.cutShort());

    UnpluggedMicrophone out;
    ASSERT_TRUE(out.out());
    ASSERT_TRUE(eventually([&] { return recorder.cutShort(); }, kSoon))
        << "the recording did not notice its microphone going";
    const std::int32_t atCut = recorder.getPosition();
    EXPECT_FALSE(eventually([&] { return recorder.getPosition() != atCut; }, kWatch))
        << "the recording went on after its microphone went";

    const hc::test::ScratchFolder folder("hc-microphone");
    const std::filesystem::path file = folder.path() / "cut.wav";
    ASSERT_TRUE(recorder.saveRecording(file.string(), true));
    EXPECT_TRUE(recorder.cutShort()) << "saving keeps the answer";
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    const auto wav = parseWav(bytes);
    ASSERT_TRUE(wav);
    const auto samples = pcmSamples(wav->data, 16);
    EXPECT_GE(samples.size(), static_cast<std::size_t>(halfSecond / 2));
    EXPECT_LE(samples.size(), static_cast<std::size_t>(atCut / 2));
    EXPECT_GT(toneAmplitude(samples, kMicHz, kRateHz), kHeard);
    EXPECT_LT(toneAmplitude(samples, kSpeakersHz, kRateHz), kAbsent);

    // A new recording on the microphone plugged in again is whole.
    out.plugIn();
    ASSERT_TRUE(eventually([&] { return microphoneInUse() == "mic"; }, kSoon));
    ASSERT_TRUE(recorder.startRecording());
    EXPECT_FALSE(recorder.cutShort());
}

} // namespace
} // namespace hc
