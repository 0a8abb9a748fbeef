// `headset-check --check --speakers` end to end, the real program against the private server:
// a microphone that hears the speakers (both channels mixed), one that hears only the right
// channel (the left is dead), the rig's own microphone that hears none of it (room noise at
// −30 dBFS fed in), and a delay line between the speakers and the microphone whose delay the
// round trip must follow.
#include "tests/support/program_run.h"
#include "tests/support/pulse_fixture.h"
#include "tests/support/sound_rig.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <sys/wait.h>
#include <vector>

#if !defined(HC_PROGRAM_PATH) || !defined(HC_DELAY_LINE_PATH)
#error "the test target defines HC_PROGRAM_PATH and HC_DELAY_LINE_PATH"
#endif

namespace {

namespace rig = hc::testing;

using rig::ProgramRun;

// The program's speaker check with `arguments`; standard error is dropped, and no screen is
// reachable.
ProgramRun speakers(const std::string& arguments) {
    return rig::runCommand("env -u DISPLAY -u WAYLAND_DISPLAY " +
                           rig::shellQuoted(HC_PROGRAM_PATH) + " --check --speakers " + arguments +
                           " 2>/dev/null");
}

// The raw text of a field's value in a flat JSON object.
std::string field(const std::string& json, const std::string& name) {
    const std::string key = "\"" + name + "\":";
    const std::size_t at = json.find(key);
    if (at == std::string::npos) {
        return "(missing)";
    }
    const std::size_t start = at + key.size();
    return json.substr(start, json.find_first_of(",}", start) - start);
}

double number(const std::string& json, const std::string& name) {
    const std::string text = field(json, name);
    return text == "null" || text == "(missing)" ? NAN : std::stod(text);
}

// Loads one of the speaker rigs (tests/fixtures/speaker-loop) for as long as it lives.
class SpeakerLoop {
public:
    explicit SpeakerLoop(const std::string& what) { EXPECT_EQ(script(what), 0) << what; }
    ~SpeakerLoop() { script("off"); }
    SpeakerLoop(const SpeakerLoop&) = delete;
    SpeakerLoop& operator=(const SpeakerLoop&) = delete;

    static int script(const std::string& what) {
        const std::string command =
            rig::shellQuoted(std::string(HC_TEST_FIXTURES_DIR) + "/speaker-loop") + " " +
            rig::shellQuoted(rig::pulseDir()) + " " + what + " >/dev/null";
        return std::system(command.c_str());
    }
};

struct Row {
    const char* name;
    const char* rig;
    bool leftHeard;
    bool rightHeard;
    int status;
};

class SpeakerRigs : public testing::TestWithParam<Row> {};

constexpr double kStarvedBurstDb = 8.0;

// A burst of −16 dBFS on one channel arrives whole over the right channel alone; mixed to mono
// with the other (silent) channel, PulseAudio's remap takes half of each channel (−22 dBFS) and
// PipeWire's about 0.67 (−19.5 dBFS).
TEST_P(SpeakerRigs, HearsWhatTheMicrophoneHears) {
    const Row& row = GetParam();
    const SpeakerLoop loop(row.rig);
    const ProgramRun run = speakers("--input loopmic --json");
    EXPECT_EQ(run.status, row.status) << run.out;
    EXPECT_EQ(field(run.out, "left_heard"), row.leftHeard ? "true" : "false") << run.out;
    EXPECT_EQ(field(run.out, "right_heard"), row.rightHeard ? "true" : "false") << run.out;
    EXPECT_EQ(field(run.out, "input"), "\"loopmic\"");
    EXPECT_EQ(field(run.out, "output"), "\"speakers\"");
    const double expectedLevel = row.leftHeard ? -20.75 : -16.0;
    const double allowed = row.leftHeard ? 2.25 : 1.0;
    for (const char* side : {"left", "right"}) {
        const bool heard = std::string(side) == "left" ? row.leftHeard : row.rightHeard;
        const double level = number(run.out, std::string(side) + "_level_db");
        if (heard) {
            // A machine busy enough to let the burst's playback run dry for a moment loses a
            // stretch of it, and the level heard drops by as much: the lower bound leaves room
            // for that, the upper one does not (the level's arithmetic is the analysis' tables').
            EXPECT_GE(level, expectedLevel - kStarvedBurstDb) << side << ": " << run.out;
            EXPECT_LE(level, expectedLevel + allowed) << side << ": " << run.out;
        } else {
            EXPECT_TRUE(std::isnan(level)) << side << ": " << run.out;
        }
    }
    // The loop adds nothing but the servers' own buffers.
    const double roundTrip = number(run.out, "round_trip_ms");
    EXPECT_GT(roundTrip, -10.0) << run.out;
    EXPECT_LT(roundTrip, 60.0) << run.out;
    EXPECT_GT(number(run.out, "confidence"), 0.5) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Loops, SpeakerRigs,
                         testing::Values(Row{"both", "both", true, true, 0},
                                         Row{"left_dead", "right", false, true, 1}),
                         [](const testing::TestParamInfo<Row>& row) {
                             return std::string(row.param.name);
                         });

// The rig's own microphone hears only what the test feeds it: room noise at −30 dBFS. Nothing is
// heard, no delay is given, and the words say so.
TEST(SpeakerNoise, RoomNoiseIsNotHeard) {
    std::mt19937 random(3);
    std::normal_distribution<double> gauss(0.0, 32768.0 * std::pow(10.0, -30.0 / 20.0));
    std::vector<std::int16_t> noise(static_cast<std::size_t>(rig::kMicRateHz) * 2);
    for (std::int16_t& v : noise) {
        v = static_cast<std::int16_t>(std::lround(gauss(random)));
    }
    const rig::MicFeed feed(noise, true);
    const ProgramRun run = speakers("--input mic");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("左声道: 没有听到; 右声道: 没有听到; 延迟 无法测量"), std::string::npos)
        << run.out;
}

// The round trip grows by the delay put in, to a millisecond or two. The line's own latency stays
// as it started through stalls of the line, but on PipeWire a stall of the whole graph can move
// it by one graph cycle (about 5 ms) for good. So the line is measured at 0 ms on both sides of
// the 200 ms run, and an attempt where those two disagree is the rig's, tried again.
TEST(SpeakerDelay, RoundTripFollowsAnInsertedDelay) {
    const SpeakerLoop loop(std::string("delay ") + rig::shellQuoted(HC_DELAY_LINE_PATH));
    std::string record;
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::array<double, 3> trips{};
        const std::array<int, 3> delays{0, 200, 0};
        for (std::size_t i = 0; i < delays.size(); ++i) {
            ASSERT_EQ(SpeakerLoop::script("set " + std::to_string(delays[i])), 0);
            const ProgramRun run = speakers("--input loopmic --json");
            ASSERT_EQ(run.status, 0) << run.out;
            trips[i] = number(run.out, "round_trip_ms");
            record += run.out;
        }
        if (std::abs(trips[2] - trips[0]) > 3.0) {
            continue;
        }
        EXPECT_NEAR(trips[1] - (trips[0] + trips[2]) / 2.0, 200.0, 3.0) << record;
        return;
    }
    FAIL() << "the delay line's own latency moved in every attempt:\n" << record;
}

TEST(SpeakerMistakes, UsageAndMissingDevices) {
    EXPECT_EQ(speakers("--input nosuchmic").status, 2);
    EXPECT_EQ(speakers("--output nosuchout").status, 2);
    // A monitor is not a microphone.
    EXPECT_EQ(speakers("--input speakers.monitor").status, 2);
    EXPECT_EQ(speakers("--seconds 2").status, 2);
}

} // namespace
