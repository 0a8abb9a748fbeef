// `headset-check --list-devices --json` end to end on the private server, with the rig's devices
// set by pactl as a user's are: the array holds the devices of the text listing in its order,
// each with its kind, default, mute, volume and jack, and the fields it shares with pactl's own
// JSON listing carry pactl's names and values. The output is read by a JSON parser (python3), so
// a listing that is not JSON fails however its fields look.
#include "tests/support/program_run.h"
#include "tests/support/pulse_fixture.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/sound_rig.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace rig = hc::testing;

using rig::ProgramRun;

// Reads the listing (argv[1]) and pactl's sinks and sources (argv[2], argv[3]); prints for each
// device a line of its fields' names, then a line of their values, each as JSON, separated by
// tabs, and a line "mismatch ..." for every field it shares with pactl's listing of the same
// device whose value differs there.
constexpr const char* kReader = R"(import json, sys
listing = json.load(open(sys.argv[1]))
theirs = {}
for kind, path in (("output", sys.argv[2]), ("input", sys.argv[3])):
    for device in json.load(open(path)):
        theirs[(kind, device["name"])] = device
assert isinstance(listing, list), "not an array"
for device in listing:
    print("\t".join(device.keys()))
    print("\t".join(json.dumps(value, ensure_ascii=False) for value in device.values()))
    pactl = theirs.get((device["kind"], device["name"]))
    if pactl is None:
        print("mismatch: pactl has no " + device["kind"] + " " + device["name"])
        continue
    for key in ("name", "description", "mute"):
        if device[key] != pactl[key]:
            print("mismatch: " + device["name"] + " " + key)
)";

// One device as the reader printed it: its fields' names and values (as JSON), in order.
struct Listed {
    std::vector<std::string> keys;
    std::vector<std::string> values;

    std::string operator[](const std::string& key) const {
        for (std::size_t i = 0; i < keys.size() && i < values.size(); ++i) {
            if (keys[i] == key) {
                return values[i];
            }
        }
        return "(missing)";
    }
};

std::vector<std::string> splitAtTabs(const std::string& line) {
    std::vector<std::string> parts;
    std::istringstream fields(line);
    std::string field;
    while (std::getline(fields, field, '\t')) {
        parts.push_back(field);
    }
    return parts;
}

void write(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file) << text;
}

// The program without a screen.
ProgramRun program(const std::string& arguments) {
    return rig::runCommand("env -u DISPLAY -u WAYLAND_DISPLAY " +
                           rig::shellQuoted(HC_PROGRAM_PATH) + " " + arguments + " 2>/dev/null");
}

// The names of the text listing, outputs first, in its order.
std::vector<std::string> textListingNames() {
    const ProgramRun run = program("--list-devices");
    EXPECT_EQ(run.status, 0) << run.out;
    std::vector<std::string> names;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() > 2 && line[0] != ' ' && line[0] != '*') {
            continue; // a heading
        }
        std::istringstream words(line.substr(2));
        std::string name;
        words >> name;
        if (name != "(none)") {
            names.push_back(name);
        }
    }
    return names;
}

class ListingJson : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig::pactl("info").has_value()) << "the fixture's server must be running";
    }
    void TearDown() override {
        rig::pactl("set-source-mute mic 0");
        rig::pactl("set-source-volume mic 100%");
        rig::pactl("set-sink-mute speakers 0");
        rig::pactl("set-sink-volume speakers 100%");
    }

    // The listing as the reader read it; every mismatch with pactl's listing fails the test.
    std::vector<Listed> readListing() {
        const hc::test::ScratchFolder scratch("hc-listing");
        const std::filesystem::path& dir = scratch.path();
        write(dir / "reader.py", kReader);
        const ProgramRun run =
            program("--list-devices --json >" + rig::shellQuoted((dir / "listing.json").string()));
        EXPECT_EQ(run.status, 0);
        const std::optional<std::string> sinks = rig::pactl("-f json list sinks");
        const std::optional<std::string> sources = rig::pactl("-f json list sources");
        EXPECT_TRUE(sinks && sources) << "pactl cannot list the devices as JSON";
        write(dir / "sinks.json", sinks.value_or("[]"));
        write(dir / "sources.json", sources.value_or("[]"));
        const auto path = [&dir](const char* file) {
            return rig::shellQuoted((dir / file).string());
        };
        const ProgramRun read =
            rig::runCommand("python3 " + path("reader.py") + " " + path("listing.json") + " " +
                            path("sinks.json") + " " + path("sources.json") + " 2>&1");
        EXPECT_EQ(read.status, 0) << read.out;
        std::vector<Listed> listed;
        std::istringstream text(read.out);
        std::string keys;
        std::string values;
        while (std::getline(text, keys)) {
            EXPECT_FALSE(keys.starts_with("mismatch")) << keys;
            if (!keys.starts_with("mismatch") && std::getline(text, values)) {
                listed.push_back({splitAtTabs(keys), splitAtTabs(values)});
            }
        }
        return listed;
    }
};

TEST_F(ListingJson, SaysWhatTheServerKnowsOfEachDevice) {
    for (const char* command : {"set-source-mute mic 1", "set-sink-volume speakers 3%"}) {
        ASSERT_TRUE(rig::pactl(command).has_value()) << command;
    }
    const std::vector<Listed> listed = readListing();
    // The same devices as the text listing, in its order (outputs first, monitors left out),
    // each with the same fields in the same order.
    std::vector<std::string> names;
    for (const Listed& device : listed) {
        names.push_back(device["name"]);
        EXPECT_EQ(device.keys,
                  (std::vector<std::string>{"name", "description", "kind", "default", "mute",
                                            "volume_percent", "port_available"}))
            << device["name"];
    }
    std::vector<std::string> textNames;
    for (const std::string& name : textListingNames()) {
        textNames.push_back("\"" + name + "\"");
    }
    EXPECT_EQ(names, textNames);
    EXPECT_FALSE(names.empty());

    struct Row {
        const char* name;
        const char* kind;
        const char* isDefault;
        const char* mute;
        const char* volume;
    };
    const Row rows[] = {
        // Turned down by pactl to 3 %: the listing says so, the default still marked.
        {"speakers", "\"output\"", "true", "false", "3"},
        {"micsink", "\"output\"", "false", "false", "100"},
        // Muted by pactl, its volume untouched.
        {"mic", "\"input\"", "true", "true", "100"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto device = std::find_if(listed.begin(), listed.end(), [&row](const Listed& d) {
            return d["name"] == "\"" + std::string(row.name) + "\"";
        });
        ASSERT_NE(device, listed.end());
        EXPECT_EQ((*device)["kind"], row.kind);
        EXPECT_EQ((*device)["default"], row.isDefault);
        EXPECT_EQ((*device)["mute"], row.mute);
        EXPECT_EQ((*device)["volume_percent"], row.volume);
        // The rig's virtual devices have no jack to detect.
        EXPECT_EQ((*device)["port_available"], "null");
    }
}

} // namespace
