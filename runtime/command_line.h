#pragma once
// The program's command line, read with Qt's parser before any application object exists, so
// that a run without a window never needs a screen. Options are declared in one table; the
// window's run takes the toolkit's own options (-platform and the like) as it always has.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hc {

struct OptionSpec {
    std::string_view name;      // long name, without the dashes
    std::string_view valueName; // empty for a switch
    std::string_view description;
};

// The options of the microphone check.
inline constexpr OptionSpec kCheckOptions[] = {
    {"check", "", "Listen to the microphone, print its level and a verdict, and exit."},
    {"seconds", "N", "With --check: listen for N seconds (default 3)."},
    {"input", "NAME", "The microphone (a recording source) by name; default: the system's."},
    {"json", "", "With --check: print one JSON object."},
};

struct ParsedCommandLine {
    // Options given, by name, with their values ("" for a switch); the last value wins.
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<std::string> positional;
    std::string error; // empty when the line is well formed

    bool has(std::string_view name) const;
    std::optional<std::string> value(std::string_view name) const;
};

// Reads argv against `options`. An option not in the table, or one missing its value, is an
// error, with its message.
ParsedCommandLine parseCommandLine(int argc, char** argv, std::span<const OptionSpec> options);

// Whether argv holds `--name` before any "--" that ends the options. Reads nothing else, so the
// window's run keeps every argument as it was.
bool commandLineMentions(int argc, char** argv, std::string_view name);

} // namespace hc
