#pragma once
// What the sound server offers to play on and record from, in the program's own terms.
#include <string>
#include <vector>

namespace hc {

struct SoundDevice {
    std::string name;        // the server's name for it, stable across runs
    std::string description; // what the desktop shows the user
};

// Outputs are the server's sinks. Inputs are its microphones: sources that are not the monitor
// of an output (what the speakers play), so a monitor never appears here. Both lists are in the
// server's order.
struct SoundDevices {
    std::vector<SoundDevice> outputs;
    std::vector<SoundDevice> inputs;
    // The server's defaults; defaultInput is empty when the default source is a monitor or there
    // is none.
    std::string defaultOutput;
    std::string defaultInput;
};

// The device of `list` named `name`; null when there is none (an empty name included).
inline const SoundDevice* findDevice(const std::vector<SoundDevice>& list,
                                     const std::string& name) {
    for (const SoundDevice& device : list) {
        if (!name.empty() && device.name == name) {
            return &device;
        }
    }
    return nullptr;
}

} // namespace hc
