// The recording's grid mended from the server's timing snapshots: frames lost in a stall put back
// as silence where they went missing, frames gained taken out, and late answers left alone.
#include "runtime/sound/speaker_probe.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace hc;

namespace {

constexpr std::uint32_t kRate = 16000;
constexpr double kBaseUs = 5e6;
constexpr std::size_t kShots = 60; // a snapshot every 10 ms, 160 frames apart
constexpr std::size_t kShotFrames = 160;

struct Step {
    std::size_t fromShot;
    double us; // later (lost frames) or earlier (gained frames)
};

struct Row {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::pair<std::size_t, double>> late; // snapshots answered late by that much
    std::vector<std::pair<std::size_t, std::ptrdiff_t>> expected; // (frame, frames put in)
};

// The recording as it came: a ramp, so that every sample tells where it was.
std::vector<std::int16_t> ramp(std::size_t frames) {
    std::vector<std::int16_t> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        samples[i] = static_cast<std::int16_t>(1 + i % 30000);
    }
    return samples;
}

class Mend : public testing::TestWithParam<Row> {};

TEST_P(Mend, PutsTheGridBack) {
    const Row& row = GetParam();
    std::vector<StreamTiming> timings;
    for (std::size_t i = 0; i < kShots; ++i) {
        // Answers vary by a fraction of a millisecond, as on an idle machine.
        double origin = kBaseUs + static_cast<double>((i * 37) % 5) * 100.0;
        for (const Step& step : row.steps) {
            origin += i >= step.fromShot ? step.us : 0.0;
        }
        for (const auto& [shot, us] : row.late) {
            origin += i == shot ? us : 0.0;
        }
        timings.push_back({(i + 1) * kShotFrames, origin});
    }
    const std::vector<std::int16_t> came = ramp(kShots * kShotFrames);
    std::vector<std::int16_t> mended = came;
    const double origin = mendRecording(mended, timings, kRate);
    EXPECT_NEAR(origin, kBaseUs, 300.0);

    // Walk the recording as it came beside the mended one, step by step. The answers' spread
    // leaves a step's size uncertain by a few frames (a few tenths of a millisecond).
    constexpr std::ptrdiff_t kFrames = 5;
    std::ptrdiff_t offset = 0; // where a frame as it came sits in the mended recording
    std::size_t from = 0;
    const auto at = [&](std::size_t frame) {
        return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(frame) + offset);
    };
    for (const auto& [frame, frames] : row.expected) {
        for (; from < frame; ++from) {
            ASSERT_EQ(mended[at(from)], came[from]) << row.name << " at " << from;
        }
        if (frames > 0) {
            std::ptrdiff_t silence = 0;
            while (mended[at(from) + static_cast<std::size_t>(silence)] == 0) {
                ++silence;
            }
            EXPECT_NEAR(silence, frames, kFrames) << row.name << ": silence put in at " << frame;
            offset += silence;
        } else {
            const std::ptrdiff_t skipped = mended[at(from)] - came[from];
            EXPECT_NEAR(skipped, -frames, kFrames) << row.name << ": frames taken out at " << frame;
            offset -= skipped;
            from += static_cast<std::size_t>(skipped);
        }
    }
    for (; from < came.size(); ++from) {
        ASSERT_EQ(mended[at(from)], came[from]) << row.name << " at " << from;
    }
    EXPECT_EQ(mended.size(), at(came.size())) << row.name;
}

// 5 ms at 16 kHz is 80 frames; a step found at snapshot n is put in after snapshot n-1's frame.
INSTANTIATE_TEST_SUITE_P(
    Steps, Mend,
    testing::Values(
        Row{"nothing_lost", {}, {}, {}},
        Row{"late_answers_alone", {}, {{10, 8000.0}, {30, 20000.0}, {31, 4000.0}}, {}},
        Row{"one_loss", {{20, 5000.0}}, {}, {{20 * kShotFrames, 80}}},
        Row{"loss_with_a_late_answer_in_it",
            {{20, 5000.0}},
            {{22, 6000.0}},
            {{20 * kShotFrames, 80}}},
        Row{"two_losses",
            {{12, 5000.0}, {40, 21250.0}},
            {},
            {{12 * kShotFrames, 80}, {40 * kShotFrames, 340}}},
        Row{"a_gain", {{25, -10000.0}}, {}, {{25 * kShotFrames, -160}}},
        // Late answers in a row that do not agree with each other are no step.
        Row{"scattered_late_answers",
            {},
            {{30, 4000.0}, {31, 9000.0}, {32, 15000.0}, {33, 5000.0}, {34, 12000.0}, {35, 7000.0}},
            {}}),
    [](const testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

TEST(Mend, NoSnapshotsLeaveTheRecordingAlone) {
    std::vector<std::int16_t> samples = ramp(100);
    EXPECT_EQ(mendRecording(samples, {}, kRate), 0.0);
    EXPECT_EQ(samples, ramp(100));
}

} // namespace
