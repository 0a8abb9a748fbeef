#include "app/command_line.h"

#include "runtime/language/text.h"

#include <algorithm>
#include <cstdio>

#ifndef HC_VERSION
#error "the build defines HC_VERSION, the project's version"
#endif

namespace hc {

namespace {

void print(std::FILE* to, const std::string& text) {
    std::fputs(text.c_str(), to);
    std::fflush(to);
}

void printMistake(const std::string& what) {
    print(stderr, std::string(kProgramName) + ": " + what + "\n");
}

void listSection(std::string& out, const std::string& heading, const std::vector<SoundDevice>& list,
                 const std::string& defaultName, std::size_t nameWidth) {
    out += heading + "\n";
    if (list.empty()) {
        out += "  " + HC_TR("CommandLine", "(none)") + "\n";
    }
    for (const SoundDevice& device : list) {
        const bool isDefault = device.name == defaultName;
        out += (isDefault ? "* " : "  ") + device.name +
               std::string(nameWidth - device.name.size() + 2, ' ') + device.description +
               (isDefault ? " " + HC_TR("CommandLine", "(default)") : "") + "\n";
    }
}

// Checks one --output or --input; a mistake names the device and says where the names come from.
bool offered(const CommandLine& command, std::string_view option,
             const std::vector<SoundDevice>& list) {
    if (!command.has(option)) {
        return true;
    }
    const std::string name = command.value(option);
    if (findDevice(list, name) != nullptr) {
        return true;
    }
    printMistake(withArgs(option == "input"
                              ? HC_TR("CommandLine", "no input named '%1' (a monitor of an output "
                                                     "is not an input); see --list-devices.")
                              : HC_TR("CommandLine", "no output named '%1'; see --list-devices."),
                          {name}));
    return false;
}

} // namespace

std::vector<std::string> argumentsOf(int argc, char** argv) {
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(std::max(argc, 0)));
    for (int i = 0; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    return arguments;
}

std::optional<int> answerWithoutSound(const CommandLine& command) {
    if (!command.error.empty()) {
        printMistake(withArgs(HC_TR("CommandLine", "%1 See --help."), {command.error}));
        return kExitUsage;
    }
    if (command.has("help")) {
        print(stdout, commandLineHelp(kProgramName, kProgramSummary, kCommandOptions));
        return kExitOk;
    }
    if (command.has("version")) {
        print(stdout, std::string(kProgramName) + " " + HC_VERSION + "\n");
        return kExitOk;
    }
    if (!command.has("check")) {
        for (const std::string_view option : {"seconds", "json", "speakers"}) {
            if (command.has(option)) {
                printMistake(withArgs(HC_TR("CommandLine", "--%1 goes with --check. See --help."),
                                      {option}));
                return kExitUsage;
            }
        }
    }
    return std::nullopt;
}

std::optional<int> answerWithSound(const CommandLine& command, SoundServer& sound) {
    const bool needsServer =
        command.has("list-devices") || command.has("output") || command.has("input");
    if (!needsServer) {
        return std::nullopt;
    }
    const std::optional<SoundDevices> devices = sound.devices();
    if (!devices) {
        printMistake(HC_TR("CommandLine", "no sound server is reachable to find its devices."));
        return kExitNoServer;
    }
    if (command.has("list-devices")) {
        print(stdout, deviceListing(*devices));
        return kExitOk;
    }
    // Both are checked, so that one run reports every wrong name.
    const bool outputOk = offered(command, "output", devices->outputs);
    const bool inputOk = offered(command, "input", devices->inputs);
    if (!outputOk || !inputOk) {
        return kExitUsage;
    }
    return std::nullopt;
}

DeviceRequest requestedDevices(const CommandLine& command) {
    return {command.value("output"), command.value("input")};
}

std::string deviceListing(const SoundDevices& devices) {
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

} // namespace hc
