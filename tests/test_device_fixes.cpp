// The device state the sound layer reads from the private server (PulseAudio or PipeWire), and
// the one-call changes that fix it: the rig's microphone and speakers are muted and turned down
// with pactl, the layer reads that, puts it right, and pactl then reads the result. A change the
// server refuses says why and leaves every device as it was.
#include "runtime/sound/sound_server.h"
#include "runtime/sound/wave_record.h"
#include "tests/support/pulse_fixture.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>

namespace hc {
namespace {

using namespace std::chrono_literals;
using namespace hc::testing;
using Kind = DeviceChange::Kind;

constexpr auto kSoon = 5s;

// Whether `done` holds within kSoon, looked at every 20 ms.
bool eventually(const std::function<bool()>& done) {
    const auto deadline = Clock::now() + kSoon;
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// What pactl says, with surrounding blanks gone.
std::string said(const std::string& arguments) {
    std::string out = pactl(arguments).value_or("(pactl failed)");
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) {
        out.pop_back();
    }
    return out;
}

bool saysFull(const std::string& volumeLine) {
    // "Volume: mono: 65536 / 100% / 0.00 dB" (one part per channel): every channel at 100 %.
    std::size_t at = 0;
    int channels = 0;
    while ((at = volumeLine.find('%', at)) != std::string::npos) {
        if (at < 3 || volumeLine.compare(at - 3, 4, "100%") != 0) {
            return false;
        }
        ++channels;
        ++at;
    }
    return channels > 0;
}

class DeviceFixes : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pactl("info").has_value()) << "the fixture's server must be running";
        ASSERT_TRUE(server_.connected());
    }
    void TearDown() override {
        // The rig as the fixture made it, for the next case.
        pactl("set-source-mute mic 0");
        pactl("set-source-volume mic 100%");
        pactl("set-sink-mute speakers 0");
        pactl("set-sink-volume speakers 100%");
        pactl("set-default-source mic");
    }

    SoundServer server_;
};

// What pactl does to the rig, the layer reads: mute and volume of the microphone and the
// speakers, a monitor as the default input, and the program's own record stream turned down by
// another program. Nothing is polled: every change comes through the server's events.
TEST_F(DeviceFixes, StateFollowsTheServer) {
    SoundState state = server_.deviceState();
    ASSERT_TRUE(state.serverReachable);
    ASSERT_TRUE(state.output && state.input);
    EXPECT_EQ(state.output->name, "speakers");
    EXPECT_EQ(state.input->name, "mic");
    EXPECT_FALSE(state.input->muted);
    EXPECT_EQ(state.input->volumePercent, 100);
    EXPECT_EQ(state.output->volumePercent, 100);
    // Null sinks and remap sources have no card and no port with jack detection.
    EXPECT_FALSE(state.output->card);
    EXPECT_EQ(state.input->port, PortAvailability::Unknown);
    EXPECT_FALSE(state.defaultInputIsMonitor);
    EXPECT_FALSE(state.capture) << "nothing records yet";

    ASSERT_TRUE(pactl("set-source-mute mic 1").has_value());
    ASSERT_TRUE(pactl("set-source-volume mic 3%").has_value());
    ASSERT_TRUE(pactl("set-sink-mute speakers 1").has_value());
    ASSERT_TRUE(pactl("set-sink-volume speakers 0%").has_value());
    EXPECT_TRUE(eventually([&] {
        state = server_.deviceState();
        return state.input && state.input->muted && state.input->volumePercent == 3 &&
               state.output && state.output->muted && state.output->volumePercent == 0;
    })) << "the state did not follow pactl";

    // The program's own record stream on the microphone, turned down and muted from outside.
    WaveRecord recorder(server_);
    ASSERT_TRUE(recorder.startRecording());
    ASSERT_TRUE(eventually([&] { return server_.deviceState().capture.has_value(); }));
    const std::uint32_t stream = server_.deviceState().capture->index;
    ASSERT_TRUE(pactl("set-source-output-mute " + std::to_string(stream) + " 1").has_value());
    ASSERT_TRUE(pactl("set-source-output-volume " + std::to_string(stream) + " 5%").has_value());
    EXPECT_TRUE(eventually([&] {
        const std::optional<StreamState> capture = server_.deviceState().capture;
        return capture && capture->muted && capture->volumePercent == 5;
    }));
    // The fix for it: unmuted and at 100 %, which the server then reports.
    const ChangeResult fixed = server_.apply({Kind::UnmuteFullCaptureStream, stream, "", ""});
    EXPECT_TRUE(fixed.done) << fixed.error;
    EXPECT_TRUE(eventually([&] {
        const std::optional<StreamState> capture = server_.deviceState().capture;
        return capture && !capture->muted && capture->volumePercent == 100;
    }));

    // The speakers' monitor as the system's default input: no microphone is in use, and the one
    // the server has is named for the fix.
    ASSERT_TRUE(pactl("set-default-source speakers.monitor").has_value());
    EXPECT_TRUE(eventually([&] {
        state = server_.deviceState();
        return state.defaultInputIsMonitor && !state.input;
    }));
    EXPECT_EQ(state.someMicrophone, "mic");
}

// Each row spoils one thing with pactl, applies the fix for it, and reads the result back.
TEST_F(DeviceFixes, EachChangePutsItsDeviceRight) {
    struct Row {
        const char* spoil;
        DeviceChange change;
        const char* read;
        std::function<bool(const std::string&)> right;
    };
    const auto unmuted = [](const std::string& out) {
        return out == "Mute: no";
    };
    const Row rows[] = {
        {"set-source-mute mic 1",
         {Kind::UnmuteSource, 0, "mic", ""},
         "get-source-mute mic",
         unmuted},
        {"set-source-volume mic 3%",
         {Kind::FullSourceVolume, 0, "mic", ""},
         "get-source-volume mic",
         saysFull},
        {"set-sink-mute speakers 1",
         {Kind::UnmuteSink, 0, "speakers", ""},
         "get-sink-mute speakers",
         unmuted},
        {"set-sink-volume speakers 0%",
         {Kind::FullSinkVolume, 0, "speakers", ""},
         "get-sink-volume speakers",
         saysFull},
        {"set-default-source speakers.monitor",
         {Kind::SetDefaultSource, 0, "mic", ""},
         "get-default-source",
         [](const std::string& out) {
             return out == "mic";
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.spoil);
        ASSERT_TRUE(pactl(row.spoil).has_value());
        ASSERT_TRUE(eventually([&] { return !row.right(said(row.read)); }))
            << "the rig was not spoilt: " << said(row.read);
        const ChangeResult result = server_.apply(row.change);
        EXPECT_TRUE(result.done) << result.error;
        EXPECT_TRUE(eventually([&] { return row.right(said(row.read)); }))
            << "after the fix: " << said(row.read);
    }
}

// Changes the server cannot carry out: each says so, and the rig's devices stay as they were
// (the microphone left muted at 3 % before the attempts is still muted at 3 %).
TEST_F(DeviceFixes, RefusedChangesSayWhyAndChangeNothing) {
    ASSERT_TRUE(pactl("set-source-mute mic 1").has_value());
    ASSERT_TRUE(pactl("set-source-volume mic 3%").has_value());
    const DeviceChange refused[] = {
        {Kind::UnmuteSource, 0, "nosuchsource", ""},
        {Kind::FullSourceVolume, 0, "nosuchsource", ""},
        {Kind::UnmuteSink, 0, "nosuchsink", ""},
        {Kind::FullSinkVolume, 0, "nosuchsink", ""},
        {Kind::SetCardProfile, 4242, "", "headset-head-unit"},
        {Kind::UnmuteFullCaptureStream, 4242, "", ""},
        {Kind::SetDefaultSource, 0, "nosuchsource", ""},
    };
    for (const DeviceChange& change : refused) {
        SCOPED_TRACE(change.name + " " + std::to_string(change.index));
        const ChangeResult result = server_.apply(change);
        EXPECT_FALSE(result.done);
        EXPECT_FALSE(result.error.empty());
    }
    EXPECT_EQ(said("get-source-mute mic"), "Mute: yes");
    EXPECT_NE(said("get-source-volume mic").find(" 3%"), std::string::npos)
        << said("get-source-volume mic");
    EXPECT_EQ(said("get-default-source"), "mic");
}

} // namespace
} // namespace hc
