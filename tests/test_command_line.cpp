// The real program's command line against the private sound server, run where no screen can be
// reached: a run that tried to open a window would end with the toolkit's own error instead of
// the answer checked here. --help and the manual page from one table, --version, mistakes and
// unknown devices (exit status 2, one line on standard error, nothing on standard output), the
// device listing (defaults marked, monitors left out) and no server to ask.
#include "app/check.h"
#include "app/command_options.h"
#include "tests/support/headset_devices.h"
#include "tests/support/scratch_folder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace hc::test {
namespace {

namespace rig = hc::testing;
using rig::HeadsetPlugged;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A display that does not exist, on the toolkit's X11 platform.
constexpr const char* kNoSuchDisplay = "env -u WAYLAND_DISPLAY DISPLAY=:9999 QT_QPA_PLATFORM=xcb";

// Runs the program with `arguments` and `environment` (NAME=value) added, with the screen that
// `screen` (an env command) gives it: by default a display that does not exist.
Outcome run(const std::vector<std::string>& arguments,
            const std::vector<std::string>& environment = {},
            const std::string& screen = kNoSuchDisplay) {
    const ScratchFolder scratch("hc-command-line");
    std::string command = screen;
    for (const std::string& entry : environment) {
        command += " " + rig::shellQuoted(entry);
    }
    command += " " + rig::shellQuoted(HC_PROGRAM_PATH);
    for (const std::string& argument : arguments) {
        command += " " + rig::shellQuoted(argument);
    }
    command += " >" + rig::shellQuoted((scratch.path() / "out").string()) + " 2>" +
               rig::shellQuoted((scratch.path() / "err").string()) + " </dev/null";
    const int raw = std::system(command.c_str());
    Outcome outcome;
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.out = readAll(scratch.path() / "out");
    outcome.err = readAll(scratch.path() / "err");
    return outcome;
}

std::string describe(const Outcome& outcome) {
    return "status " + std::to_string(outcome.status) + "\nstdout:\n" + outcome.out +
           "\nstderr:\n" + outcome.err;
}

TEST(CommandLine, HelpAndManualPageListEveryOptionOfTheTable) {
    const Outcome help = run({"--help"});
    ASSERT_EQ(help.status, 0) << describe(help);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Usage: headset-check [options]\n", 0), 0U) << help.out;
    EXPECT_EQ(run({"-h"}).out, help.out);

    const std::string page = readAll(HC_MANUAL_PAGE);
    ASSERT_FALSE(page.empty()) << "no manual page at " << HC_MANUAL_PAGE;
    for (const CommandOption& option : kCommandOptions) {
        const std::string longName(option.longName);
        EXPECT_NE(help.out.find("--" + longName), std::string::npos) << longName;
        std::string roffName = "\\-\\-";
        for (const char c : longName) {
            roffName += c == '-' ? std::string("\\-") : std::string(1, c);
        }
        EXPECT_NE(page.find("\\fB" + roffName + "\\fR"), std::string::npos) << roffName;
        if (!option.shortName.empty()) {
            EXPECT_NE(help.out.find("-" + std::string(option.shortName) + ", --" + longName),
                      std::string::npos)
                << longName;
        }
    }
    // Every exit status of the table, in both.
    for (const ExitStatus& status : kExitStatuses) {
        const std::string code = std::to_string(status.code);
        const std::string firstWords(status.meaning.view().substr(0, 20));
        std::string line = "\n  ";
        line += code;
        line += "  ";
        line += firstWords;
        EXPECT_NE(help.out.find(line), std::string::npos) << code;
        EXPECT_NE(page.find(".TP\n" + code + "\n"), std::string::npos) << code;
    }
    // man renders it without a complaint.
    const std::string check = "man --warnings -E UTF-8 -l " + rig::shellQuoted(HC_MANUAL_PAGE) +
                              " 2>&1 >/dev/null | grep . ; test $? -eq 1";
    EXPECT_EQ(std::system(check.c_str()), 0) << "man warns about the page";
}

TEST(CommandLine, VersionNamesTheProgramAndItsVersion) {
    for (const char* option : {"--version", "-v"}) {
        const Outcome version = run({option});
        EXPECT_EQ(version.status, 0) << describe(version);
        EXPECT_EQ(version.out, std::string("headset-check ") + HC_PROJECT_VERSION + "\n");
        EXPECT_EQ(version.err, "");
    }
}

TEST(CommandLine, TheToolkitsOwnOptionsAreLeftToIt) {
    const Outcome outcome = run({"-style", "fusion", "-platform", "xcb", "--version"});
    EXPECT_EQ(outcome.status, 0) << describe(outcome);
}

// Where no screen can be opened, the window is refused in one line that says what is missing and
// what works without a window, with exit status 1 and no abort; the options that need no window
// answer there as anywhere.
struct NoScreen {
    std::string screen;               // an env command
    std::vector<std::string> toolkit; // the toolkit's own options
    std::string missing;              // what the line says is missing
};

TEST(CommandLine, WithoutAScreenTheWindowIsRefusedInOneLine) {
    const NoScreen screens[] = {
        {"env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=",
         {},
         "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)"},
        {"env -u WAYLAND_DISPLAY DISPLAY=:9999 QT_QPA_PLATFORM=",
         {},
         "cannot open the display DISPLAY=:9999"},
        {"env -u DISPLAY WAYLAND_DISPLAY=hc-no-such-display QT_QPA_PLATFORM=wayland",
         {},
         "cannot open the display WAYLAND_DISPLAY=hc-no-such-display"},
        // The platform chosen on the command line rather than in the environment.
        {"env -u WAYLAND_DISPLAY DISPLAY=:9999 QT_QPA_PLATFORM=",
         {"-platform", "xcb"},
         "cannot open the display DISPLAY=:9999"},
    };
    for (const NoScreen& screen : screens) {
        SCOPED_TRACE(screen.screen);
        const Outcome window = run(screen.toolkit, {}, screen.screen);
        EXPECT_EQ(window.status, 1) << describe(window);
        EXPECT_EQ(window.out, "");
        EXPECT_EQ(window.err, "headset-check: " + screen.missing +
                                  "; --check and --list-devices work without a window\n");

        for (const char* option : {"--version", "--help", "--list-devices"}) {
            const Outcome answer = run({option}, {}, screen.screen);
            EXPECT_EQ(answer.status, 0) << option << ": " << describe(answer);
            EXPECT_NE(answer.out, "") << option;
            EXPECT_EQ(answer.err, "") << option;
        }
        // The check's exit status is its verdict on the rig's quiet microphone: 0 or 1, printed.
        const Outcome check = run({"--check", "--seconds", "1"}, {}, screen.screen);
        EXPECT_TRUE(check.status == 0 || check.status == 1) << describe(check);
        EXPECT_NE(check.out, "") << describe(check);
        EXPECT_EQ(check.err.find("display"), std::string::npos) << check.err;
    }
}

struct Mistake {
    std::vector<std::string> arguments;
    std::string message; // part of the one line on standard error
};

TEST(CommandLine, MistakesAreToldOnStandardErrorWithoutAWindow) {
    const Mistake mistakes[] = {
        {{"--bogus"}, "Unknown option 'bogus'"},
        {{"-x"}, "Unknown option 'x'"},
        {{"--output"}, "Missing value after '--output'"},
        {{"stray"}, "Unexpected argument 'stray'"},
        {{"--output", "nowhere"}, "no output named 'nowhere'"},
        {{"--output=nowhere"}, "no output named 'nowhere'"},
        {{"--output", ""}, "no output named ''"},
        // A name is told for what it is: a source is no output, a sink no input, and what the
        // speakers play is no microphone.
        {{"--output", "mic"}, "'mic' is a microphone, not an output"},
        {{"--input", "micsink"}, "'micsink' is an output, not a microphone"},
        {{"--input", "speakers"}, "'speakers' is an output, not a microphone"},
        {{"--input", "speakers.monitor"},
         "'speakers.monitor' is the monitor of an output (what it plays), not a microphone"},
        {{"--output", "speakers.monitor"},
         "'speakers.monitor' is the monitor of an output (what it plays), not an output"},
        // One good name does not hide a wrong one.
        {{"--output", "speakers", "--input", "nowhere"}, "no input named 'nowhere'"},
        // Options that do not go together.
        {{"--json"}, "--json goes with --check or --list-devices."},
        {{"--seconds", "2"}, "--seconds goes with --check."},
        {{"--list-devices", "--json", "--seconds", "1"}, "--seconds goes with --check."},
        {{"--check", "--list-devices"}, "--list-devices and --check do not go together."},
        {{"--list-devices", "--output", "speakers"},
         "--list-devices and --output do not go together."},
        {{"--list-devices", "--input", "mic"}, "--list-devices and --input do not go together."},
        // The check's listening time, and its devices by names the server does not offer as
        // what they are named for.
        {{"--check", "--seconds", "0"}, "--seconds wants a plain number of seconds from 0.5 to"},
        {{"--check", "--seconds", "2x"}, "--seconds wants a plain number of seconds from 0.5 to"},
        {{"--check", "--seconds", "0x2"}, "--seconds wants a plain number of seconds from 0.5 to"},
        {{"--check", "--input", "nowhere"}, "no input named 'nowhere'"},
        {{"--check", "--output", "nowhere"}, "no output named 'nowhere'"},
        {{"--check", "--input", "speakers"}, "'speakers' is an output, not a microphone"},
    };
    for (const Mistake& mistake : mistakes) {
        const Outcome outcome = run(mistake.arguments);
        SCOPED_TRACE(mistake.message);
        EXPECT_EQ(outcome.status, kExitUsage) << describe(outcome);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err.rfind("headset-check: ", 0), 0U) << outcome.err;
        EXPECT_NE(outcome.err.find(mistake.message), std::string::npos) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    }
    // Both wrong names are told in one run.
    const Outcome both = run({"--output", "nowhere", "--input", "neither"});
    EXPECT_NE(both.err.find("no output named 'nowhere'"), std::string::npos) << both.err;
    EXPECT_NE(both.err.find("no input named 'neither'"), std::string::npos) << both.err;
}

// The listing's lines: "* name  description (default)" or "  name  description".
struct Listed {
    std::string name;
    bool isDefault = false;
};
struct Listing {
    std::vector<Listed> outputs;
    std::vector<Listed> inputs;
};

Listing parse(const std::string& text) {
    Listing listing;
    std::vector<Listed>* section = nullptr;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line == "Outputs:") {
            section = &listing.outputs;
        } else if (line == "Inputs:") {
            section = &listing.inputs;
        } else if (section != nullptr && line.size() > 2) {
            std::istringstream words(line.substr(2));
            Listed listed;
            words >> listed.name;
            listed.isDefault = line[0] == '*';
            EXPECT_EQ(listed.isDefault, line.ends_with(" (default)")) << line;
            section->push_back(listed);
        } else {
            ADD_FAILURE() << "unexpected line: " << line;
        }
    }
    return listing;
}

std::vector<std::string> namesOf(const std::vector<Listed>& list) {
    std::vector<std::string> names;
    names.reserve(list.size());
    for (const Listed& listed : list) {
        names.push_back(listed.name);
    }
    return names;
}

std::string defaultOf(const std::vector<Listed>& list) {
    std::string found;
    for (const Listed& listed : list) {
        if (listed.isDefault) {
            EXPECT_TRUE(found.empty()) << "two defaults: " << found << ", " << listed.name;
            found = listed.name;
        }
    }
    return found;
}

TEST(CommandLine, ListsOutputsAndMicrophonesWithTheDefaultsMarked) {
    const HeadsetPlugged headset;
    ASSERT_TRUE(headset.plugged());
    struct Defaults {
        std::string sink;
        std::string source;
        std::string markedOutput;
        std::string markedInput; // none when the default source is a monitor
    };
    const Defaults cases[] = {
        {"speakers", "mic", "speakers", "mic"},
        {HeadsetPlugged::kOutput, HeadsetPlugged::kMic, HeadsetPlugged::kOutput,
         HeadsetPlugged::kMic},
        {"speakers", "speakers.monitor", "speakers", ""},
    };
    for (const Defaults& defaults : cases) {
        SCOPED_TRACE(defaults.sink + " / " + defaults.source);
        ASSERT_TRUE(rig::pactl("set-default-sink " + defaults.sink));
        ASSERT_TRUE(rig::pactl("set-default-source " + defaults.source));
        const Outcome outcome = run({"--list-devices"});
        ASSERT_EQ(outcome.status, 0) << describe(outcome);
        EXPECT_EQ(outcome.err, "");
        const Listing listing = parse(outcome.out);
        // Every sink is an output; of the sources, only those that monitor no sink are inputs,
        // so the sinks' monitors are left out.
        EXPECT_EQ(namesOf(listing.outputs),
                  (std::vector<std::string>{"speakers", "micsink", HeadsetPlugged::kOutput,
                                            HeadsetPlugged::kMicSink}));
        EXPECT_EQ(namesOf(listing.inputs), (std::vector<std::string>{"mic", HeadsetPlugged::kMic}));
        EXPECT_EQ(defaultOf(listing.outputs), defaults.markedOutput);
        EXPECT_EQ(defaultOf(listing.inputs), defaults.markedInput);
        EXPECT_NE(outcome.out.find(HeadsetPlugged::kMicDescription), std::string::npos);
    }
    rig::pactl("set-default-sink speakers");
    rig::pactl("set-default-source mic");
}

// No server has a status of its own, apart from a quiet microphone (1) and a mistake (2).
TEST(CommandLine, WithoutASoundServerDevicesCannotBeFound) {
    EXPECT_NE(kExitNoServer, kExitNotOk);
    EXPECT_NE(kExitNoServer, kExitUsage);
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--list-devices"},
                                                      {"--list-devices", "--json"},
                                                      {"--output", "speakers"},
                                                      {"--input", "mic"},
                                                      {"--check", "--seconds", "1"}}) {
        const Outcome outcome = run(arguments, {"PULSE_SERVER=unix:/nonexistent/native"});
        EXPECT_EQ(outcome.status, kExitNoServer) << describe(outcome);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, "headset-check: no sound server is reachable.\n") << outcome.err;
    }
}

// A plain decimal within the stated range, and nothing else.
TEST(CommandLine, ListeningTimeIsAPlainDecimalWithinItsRange) {
    struct Row {
        const char* text = nullptr;
        std::optional<double> seconds;
    };
    const Row rows[] = {
        {"3", 3.0},
        {"0.5", 0.5}, // the least that can be judged
        {"3600", 3600.0},
        {"2.125", 2.125},
        {"007", 7.0},
        {"0.499", std::nullopt},   // too short to judge
        {"0.00001", std::nullopt}, // would listen for 0 ms
        {"3600.001", std::nullopt},
        {"0", std::nullopt},
        {"-1", std::nullopt},
        {"+2", std::nullopt},
        {"0x2", std::nullopt},
        {"1e0", std::nullopt},
        {"2.", std::nullopt},
        {".5", std::nullopt},
        {"1.2345", std::nullopt}, // finer than the milliseconds listened
        {"", std::nullopt},
        {" 2", std::nullopt},
        {"2 ", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(checkSeconds(row.text), row.seconds) << '"' << row.text << '"';
    }
}

} // namespace
} // namespace hc::test
