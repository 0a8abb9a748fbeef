// `headset-check --check` end to end on the private server, with the rig's devices spoilt by
// pactl as a user's are: the reports name the devices' mute and volume and the causes, in order;
// `--fix` puts them right, says what it changed, listens again and passes on the tone.
#include "tests/support/program_run.h"
#include "tests/support/pulse_fixture.h"
#include "tests/support/sound_rig.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

namespace rig = hc::testing;

using rig::ProgramRun;

// The program without a screen, its standard output and exit status; `locale` is more
// assignments for env.
ProgramRun program(const std::string& arguments, const std::string& locale = {}) {
    return rig::runCommand("env -u DISPLAY -u WAYLAND_DISPLAY " + locale + " " +
                           rig::shellQuoted(HC_PROGRAM_PATH) + " " + arguments + " 2>/dev/null");
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class CausesCheck : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig::pactl("info").has_value()) << "the fixture's server must be running";
        // A tone at about −10 dBFS: "ok" whenever the microphone lets it through.
        tone_ = std::make_unique<rig::MicFeed>(
            rig::sine(440.0, 10000.0, rig::kMicRateHz, rig::kMicRateHz), true);
    }
    void TearDown() override {
        tone_.reset();
        rig::pactl("set-source-mute mic 0");
        rig::pactl("set-source-volume mic 100%");
        rig::pactl("set-sink-mute speakers 0");
        rig::pactl("set-sink-volume speakers 100%");
    }

    std::unique_ptr<rig::MicFeed> tone_;
};

TEST_F(CausesCheck, ReportsNameTheCauses) {
    struct Row {
        const char* what;
        std::vector<std::string> spoil;
        std::string fields; // what the JSON holds, in its order
        int status;
    };
    const Row rows[] = {
        // A healthy rig hears the tone and names no cause.
        {"healthy",
         {},
         R"("verdict":"ok","input_muted":false,"input_volume_percent":100,"output":"speakers",)"
         R"("output_muted":false,"output_volume_percent":100,"causes":[])",
         0},
        // A muted microphone at 3 % hears nothing: both causes, the mute first.
        {"muted mic at 3 %",
         {"set-source-mute mic 1", "set-source-volume mic 3%"},
         R"("verdict":"silent","input_muted":true,"input_volume_percent":3,)"
         R"("output":"speakers","output_muted":false,"output_volume_percent":100,)"
         R"("causes":["input-muted","input-volume-low"])",
         1},
        // Muted speakers at 0 % are causes whatever the microphone hears.
        {"muted speakers at 0 %",
         {"set-sink-mute speakers 1", "set-sink-volume speakers 0%"},
         R"("verdict":"ok","input_muted":false,"input_volume_percent":100,"output":"speakers",)"
         R"("output_muted":true,"output_volume_percent":0,"causes":["output-muted",)"
         R"("output-volume-low"])",
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        for (const std::string& command : row.spoil) {
            ASSERT_TRUE(rig::pactl(command).has_value()) << command;
        }
        const ProgramRun run = program("--check --seconds 1 --json");
        EXPECT_EQ(run.status, row.status) << run.out;
        EXPECT_TRUE(has(run.out, row.fields)) << run.out;
    }
}

TEST_F(CausesCheck, FixPutsTheDevicesRight) {
    for (const char* command : {"set-source-mute mic 1", "set-source-volume mic 3%",
                                "set-sink-mute speakers 1", "set-sink-volume speakers 0%"}) {
        ASSERT_TRUE(rig::pactl(command).has_value()) << command;
    }
    const ProgramRun run = program("--check --fix --seconds 1");
    EXPECT_EQ(run.status, 0) << run.out;
    // Each change is told, in the causes' order, before the report of the second listen.
    for (const char* code :
         {"(input-muted)", "(input-volume-low)", "(output-muted)", "(output-volume-low)"}) {
        EXPECT_TRUE(has(run.out, std::string("已修复: ")) && has(run.out, code)) << run.out;
    }
    EXPECT_LT(run.out.find("(input-muted)"), run.out.find("结论: 正常 (ok)")) << run.out;
    EXPECT_EQ(rig::pactl("get-source-mute mic").value_or(""), "Mute: no\n");
    EXPECT_EQ(rig::pactl("get-sink-mute speakers").value_or(""), "Mute: no\n");
    EXPECT_TRUE(has(rig::pactl("get-source-volume mic").value_or(""), "/ 100% /"));
    EXPECT_TRUE(has(rig::pactl("get-sink-volume speakers").value_or(""), "/ 100% /"));
    // Nothing is left to put right: a second run changes nothing.
    const ProgramRun again = program("--check --fix --seconds 1");
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_FALSE(has(again.out, "已修复")) << again.out;
}

TEST_F(CausesCheck, FixIsToldInTheUsersLanguage) {
    struct Row {
        const char* locale;
        const char* fixed; // the line that tells the change
        const char* verdict;
    };
    const Row rows[] = {
        {"LANGUAGE= LC_ALL=C.UTF-8", "已修复: 麦克风已静音 (input-muted): 取消静音\n",
         "结论: 正常 (ok)"},
        {"LANGUAGE= LC_ALL= LANG=zh_CN.UTF-8", "已修复: 麦克风已静音 (input-muted): 取消静音\n",
         "结论: 正常 (ok)"},
        {"LANGUAGE= LC_ALL= LANG=en_US.UTF-8", "Fixed: Microphone muted (input-muted): Unmute\n",
         "Verdict: Good (ok)"},
        {"LANGUAGE=de_DE LC_ALL= LANG=de_DE.UTF-8",
         "Fixed: Microphone muted (input-muted): Unmute\n", "Verdict: Good (ok)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.locale);
        ASSERT_TRUE(rig::pactl("set-source-mute mic 1").has_value());
        const ProgramRun run = program("--check --fix --seconds 1", row.locale);
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_TRUE(has(run.out, row.fixed)) << run.out;
        EXPECT_TRUE(has(run.out, row.verdict)) << run.out;
    }
}

} // namespace
