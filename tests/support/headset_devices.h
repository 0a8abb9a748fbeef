#pragma once
// A headset plugged into the test's private server beside the rig's own devices: headphones (a
// stereo output in the speakers' format) and a microphone (a remap source over a sink of its own,
// which tests feed like the rig's micsink). Unplugged again, with the rig's devices the defaults,
// when the object goes or on unplug().
#include "tests/support/pulse_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace hc::testing {

class HeadsetPlugged {
public:
    static constexpr const char* kOutput = "headphones";
    static constexpr const char* kOutputMonitor = "headphones.monitor";
    static constexpr const char* kOutputDescription = "Headphones";
    static constexpr const char* kMicSink = "headsetsink";
    static constexpr const char* kMic = "headsetmic";
    static constexpr const char* kMicDescription = "Headset-Microphone";

    HeadsetPlugged() {
        for (const std::string& args : {
                 std::string("module-null-sink sink_name=") + kOutput +
                     " format=s16le rate=44100 channels=2 channel_map=front-left,front-right"
                     " sink_properties=device.description=" +
                     kOutputDescription,
                 std::string("module-null-sink sink_name=") + kMicSink +
                     " format=s16le rate=16000 channels=1 channel_map=mono"
                     " sink_properties=device.description=Headset-Sink",
                 std::string("module-remap-source source_name=") + kMic + " master=" + kMicSink +
                     ".monitor format=s16le rate=16000 channels=1 channel_map=mono"
                     " master_channel_map=mono source_properties=device.description=" +
                     kMicDescription,
             }) {
            const auto index = pactl("load-module " + args);
            EXPECT_TRUE(index.has_value()) << args;
            if (index) {
                modules_.push_back(*index);
            }
        }
    }
    ~HeadsetPlugged() { unplug(); }
    HeadsetPlugged(const HeadsetPlugged&) = delete;
    HeadsetPlugged& operator=(const HeadsetPlugged&) = delete;

    bool plugged() const { return modules_.size() == 3; }

    void unplug() {
        pactl("set-default-sink speakers");
        pactl("set-default-source mic");
        for (auto it = modules_.rbegin(); it != modules_.rend(); ++it) {
            pactl("unload-module " + *it);
        }
        modules_.clear();
    }

private:
    std::vector<std::string> modules_;
};

} // namespace hc::testing
