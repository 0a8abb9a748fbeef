// Writes the manual page headset-check(1) to standard output, from the same table of options
// that the program's --help is made from; with a catalogue named ("zh_CN"), in its language.
// Usage: make_manpage <version> <release date YYYY-MM-DD> [catalogue]
#include "app/command_options.h"
#include "runtime/language/translations.h"

#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

namespace {

// Text as roff reads it: backslashes escaped, and the dashes of option names written as minus
// signs, so that they can be searched for and copied; other hyphens stay hyphens.
std::string roff(std::string_view text) {
    // Escapes text for roff. A word starting with '-' is taken as an option name and all of its
    // dashes become "\-", while hyphens inside other words stay as they are; for example
    // "--output-device" becomes "\-\-output\-device", but "sound-server" is unchanged.
    std::string out;
    // A word starts at the beginning of the text and after a space, '(' or newline, so "(-v)" is
    // also caught.
    bool wordStart = true;
    bool inOption = false;
    for (const char c : text) {
        if (wordStart) {
            inOption = c == '-';
        }
        // "\e" is roff's printable backslash; left alone, a backslash would begin an escape
        // sequence.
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
        // The zero-width "\&" stops roff from reading a leading '.' or '\'' as a request. Only the
        // very start of the returned text is checked.
        out.insert(0, "\\&");
    }
    return out;
}

// Changes ASCII letters only; all other bytes are copied unchanged.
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
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: make_manpage <version> <release date> [catalogue]\n";
        return 2;
    }
    const std::string version = argv[1];
    const std::string date = argv[2];
    // With no catalogue argument the language is empty.
    const hc::Translations translations(hc::LocaleSettings{.language = argc == 4 ? argv[3] : ""});
    // The loaded catalogue must match the one asked for; otherwise the tool exits with 1 rather
    // than write a page in some other language.
    if (argc == 4 && translations.catalogue() != argv[3]) {
        std::cerr << "make_manpage: the program has no catalogue " << argv[3] << "\n";
        return 1;
    }
    const std::string name(hc::kProgramName);
    std::ostringstream page;
    // The .TH fields are the title in upper case, section 1, the date, the source ("name version")
    // and the manual's heading.
    page << ".TH " << upper(name) << " 1 \"" << date << "\" \"" << roff(name) << " " << version
         << "\" \"" << HC_TR("ManualPage", "User Commands") << "\"\n"
         << ".SH " << HC_TR("ManualPage", "NAME") << "\n"
         << roff(name) << " \\- " << roff(HC_TR("ManualPage", "check headphones and a microphone"))
         << "\n"
         << ".SH " << HC_TR("ManualPage", "SYNOPSIS") << "\n"
         << ".B " << roff(name) << "\n"
         << "[\\fI" << roff(HC_TR("ManualPage", "options")) << "\\fR]\n"
         << ".SH " << HC_TR("ManualPage", "DESCRIPTION") << "\n"
         << roff(hc::translated(hc::kProgramSummary)) << "\n"
         << ".SH " << HC_TR("ManualPage", "OPTIONS") << "\n";
    // Each option becomes a .TP entry: first a tag line such as "\fB\-h\fR, \fB\-\-help\fR"
    // followed by an italic value name, then its translated help as the body.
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
        page << names << "\n" << roff(hc::translated(option.help)) << "\n";
    }
    page << ".SH " << HC_TR("ManualPage", "FILES") << "\n"
         << ".TP\n"
         << "\\fI$XDG_CONFIG_HOME/" << roff(name) << "/" << roff(hc::kSettingsFile) << "\\fR\n"
         << hc::withArgs(roff(HC_TR("ManualPage",
                                    "The output and the input chosen in the window, remembered "
                                    "for the next run. Without XDG_CONFIG_HOME the folder is %1.")),
                         {"\\fI~/.config\\fR"})
         << "\n"
         << ".SH " << HC_TR("ManualPage", "EXIT STATUS") << "\n";
    for (const hc::ExitStatus& status : hc::kExitStatuses) {
        page << ".TP\n" << status.code << "\n" << roff(hc::translated(status.meaning)) << "\n";
    }
    page << ".SH " << HC_TR("ManualPage", "ENVIRONMENT") << "\n"
         << ".TP\n"
         << "\\fBQT_LOGGING_RULES\\fR\n"
         << hc::withArgs(roff(HC_TR("ManualPage",
                                    "With %1, every failed sound-server operation (category "
                                    "hc.sound) and settings operation (hc.settings) is printed on "
                                    "standard error, naming the operation, the device and the "
                                    "server's own error text.")),
                         {"\\fBhc.*=true\\fR"})
         << "\n";
    // The page is assembled in memory first and then written in one go; the exit status is 1 if
    // standard output failed.
    std::cout << page.str();
    return std::cout.good() ? 0 : 1;
}
