#pragma once
// The program's command-line options: one table that the parser, --help and the manual page are
// all made from. Plain data with no library behind it; the texts are marked for translation and
// translated where they are shown. A new option is a new row here and its handling in
// app/command_line.cpp.
#include "runtime/files/command_line.h"

#include <string_view>

namespace hc {

inline constexpr std::string_view kProgramName = "headset-check";

// What --help and the manual page say the program is.
inline constexpr SourceText kProgramSummary = HC_TR_NOOP(
    "CommandLine",
    "Checks headphones and a microphone in one window: a voice test of the left, the right and "
    "both channels, a live trace and spectrum of the microphone, and a two-second record and "
    "play back. A right click on the window chooses the output and the input to test; the "
    "choice is remembered.");

inline constexpr CommandOption kCommandOptions[] = {
    {"h", "help", "", HC_TR_NOOP("CommandLine", "Show the options and exit.")},
    {"v", "version", "",
     HC_TR_NOOP("CommandLine", "Show the program's name and version and exit.")},
    {"", "list-devices", "",
     HC_TR_NOOP(
         "CommandLine",
         "List the outputs and the inputs (microphones) by name and description, the system's "
         "defaults marked, and exit. Monitors of outputs are not inputs and are not listed. With "
         "--json: one JSON array of the same devices in the same order, an object each with "
         "name, description, kind (output or input), default, mute, volume_percent (the loudest "
         "channel) and port_available (whether the jack reports something plugged in; null "
         "where that is not known).")},
    {"", "output", "NAME",
     HC_TR_NOOP("CommandLine",
                "Test the output NAME (a name from --list-devices) for this run, instead of the "
                "one chosen "
                "in the window or the system's default. The choice is not remembered.")},
    {"", "input", "NAME",
     HC_TR_NOOP(
         "CommandLine",
         "Test the input NAME (a microphone from --list-devices) for this run, instead of the one "
         "chosen in the window or the system's default. The choice is not remembered.")},
    {"", "check", "",
     HC_TR_NOOP(
         "CommandLine",
         "Listen to the microphone without a window and play nothing; print its name, peak "
         "and RMS level in dBFS, the noise floor, the share of clipped samples and a verdict "
         "(silent, quiet, ok, clipping, no-microphone), and exit with a status below. The "
         "microphone is the system's default, or the one --input names; an --output named "
         "beside it must exist too.")},
    {"", "speakers", "",
     HC_TR_NOOP(
         "CommandLine",
         "With --check: check the speakers through the microphone instead. A noise burst plays on "
         "the left channel alone, then on the right alone (about 3 seconds in all); the microphone "
         "listens meanwhile. Prints for each channel whether it was heard and its level in dBFS, "
         "and the round trip in milliseconds (from the sound leaving the output to the microphone "
         "capturing it, as the sound server times both), or that it could not be measured. Exits 0 "
         "when both channels are heard, 1 otherwise, or another status below. Works where the "
         "microphone can hear the output: speakers, or a headset's earcup held to its microphone. "
         "--output and --input choose the devices; --json prints left_heard, right_heard, "
         "left_level_db, right_level_db, round_trip_ms (null when not measured) and confidence.")},
    {"", "seconds", "N",
     HC_TR_NOOP("CommandLine",
                "With --check: listen for N seconds, a plain decimal number from 0.5 to 3600 with "
                "at most three decimals (default 3).")},
    {"", "json", "",
     HC_TR_NOOP("CommandLine", "With --check: print one JSON object instead of lines of text. "
                               "With --list-devices: print one JSON array.")},
    {"", "fix", "",
     HC_TR_NOOP("CommandLine",
                "With --check: put right what the devices' own state explains (unmute, volume to "
                "100 %, a card profile with a microphone, a microphone as the default input), "
                "print each change, listen again and exit by the new verdict. A change the server "
                "refuses is reported, and nothing after it is changed.")},
};

// The file in the desktop's configuration folder where the device choice is remembered.
inline constexpr std::string_view kSettingsFile = "headset-check.conf";

// How long --check listens, in seconds: below the least there are too few 32 ms chunks for a
// noise floor (the quietest tenth of them) or a verdict worth the name.
inline constexpr double kDefaultCheckSeconds = 3.0;
inline constexpr double kMinCheckSeconds = 0.5;
inline constexpr double kMaxCheckSeconds = 3600.0;

// Exit statuses of a run that ends without a window: one table, which the program, --help and
// the manual page all use.
inline constexpr int kExitOk = 0;
inline constexpr int kExitNotOk = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoServer = 3;

struct ExitStatus {
    int code = 0;
    SourceText meaning;
};

inline constexpr ExitStatus kExitStatuses[] = {
    {kExitOk, HC_TR_NOOP("CommandLine", "The window was closed, an answer was printed, or --check "
                                        "found the microphone ok.")},
    {kExitNotOk,
     HC_TR_NOOP("CommandLine", "--check heard the microphone, and it is silent, quiet or clipping; "
                               "or --check --speakers did not hear both channels.")},
    {kExitUsage,
     HC_TR_NOOP("CommandLine",
                "A mistake on the command line (an unknown option, a missing or wrong value, "
                "options that do not go together, a device the sound server does not offer), or "
                "no microphone for --check to listen to. No window is opened.")},
    {kExitNoServer,
     HC_TR_NOOP("CommandLine",
                "No sound server is reachable, or it did not answer in time, where one was needed "
                "(--list-devices, --check, a device named on the command line).")},
};

} // namespace hc
