#pragma once
// What the command line asks of a run, answered before any window exists: --help, --version and
// mistakes end the run before the sound server is reached; --list-devices and device names that
// the server does not offer end it once it has been asked. Everything here prints to standard
// output (answers) or standard error (mistakes) and needs no screen.
#include "app/command_options.h"
#include "app/device_choice.h"
#include "runtime/files/command_line.h"
#include "runtime/sound/sound_server.h"

#include <optional>
#include <string>
#include <vector>

namespace hc {

// argv as a list.
std::vector<std::string> argumentsOf(int argc, char** argv);

// What --help prints: the options of the table and the exit statuses.
std::string helpText();

// The exit status when the command line is answered without the sound server: a mistake in it
// (options that do not go together among them), --help or --version. Nothing when the run goes
// on.
std::optional<int> answerWithoutSound(const CommandLine& command);

// The exit status when the command line is answered with the sound server: --list-devices, or
// an --output or --input that names no device the server offers. Nothing when the run goes on.
std::optional<int> answerWithSound(const CommandLine& command, SoundServer& sound);

// The devices named for this run.
DeviceRequest requestedDevices(const CommandLine& command);

// What --list-devices prints: the outputs, then the inputs, one per line with name and
// description, the defaults marked.
std::string deviceListing(const SoundDevices& devices);

} // namespace hc
