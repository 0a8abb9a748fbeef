/*
 * Answers the command line before any window exists, printing to standard output or through
 * printMistake. answerWithoutSound runs first and needs no server: a parse error, --help,
 * --version, then the option mix-ups that mixUp finds from the kNeeds and kClashes tables.
 * answerWithSound runs next. It asks the server for a snapshot only when --list-devices, --output
 * or --input is given, and it ends the run on a missing server, a listing, or a named device that
 * is not offered. The listings come in two forms: aligned text columns, or one JSON array whose
 * objects take their mute, volume and port fields from the offered states.
 */
#include "app/command_line.h"

#include "app/device_names.h"
#include "runtime/files/json.h"
#include "runtime/language/text.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#ifndef HC_VERSION
#error "the build defines HC_VERSION, the project's version"
#endif

namespace hc {

namespace {

// Flushed at once so that an answer is not left waiting behind later output on another stream.
void print(std::FILE* to, const std::string& text) {
    std::fputs(text.c_str(), to);
    std::fflush(to);
}

// Options that only mean something beside another, and options that do not go together. Checked
// in this order, so the first line a user reads names the first mix-up.
struct Needs {
    std::string_view option;
    std::string_view needed;
    // Empty means the rule names only one option, and the message then has no "or" part.
    std::string_view orNeeded = {}; // another that will do instead, if any
};
// Read as: if `option` is given, `needed` (or `orNeeded`) must be too. For example, --json alone
// fails because neither --check nor --list-devices is present.
constexpr Needs kNeeds[] = {{"seconds", "check"},
                            {"json", "check", "list-devices"},
                            {"speakers", "check"},
                            {"fix", "check"}};

struct Clash {
    std::string_view option;
    std::string_view other;
};
// Pairs in either order are caught, because both sides are tested with has().
constexpr Clash kClashes[] = {{"list-devices", "check"},
                              {"list-devices", "output"},
                              {"list-devices", "input"},
                              // The speaker check takes its own time.
                              {"speakers", "seconds"},
                              // The speaker check changes nothing on the system.
                              {"speakers", "fix"}};

// Every kNeeds rule is checked before any kClash rule. So "--list-devices --seconds 2" is reported
// as "--seconds goes with --check." and never reaches the clash with --check.
std::optional<std::string> mixUp(const CommandLine& command) {
    for (const Needs& rule : kNeeds) {
        const bool met =
            command.has(rule.needed) || (!rule.orNeeded.empty() && command.has(rule.orNeeded));
        if (command.has(rule.option) && !met) {
            return rule.orNeeded.empty()
                       ? withArgs(HC_TR("CommandLine", "--%1 goes with --%2."),
                                  {rule.option, rule.needed})
                       : withArgs(HC_TR("CommandLine", "--%1 goes with --%2 or --%3."),
                                  {rule.option, rule.needed, rule.orNeeded});
        }
    }
    for (const Clash& rule : kClashes) {
        if (command.has(rule.option) && command.has(rule.other)) {
            return withArgs(HC_TR("CommandLine", "--%1 and --%2 do not go together."),
                            {rule.option, rule.other});
        }
    }
    return std::nullopt;
}

void listSection(std::string& out, const std::string& heading, const std::vector<SoundDevice>& list,
                 const std::string& defaultName, std::size_t nameWidth) {
    out += heading + "\n";
    if (list.empty()) {
        out += "  " + HC_TR("CommandLine", "(none)") + "\n";
    }
    for (const SoundDevice& device : list) {
        const bool isDefault = device.name == defaultName;
        // nameWidth must be at least each name's length, as deviceListing ensures. With names "a"
        // and "abc" the width is 3: "a" gets four spaces before its description and "abc" gets
        // two, so the descriptions line up.
        out += (isDefault ? "* " : "  ") + device.name +
               std::string(nameWidth - device.name.size() + 2, ' ') + device.description +
               (isDefault ? " " + HC_TR("CommandLine", "(default)") : "") + "\n";
    }
}

// The state of the device named `name` in `states`; null when there is none.
const DeviceState* stateNamed(const std::vector<DeviceState>& states, const std::string& name) {
    // The first match wins, and the pointer is only valid while `states` lives.
    for (const DeviceState& state : states) {
        if (state.name == name) {
            return &state;
        }
    }
    return nullptr;
}

void listObjects(std::vector<JsonObject>& out, std::string_view kind,
                 const std::vector<SoundDevice>& list, const std::string& defaultName,
                 const std::vector<DeviceState>& states) {
    for (const SoundDevice& device : list) {
        JsonObject object;
        object.text("name", device.name)
            .text("description", device.description)
            .text("kind", kind)
            .boolean("default", device.name == defaultName);
        const DeviceState* state = stateNamed(states, device.name);
        if (state == nullptr) {
            // Every object carries the same keys, so a device without a known state gets nulls
            // rather than losing fields.
            object.null("mute").null("volume_percent").null("port_available");
        } else {
            object.boolean("mute", state->muted).number("volume_percent", state->volumePercent, 0);
            // An unknown port is written as null, so a script can tell "not known" apart from
            // "nothing plugged in".
            if (state->port == PortAvailability::Unknown) {
                object.null("port_available");
            } else {
                object.boolean("port_available", state->port == PortAvailability::Yes);
            }
        }
        out.push_back(std::move(object));
    }
}

} // namespace

std::vector<std::string> argumentsOf(int argc, char** argv) {
    std::vector<std::string> arguments;
    // Clamping to zero keeps a negative argc from turning into an enormous reserve size.
    arguments.reserve(static_cast<std::size_t>(std::max(argc, 0)));
    for (int i = 0; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    return arguments;
}

std::string helpText() {
    std::string text = commandLineHelp(kProgramName, kProgramSummary, kCommandOptions);
    text += "\n" + HC_TR("CommandLine", "Exit status:") + "\n";
    for (const ExitStatus& status : kExitStatuses) {
        // The `substr(5)` drops the first line's indent, because "  N  " already fills those five
        // columns for a one-digit code. Continuation lines keep the indent and sit under the text.
        text += "  " + std::to_string(status.code) + "  " +
                wrappedText(translated(status.meaning), 79, "     ").substr(5) + "\n";
    }
    return text;
}

// The order decides what wins. For example, "--help --seconds 2" prints the help and exits 0,
// because --help is answered before the mix-up check runs.
std::optional<int> answerWithoutSound(const CommandLine& command) {
    if (!command.error.empty()) {
        printMistake(withArgs(HC_TR("CommandLine", "%1 See --help."), {command.error}));
        return kExitUsage;
    }
    if (command.has("help")) {
        print(stdout, helpText());
        return kExitOk;
    }
    if (command.has("version")) {
        print(stdout, std::string(kProgramName) + " " + HC_VERSION + "\n");
        return kExitOk;
    }
    if (const std::optional<std::string> mistake = mixUp(command)) {
        printMistake(withArgs(HC_TR("CommandLine", "%1 See --help."), {*mistake}));
        return kExitUsage;
    }
    return std::nullopt;
}

std::optional<int> answerWithSound(const CommandLine& command, SoundServer& sound) {
    // A plain window run with none of these three options never waits on the server here.
    const bool needsServer =
        command.has("list-devices") || command.has("output") || command.has("input");
    if (!needsServer) {
        return std::nullopt;
    }
    const SoundServer::Snapshot now = sound.snapshot();
    if (now.reply != ServerReply::Answered) {
        printMistake(noServerText(now.reply));
        return kExitNoServer;
    }
    if (command.has("list-devices")) {
        print(stdout, command.has("json") ? deviceListingJson(now.offered, sound.offeredStates())
                                          : deviceListing(now.offered));
        return kExitOk;
    }
    // The result is kExitUsage with nothing printed here.
    if (!namedDevicesOffered(command, now.offered)) {
        return kExitUsage;
    }
    return std::nullopt;
}

DeviceRequest requestedDevices(const CommandLine& command) {
    return {command.value("output"), command.value("input")};
}

std::string deviceListing(const SoundDevices& devices) {
    // The width is taken over both lists, so the output and input sections share one column.
    std::size_t nameWidth = 0;
    for (const auto* list : {&devices.outputs, &devices.inputs}) {
        for (const SoundDevice& device : *list) {
            nameWidth = std::max(nameWidth, device.name.size());
        }
    }
    std::string out;
    listSection(out, HC_TR("CommandLine", "Outputs:"), devices.outputs, devices.defaultOutput,
                nameWidth);
    listSection(out, HC_TR("CommandLine", "Inputs:"), devices.inputs, devices.defaultInput,
                nameWidth);
    return out;
}

std::string deviceListingJson(const SoundDevices& devices, const OfferedStates& states) {
    std::vector<JsonObject> objects;
    // Outputs come before inputs in one array, each object tagged by its "kind".
    listObjects(objects, "output", devices.outputs, devices.defaultOutput, states.outputs);
    listObjects(objects, "input", devices.inputs, devices.defaultInput, states.inputs);
    return jsonList(objects);
}

} // namespace hc
