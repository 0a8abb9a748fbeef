#pragma once
// The microphone check without a window: `--check [--seconds N] [--input NAME] [--json]` listens
// to the microphone, prints its level and a verdict, and exits. Needs no screen and plays
// nothing.
#include "runtime/files/command_line.h"

#include <string>

namespace hc {

inline constexpr int kCheckExitOk = 0;       // the verdict is "ok"
inline constexpr int kCheckExitNotOk = 1;    // any other verdict
inline constexpr int kCheckExitUnusable = 2; // a usage error, or no microphone to listen to

inline constexpr double kDefaultCheckSeconds = 3.0;
inline constexpr double kMaxCheckSeconds = 3600.0;

// Runs the check that `line` (read from argv, and holding --check) asks for and returns the exit
// status.
int runCheck(int& argc, char** argv, const CommandLine& line);

} // namespace hc
