#pragma once
// What the command line and the check say about devices named on the command line and about a
// sound server that is not there: one line each on standard error, in the program's name.
#include "runtime/files/command_line.h"
#include "runtime/sound/sound_devices.h"
#include "runtime/sound/sound_server.h"

#include <string>

namespace hc {

// "headset-check: <what>" on standard error, flushed.
void printMistake(const std::string& what);

// Whether --output names an output and --input a microphone of `offered` (each when given).
// Every one that does not is told in one line that says what the name is instead (an output, a
// microphone, the monitor of an output, nothing the server has), so one run reports every wrong
// name.
bool namedDevicesOffered(const CommandLine& command, const SoundDevices& offered);

// Why the sound server gave no answer, for the user: none reachable, or too slow.
std::string noServerText(ServerReply reply);

} // namespace hc
