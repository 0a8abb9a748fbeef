// The record-and-playback test without a sound server (the address leads nowhere), and the format
// choice, which needs none: in-process on the offscreen platform.
#include "recording/record_playback.h"
#include "tests/test_record_support.h"

#include <gtest/gtest.h>

namespace hc::test {
namespace {

TEST(RecordWithoutServer, TellsTheUserRecordingCannotStartAndComesBackToIdle) {
    TempFolder folder;
    ProgramUnderTest p;
    p.boxes.texts.clear(); // the live monitor's own "no recording channel" box at start-up

    SampledRecordClick click(p);
    p.runEvents(300);

    ASSERT_EQ(p.boxes.texts.size(), 1u);
    EXPECT_NE(p.boxes.texts[0].find("录音"), std::string::npos) << p.boxes.texts[0];
    EXPECT_EQ(p.boxes.titles[0], "信息");
    // While the box was open neither test could be started again.
    ASSERT_FALSE(click.sampler.states.empty());
    EXPECT_TRUE(click.sampler.states.front().recordDisabled);
    EXPECT_TRUE(click.sampler.states.front().playDisabled);
    EXPECT_EQ(click.whenDone, kIdleWindow);
    EXPECT_EQ(p.statusText(), "已经录制时间(秒):0");
    // Nothing was saved: there was no recording to save.
    EXPECT_FALSE(std::filesystem::exists(folder.recording()));
}

struct ChoiceRow {
    const char* name;
    int channelItem, rateItem, bitsItem; // -1: nothing selected in that box
    std::int32_t channels, rateHz, bits; // the recorder's format afterwards
};

class FormatChoiceRules : public ::testing::TestWithParam<ChoiceRow> {};

// Whichever box raised it, the handler reads all three.
TEST_P(FormatChoiceRules, AllThreeBoxesOrNothing) {
    const ChoiceRow& row = GetParam();
    ProgramUnderTest p;
    p.form.writeProperty("组合框1", property::kCurrentSelection, std::int32_t{row.channelItem});
    p.form.writeProperty("组合框2", property::kCurrentSelection, std::int32_t{row.rateItem});
    p.form.writeProperty("组合框3", property::kCurrentSelection, std::int32_t{row.bitsItem});
    applyFormatChoice(p.program);

    std::int32_t channels = 0;
    std::int32_t rate = 0;
    std::int32_t bits = 0;
    p.recorder.getFormat(&channels, &rate, &bits);
    EXPECT_EQ(channels, row.channels);
    EXPECT_EQ(rate, row.rateHz);
    EXPECT_EQ(bits, row.bits);
}

INSTANTIATE_TEST_SUITE_P(Rows, FormatChoiceRules,
                         ::testing::Values(ChoiceRow{"all_chosen", 1, 1, 0, 2, 11025, 8},
                                           ChoiceRow{"channels_unselected", -1, 3, 0, 1, 8000, 16},
                                           ChoiceRow{"rate_unselected", 1, -1, 0, 1, 8000, 16},
                                           ChoiceRow{"bits_unselected", 1, 3, -1, 1, 8000, 16},
                                           ChoiceRow{"none_selected", -1, -1, -1, 1, 8000, 16}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace hc::test
