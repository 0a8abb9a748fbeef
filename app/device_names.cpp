/*
 * Checks device names given with --output and --input against the devices the sound server offers,
 * and words the messages for command-line mistakes and for an absent server. namedDevicesOffered
 * looks at each of the two options that was given, asks mistakeIn what is wrong, and prints each
 * mistake through printMistake with a pointer to --list-devices, so both wrong names are reported
 * before it returns false.
 */
#include "app/device_names.h"

#include "app/command_options.h"
#include "runtime/language/text.h"

#include <cstdio>

namespace hc {

namespace {

// What is wrong with `name` given for `option` ("output" or "input"); empty when nothing is.
std::string mistakeIn(std::string_view option, const std::string& name,
                      const SoundDevices& offered) {
    const bool wantsOutput = option == "output";
    const DeviceKind kind = kindOf(offered, name);
    // An empty result means the name has the kind the option wants. For example, --input naming an
    // output gives Output rather than Microphone, so the switch returns "'NAME' is an output, not
    // a microphone".
    if (kind == (wantsOutput ? DeviceKind::Output : DeviceKind::Microphone)) {
        return {};
    }
    switch (kind) {
    case DeviceKind::Output:
        return withArgs(HC_TR("CommandLine", "'%1' is an output, not a microphone"), {name});
    case DeviceKind::Microphone:
        return withArgs(HC_TR("CommandLine", "'%1' is a microphone, not an output"), {name});
    case DeviceKind::Monitor:
        return withArgs(
            wantsOutput
                ? HC_TR("CommandLine", "'%1' is the monitor of an output (what it plays), not an "
                                       "output")
                : HC_TR("CommandLine", "'%1' is the monitor of an output (what it plays), not a "
                                       "microphone"),
            {name});
    // A name the server does not have leaves the switch and gets the "no output/input named" text
    // below.
    case DeviceKind::Unknown:
        break;
    }
    return withArgs(wantsOutput ? HC_TR("CommandLine", "no output named '%1'")
                                : HC_TR("CommandLine", "no input named '%1'"),
                    {name});
}

} // namespace

void printMistake(const std::string& what) {
    // The whole line is built first and written with one fputs, then flushed so it shows before
    // the program exits.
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
            printMistake(withArgs(HC_TR("CommandLine", "%1; see --list-devices."), {mistake}));
            allOffered = false;
        }
    }
    return allOffered;
}

std::string noServerText(ServerReply reply) {
    return reply == ServerReply::NoAnswer
               ? HC_TR("CommandLine", "the sound server did not answer in time.")
               : HC_TR("CommandLine", "no sound server is reachable.");
}

} // namespace hc
