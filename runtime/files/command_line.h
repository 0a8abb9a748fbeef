#pragma once
// Reading a program's command line against a table of options, in the toolkit's conventions
// (Qt's command-line parser): "--name value", "--name=value", "-n"; single-dash words are long
// options too, as Qt programs take them. The toolkit's own options ("-platform xcb",
// "-style fusion", ...) are accepted and left to the toolkit. Needs no screen and no application
// object, so it runs before anything else. Texts are given in the program's language
// (runtime/language), the parser's own from the toolkit's catalogue.
#include "runtime/language/text.h"

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hc {

struct CommandOption {
    std::string_view shortName; // one letter, or empty
    std::string_view longName;
    std::string_view valueName; // empty for an option that takes no value
    SourceText help;            // one sentence or a few, plain text
};

struct CommandLine {
    // Empty when the command line is good; else what is wrong with it, in one line.
    std::string error;
    // The options given, by long name; the value of an option given twice is the last one; an
    // option without a value maps to an empty string.
    std::map<std::string, std::string, std::less<>> given;

    bool has(std::string_view longName) const { return given.contains(longName); }
    std::string value(std::string_view longName) const {
        const auto it = given.find(longName);
        return it == given.end() ? std::string() : it->second;
    }
};

// `arguments` starts with the program's own name, as argv does.
CommandLine parseCommandLine(const std::vector<std::string>& arguments,
                             std::span<const CommandOption> options);

// `text` broken at spaces into lines of at most `width` terminal columns, `indent` included (a
// wide character takes two; a word longer than a line is broken between characters), each line
// starting with `indent`, joined by newlines.
std::string wrappedText(std::string_view text, std::size_t width, std::string_view indent);

// What --help prints: a usage line for `program`, the summary, and one entry per option.
std::string commandLineHelp(std::string_view program, const SourceText& summary,
                            std::span<const CommandOption> options);

} // namespace hc
