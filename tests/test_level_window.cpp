// The level in the real main window (in-process, offscreen platform, private sound server): the
// status part right of part 0 follows a tone fed as the microphone through each verdict, part 0
// keeps its text, and after a record test the part shows that recording's figures for a while
// before the live level comes back.
#include "app/main_window.h"
#include "monitor/live_level.h"
#include "tests/support/program_in_process.h"
#include "tests/support/pulse_fixture.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/sound_rig.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace rig = hc::testing;
using namespace std::chrono_literals;

std::vector<std::int16_t> sineAt(double peakDbfs) {
    return rig::sine(1000.0, 32768.0 * std::pow(10.0, peakDbfs / 20.0), rig::kMicRateHz,
                     rig::kMicRateHz);
}

// The peak in a live line ("电平 -12.0 dBFS 正常").
std::optional<double> livePeak(const std::string& line) {
    const std::string label = "电平 ";
    if (line.rfind(label, 0) != 0) {
        return std::nullopt;
    }
    return std::stod(line.substr(label.size()));
}

class LevelWindow : public ::testing::Test, protected hc::test::ProgramInProcess {
protected:
    hc::test::ScratchFolder temp{"hc-level-window"};

    void SetUp() override {
        ::setenv("TMPDIR", temp.path().c_str(), 1);
        hc::loadMainWindow(program);
        auto* bar = static_cast<QWidget*>(form.nativeObject("状态条1"));
        ASSERT_NE(bar, nullptr);
        const QList<QLabel*> labels = bar->findChildren<QLabel*>();
        ASSERT_EQ(labels.size(), 2);
        // Part 0 stretches from the left edge; the level's part sits right of it.
        part0_ = labels[0]->x() < labels[1]->x() ? labels[0] : labels[1];
        level_ = labels[0]->x() < labels[1]->x() ? labels[1] : labels[0];
    }
    void TearDown() override {
        if (form.windowAlive()) {
            static_cast<QWidget*>(form.nativeObject("画板1"))->window()->close();
        }
        ::unsetenv("TMPDIR");
    }

    std::string levelText() const { return level_->text().toStdString(); }
    std::string part0Text() const { return part0_->text().toStdString(); }

    // Handles events until the level's part satisfies `done` or `limit` has passed.
    bool levelShows(const std::function<bool(const std::string&)>& done,
                    std::chrono::milliseconds limit) {
        return hc::test::eventuallyWithEvents(
            form, [&] { return done(levelText()); }, limit);
    }

    QLabel* part0_ = nullptr;
    QLabel* level_ = nullptr;
};

// Each signal in turn. A louder verdict stays for the second the line covers, and the microphone
// feed may start late, so each step allows for several seconds.
TEST_F(LevelWindow, StatusPartFollowsTheMicrophone) {
    struct Step {
        const char* what;
        std::vector<std::int16_t> feed;
        const char* verdict;
        double peakDbfs; // NAN: not checked
    };
    const Step steps[] = {
        {"-12 dBFS", sineAt(-12), "正常", -12.0},
        {"full-scale square", rig::fullScaleSquare(), "声音过大", NAN},
        {"-45 dBFS", sineAt(-45), "声音偏小", -45.0},
        {"silence", std::vector<std::int16_t>(rig::kMicRateHz, 0), "没有声音", -120.0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        rig::MicFeed feed(step.feed, true);
        const bool shown = levelShows(
            [&](const std::string& line) {
                const std::optional<double> peak = livePeak(line);
                return line.ends_with(step.verdict) && peak &&
                       (std::isnan(step.peakDbfs) || std::abs(*peak - step.peakDbfs) < 0.5);
            },
            6s);
        EXPECT_TRUE(shown) << levelText();
        EXPECT_EQ(part0Text(), "程序已准备好。。。。");
    }
}

// Pulled out, the microphone is gone from the line at once (not three seconds of its last sound
// later); plugged in again, its level comes back measured afresh.
TEST_F(LevelWindow, MicrophonePulledOutAndPluggedIn) {
    rig::MicFeed feed(sineAt(-12), true);
    ASSERT_TRUE(levelShows([](const std::string& line) { return line.ends_with("正常"); }, 6s))
        << levelText();
    rig::UnpluggedMicrophone unplugged;
    EXPECT_TRUE(levelShows([](const std::string& line) { return line == "没有麦克风"; }, 3s))
        << levelText();
    unplugged.plugIn();
    EXPECT_TRUE(levelShows([](const std::string& line) { return line.ends_with("正常"); }, 6s))
        << levelText();
}

// The record test's recording is measured once saved: its figures hold the part through the
// playback and a few seconds after, then the live level returns.
TEST_F(LevelWindow, RecordTestShowsItsRecordingForAWhile) {
    rig::MicFeed feed(sineAt(-12), true);
    ASSERT_TRUE(levelShows([](const std::string& line) { return line.ends_with("正常"); }, 6s))
        << levelText();

    auto* button = static_cast<QPushButton*>(form.nativeObject("录音按钮"));
    button->click(); // returns once the test is idle again: recorded, saved, played back
    const auto idleAt = rig::Clock::now();
    const std::string shown = levelText();
    EXPECT_TRUE(shown.starts_with("录音 正常: 峰值 -1")) << shown;
    // The whole line, where the part is too narrow for it, is its tool tip.
    EXPECT_NE(form.statusText("状态条1", 1).find(" 削波 0.0%"), std::string::npos)
        << form.statusText("状态条1", 1);
    // Part 0 counts the recording as it always has.
    EXPECT_TRUE(part0Text().starts_with("已经录制时间(秒):")) << part0Text();

    // Still the recording a second later, on a part the live level posts to four times a second.
    form.delayWithEvents(1000);
    EXPECT_TRUE(levelText().starts_with("录音")) << levelText();
    // The hold ends 7 s after the save, which came about 2 s before the test went idle.
    ASSERT_TRUE(levelShows([](const std::string& line) { return line.starts_with("电平"); }, 8s))
        << levelText();
    const auto held = rig::Clock::now() - idleAt;
    EXPECT_GT(held, hc::kRecordingLevelHold - 3500ms);
}

} // namespace
