#pragma once
// What the sound server offers to play on and record from, in the program's own terms, and the
// one rule that says which of its devices the program uses.
#include <string>
#include <string_view>
#include <vector>

namespace hc {

struct SoundDevice {
    std::string name;        // the server's name for it, stable across runs
    std::string description; // what the desktop shows the user
    bool operator==(const SoundDevice&) const = default;
};

// Outputs are the server's sinks. Inputs are its microphones: sources that are not the monitor
// of an output (what the speakers play), so a monitor never appears there; the monitors are
// listed apart, so that a name can be told for what it is. Every list is in the server's order.
struct SoundDevices {
    std::vector<SoundDevice> outputs;
    std::vector<SoundDevice> inputs;
    std::vector<SoundDevice> monitors;
    // The server's defaults; defaultInput is empty when the default source is a monitor or there
    // is none.
    std::string defaultOutput;
    std::string defaultInput;
    bool operator==(const SoundDevices&) const = default;
};

// The devices the program plays on and records from. An empty name is none: no server, no
// output, or no microphone (none at all, or a monitor as the default source). Whatever the
// program learns later about these devices (their volume, whether they are muted) belongs here,
// so that every user of the answer gets it with the names.
struct DevicesInUse {
    SoundDevice output;
    SoundDevice input;
    // What the program was asked to use (empty: the default), so that a chosen device that is
    // gone can be told apart from the default in use.
    std::string chosenOutput;
    std::string chosenInput;
    bool operator==(const DevicesInUse&) const = default;
};

// The device of `list` named `name`; null when there is none (an empty name included).
inline const SoundDevice* findDevice(const std::vector<SoundDevice>& list, std::string_view name) {
    for (const SoundDevice& device : list) {
        if (!name.empty() && device.name == name) {
            return &device;
        }
    }
    return nullptr;
}

// Which output and which microphone are in use: the chosen one while `offered` has it (an input
// only as a microphone, never a monitor), else the server's default; an empty choice is the
// default. The one answer to the question for the whole program.
DevicesInUse devicesInUse(const SoundDevices& offered, std::string_view chosenOutput,
                          std::string_view chosenInput);

// What a name stands for among `offered`, so that a mistake can be told for what it is (an
// output named where a microphone is wanted, the monitor of an output).
enum class DeviceKind { Unknown, Output, Microphone, Monitor };
DeviceKind kindOf(const SoundDevices& offered, std::string_view name);

} // namespace hc
