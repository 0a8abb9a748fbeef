// The one rule for which output and which microphone are in use, on tables of what a server
// offers: the choice while the server has it (an input only as a microphone), else the default,
// never a monitor; and what a name given by the user stands for.
#include "runtime/sound/sound_devices.h"

#include <gtest/gtest.h>
#include <string>

namespace hc {
namespace {

// Speakers and a headset, each with its monitor; a desk microphone and the headset's.
SoundDevices offered(std::string defaultOutput, std::string defaultInput) {
    SoundDevices devices;
    devices.outputs = {{"speakers", "Speakers"}, {"headset", "Headset"}};
    devices.inputs = {{"mic", "Desk microphone"}, {"headset-mic", "Headset microphone"}};
    devices.monitors = {{"speakers.monitor", "Monitor of Speakers"},
                        {"headset.monitor", "Monitor of Headset"}};
    devices.defaultOutput = std::move(defaultOutput);
    // The roster leaves the default input empty when the default source is a monitor.
    devices.defaultInput = std::move(defaultInput);
    return devices;
}

struct InUseRow {
    const char* what = nullptr;
    SoundDevices devices;
    const char* chosenOutput = nullptr;
    const char* chosenInput = nullptr;
    const char* output = nullptr; // expected names; "" for none
    const char* input = nullptr;
};

TEST(DevicesInUse, ChoiceWhileThereElseDefaultNeverAMonitor) {
    const InUseRow rows[] = {
        {"nothing chosen: the defaults", offered("speakers", "mic"), "", "", "speakers", "mic"},
        {"a choice the server has goes first", offered("speakers", "mic"), "headset", "headset-mic",
         "headset", "headset-mic"},
        // The fault once met at start-up: a microphone chosen (on the command line or
        // remembered) while the default source is a monitor is the microphone in use.
        {"chosen microphone, monitor as default", offered("speakers", ""), "", "mic", "speakers",
         "mic"},
        {"monitor as default, nothing chosen: no microphone", offered("speakers", ""), "", "",
         "speakers", ""},
        {"a chosen device that is gone leaves the default", offered("speakers", "mic"), "usb-dac",
         "usb-mic", "speakers", "mic"},
        {"a chosen monitor is never used", offered("speakers", "mic"), "", "speakers.monitor",
         "speakers", "mic"},
        {"an output chosen as input is no microphone", offered("speakers", "mic"), "", "headset",
         "speakers", "mic"},
        {"a microphone chosen as output is no output", offered("speakers", "mic"), "mic", "",
         "speakers", "mic"},
        {"nothing offered (no server)", SoundDevices{}, "headset", "mic", "", ""},
    };
    for (const InUseRow& row : rows) {
        SCOPED_TRACE(row.what);
        const DevicesInUse inUse = devicesInUse(row.devices, row.chosenOutput, row.chosenInput);
        EXPECT_EQ(inUse.output.name, row.output);
        EXPECT_EQ(inUse.input.name, row.input);
        // The description comes with the name, from the same list.
        const SoundDevice* output = findDevice(row.devices.outputs, row.output);
        const SoundDevice* input = findDevice(row.devices.inputs, row.input);
        EXPECT_EQ(inUse.output.description, output != nullptr ? output->description : "");
        EXPECT_EQ(inUse.input.description, input != nullptr ? input->description : "");
    }
}

TEST(DevicesInUse, ANameIsToldForWhatItIs) {
    const SoundDevices devices = offered("speakers", "mic");
    const std::pair<const char*, DeviceKind> rows[] = {
        {"speakers", DeviceKind::Output},
        {"headset-mic", DeviceKind::Microphone},
        {"headset.monitor", DeviceKind::Monitor},
        {"usb-mic", DeviceKind::Unknown},
        {"", DeviceKind::Unknown},
        {"Speakers", DeviceKind::Unknown}, // a description is not a name
    };
    for (const auto& [name, kind] : rows) {
        EXPECT_EQ(kindOf(devices, name), kind) << name;
    }
}

} // namespace
} // namespace hc
