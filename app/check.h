#pragma once
// The microphone check without a window: `--check [--seconds N] [--input NAME] [--json]` listens
// to the microphone, prints its level and a verdict, and exits with a status of the table in
// app/command_options.h. Needs no screen and plays nothing.
#include "runtime/files/command_line.h"

#include <optional>
#include <string_view>

namespace hc {

// A listening time as --seconds takes it: a plain decimal ("2", "0.75"; no sign, exponent, hex
// or more than three decimals) from kMinCheckSeconds to kMaxCheckSeconds. Nothing otherwise.
std::optional<double> checkSeconds(std::string_view text);

// Runs the check that `line` (read from argv, and holding --check) asks for and returns the exit
// status.
int runCheck(int& argc, char** argv, const CommandLine& line);

} // namespace hc
