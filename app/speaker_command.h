#pragma once
// The speaker check without a window: `--check --speakers [--output NAME] [--input NAME]
// [--json]` plays the known signal on the output, listens through the microphone, prints per
// channel heard or not with its level and the round trip, and exits.
#include "runtime/files/command_line.h"

namespace hc {

// Runs the check that `line` (holding --check and --speakers) asks for; returns 0 when both
// channels are heard, 1 when not (or the run failed), 2 for a usage error or no microphone, 3 for
// no sound server (the table in app/command_options.h).
int runSpeakerCheck(int& argc, char** argv, const CommandLine& line);

} // namespace hc
