#include "app/device_names.h"

#include "app/command_options.h"

#include <cstdio>

namespace hc {

namespace {

// What is wrong with `name` given for `option` ("output" or "input"); empty when nothing is.
std::string mistakeIn(std::string_view option, const std::string& name,
                      const SoundDevices& offered) {
    const bool wantsOutput = option == "output";
    const DeviceKind kind = kindOf(offered, name);
    if (kind == (wantsOutput ? DeviceKind::Output : DeviceKind::Microphone)) {
        return {};
    }
    const std::string quoted = "'" + name + "'";
    switch (kind) {
    case DeviceKind::Output:
        return quoted + " is an output, not a microphone";
    case DeviceKind::Microphone:
        return quoted + " is a microphone, not an output";
    case DeviceKind::Monitor:
        return quoted + " is the monitor of an output (what it plays), not " +
               (wantsOutput ? "an output" : "a microphone");
    case DeviceKind::Unknown:
        break;
    }
    return "no " + std::string(option) + " named " + quoted;
}

} // namespace

void printMistake(const std::string& what) {
    std::fputs((std::string(kProgramName) + ": " + what + "\n").c_str(), stderr);
    std::fflush(stderr);
}

bool namedDevicesOffered(const CommandLine& command, const SoundDevices& offered) {
    bool allOffered = true;
    for (const std::string_view option : {"output", "input"}) {
        if (!command.has(option)) {
            continue;
        }
        const std::string mistake = mistakeIn(option, command.value(option), offered);
        if (!mistake.empty()) {
            printMistake(mistake + "; see --list-devices.");
            allOffered = false;
        }
    }
    return allOffered;
}

std::string noServerText(ServerReply reply) {
    return reply == ServerReply::NoAnswer ? "the sound server did not answer in time."
                                          : "no sound server is reachable.";
}

} // namespace hc
