// Writes the manual page headset-check(1) to standard output, from the same table of options
// that the program's --help is made from.
// Usage: make_manpage <version> <release date YYYY-MM-DD>
#include "app/command_options.h"

#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

namespace {

// Text as roff reads it: backslashes escaped, and the dashes of option names written as minus
// signs, so that they can be searched for and copied; other hyphens stay hyphens.
std::string roff(std::string_view text) {
    std::string out;
    bool wordStart = true;
    bool inOption = false;
    for (const char c : text) {
        if (wordStart) {
            inOption = c == '-';
        }
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-' && inOption) {
            out += "\\-";
        } else {
            out += c;
        }
        wordStart = c == ' ' || c == '(' || c == '\n';
    }
    // A line may not start with a control character.
    if (!out.empty() && (out.front() == '.' || out.front() == '\'')) {
        out.insert(0, "\\&");
    }
    return out;
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_manpage <version> <release date>\n";
        return 2;
    }
    const std::string version = argv[1];
    const std::string date = argv[2];
    const std::string name(hc::kProgramName);
    std::ostringstream page;
    page << ".TH " << upper(name) << " 1 \"" << date << "\" \"" << roff(name) << " " << version
         << "\" \"User Commands\"\n"
         << ".SH NAME\n"
         << roff(name) << " \\- check headphones and a microphone\n"
         << ".SH SYNOPSIS\n"
         << ".B " << roff(name) << "\n"
         << "[\\fIoptions\\fR]\n"
         << ".SH DESCRIPTION\n"
         << roff(hc::kProgramSummary) << "\n"
         << ".SH OPTIONS\n";
    for (const hc::CommandOption& option : hc::kCommandOptions) {
        page << ".TP\n";
        std::string names;
        if (!option.shortName.empty()) {
            names += "\\fB" + roff("-" + std::string(option.shortName)) + "\\fR, ";
        }
        names += "\\fB" + roff("--" + std::string(option.longName)) + "\\fR";
        if (!option.valueName.empty()) {
            names += " \\fI" + roff(option.valueName) + "\\fR";
        }
        page << names << "\n" << roff(option.help) << "\n";
    }
    page << ".SH FILES\n"
         << ".TP\n"
         << "\\fI$XDG_CONFIG_HOME/" << roff(name) << "/" << roff(hc::kSettingsFile) << "\\fR\n"
         << "The output and the input chosen in the window, remembered for the next run. Without "
            "XDG_CONFIG_HOME the folder is \\fI~/.config\\fR.\n"
         << ".SH EXIT STATUS\n";
    for (const hc::ExitStatus& status : hc::kExitStatuses) {
        page << ".TP\n" << status.code << "\n" << roff(status.meaning) << "\n";
    }
    page << ".SH ENVIRONMENT\n"
         << ".TP\n"
         << "\\fBQT_LOGGING_RULES\\fR\n"
         << "With \\fBhc.*=true\\fR, every failed sound-server operation (category hc.sound) "
            "and settings operation (hc.settings) is printed on standard error, naming the "
            "operation, the device and the server's own error text.\n";
    std::cout << page.str();
    return std::cout.good() ? 0 : 1;
}
