// The main window in-process (offscreen screen, private sound server): start-up, the channel test
// cycle over ticks, its buttons, the click areas while stopped and while running, nested label
// waits, closing during a wait, and shutdown.
#include "app/main_window.h"
#include "app/window_definition.h"
#include "assets/assets.h"
#include "headphone/channel_test.h"
#include "runtime/form/canvas_widget.h"
#include "tests/support/bars_at_rest.h"
#include "tests/support/canvas_picture.h"
#include "tests/support/program_in_process.h"
#include "tests/support/window_input.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace hc;
using hc::test::CanvasPicture;
using hc::test::nameOf;

namespace {

class MainWindowTest : public ::testing::Test, protected hc::test::ProgramInProcess {
protected:
    int exitCalls = 0;

    void SetUp() override {
        form.registerExitRoutine([this] {
            ++exitCalls;
            onProgramExit(program);
        });
        loadMainWindow(program);
    }

    // The window goes first, as in the program: its destroyed event stops the capture, whose
    // notifications use the state, before the state and the sound connection are released.
    void TearDown() override {
        if (form.windowAlive()) {
            window()->close();
        }
    }

    template <typename T = QWidget> T* widget(std::string_view name) {
        return static_cast<T*>(form.nativeObject(name));
    }
    QWidget* window() { return widget("按钮1")->window(); }

    CanvasPicture shown() {
        const auto stored = widget<CanvasWidget>("画板3")->storedPicture();
        const auto is = [&](std::span<const std::uint8_t> asset) {
            return std::equal(stored.begin(), stored.end(), asset.begin(), asset.end());
        };
        if (is(assets::leftPicture)) {
            return CanvasPicture::Left;
        }
        if (is(assets::rightPicture)) {
            return CanvasPicture::Right;
        }
        if (is(assets::bothPicture)) {
            return CanvasPicture::Both;
        }
        if (is(assets::idlePicture)) {
            return CanvasPicture::Idle;
        }
        return CanvasPicture::Other;
    }

    std::string playButton() {
        const auto* button = widget<QPushButton>("按钮1");
        return button->text().toStdString() + (button->isEnabled() ? "/enabled" : "/disabled");
    }
    int period(std::string_view timer) {
        return propertyInt(form.readProperty(timer, property::kTimerPeriod));
    }
    std::int32_t step() const { return program.state->channelTestStep; }

    // A point of a control in window coordinates; a point well inside it for the click areas.
    QPoint pointOf(std::string_view control) {
        return hc::test::inWindow(widget(control), QPoint(5, 5));
    }
    // A left-button click (press, then release) on a click area, as the window system delivers
    // it.
    void release(std::string_view label) { pressAndRelease(pointOf(label), pointOf(label)); }
    void pressAndRelease(QPoint pressAt, QPoint releaseAt) {
        hc::test::sendLeftButton(window(), QEvent::MouseButtonPress, pressAt);
        hc::test::sendLeftButton(window(), QEvent::MouseButtonRelease, releaseAt);
    }
};

} // namespace

TEST_F(MainWindowTest, StartUpShowsTheLeftStepWithEverythingBuilt) {
    EXPECT_TRUE(window()->isVisible());
    EXPECT_EQ(step(), 1);
    EXPECT_EQ(shown(), CanvasPicture::Left) << nameOf(shown());
    EXPECT_EQ(playButton(), "播放中/disabled");
    EXPECT_EQ(period("时钟1"), 800);
    EXPECT_EQ(period("时间时钟"), 0);

    // The format boxes show the recorder's default format, which was not set again.
    const std::pair<const char*, int> selections[] = {
        {"组合框1", 0}, {"组合框2", 0}, {"组合框3", 1}};
    for (const auto& [box, index] : selections) {
        EXPECT_EQ(propertyInt(form.readProperty(box, property::kCurrentSelection)), index) << box;
    }

    const AppState& state = *program.state;
    hc::test::expectSpectrumAtRest(state);
    const DrawSurfaces& surfaces = state.surfaces;
    ASSERT_TRUE(surfaces.traceBitmap && surfaces.spectrumBitmap && surfaces.traceDC &&
                surfaces.spectrumDC && surfaces.gradientDC && surfaces.traceWindowDC &&
                surfaces.spectrumWindowDC && surfaces.tracePen && surfaces.backgroundBrush);
    EXPECT_EQ(surfaces.traceBitmap->image().width, 256);
    EXPECT_EQ(surfaces.traceBitmap->image().height, 110);
    EXPECT_EQ(surfaces.spectrumBitmap->image().width, 256);
    EXPECT_EQ(surfaces.spectrumBitmap->image().height, 72);
    EXPECT_EQ(std::tie(surfaces.clearRect->left, surfaces.clearRect->top, surfaces.clearRect->right,
                       surfaces.clearRect->bottom),
              std::make_tuple(0, 0, 256, 110));
    ASSERT_NE(surfaces.gradientPicture->handle(), nullptr);
    EXPECT_EQ(surfaces.gradientDC->bitmap(), surfaces.gradientPicture->handle());
    EXPECT_NE(state.captureState.load(), 0) << "the live capture runs";
}

// Every event of the window's definition reaches a handler of the program: a binding spelt
// differently from its handler would stop the program at start-up.
TEST_F(MainWindowTest, EveryEventBindingResolves) {
    EXPECT_EQ(unresolvedBindings(mainWindowDefinition(), mainWindowHandlers(program)),
              std::vector<std::string>{});
}

TEST_F(MainWindowTest, TicksStepLeftRightBothPauseWithoutEnd) {
    const CanvasPicture expected[] = {
        CanvasPicture::Right, CanvasPicture::Both, CanvasPicture::Idle, CanvasPicture::Left,
        CanvasPicture::Right, CanvasPicture::Both, CanvasPicture::Idle, CanvasPicture::Left};
    const std::int32_t steps[] = {2, 3, 0, 1, 2, 3, 0, 1};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        channelTestTick(program);
        EXPECT_EQ(shown(), expected[i]) << "tick " << i << ": " << nameOf(shown());
        EXPECT_EQ(step(), steps[i]) << "tick " << i;
        EXPECT_EQ(playButton(), "播放中/disabled") << "tick " << i;
    }
}

TEST_F(MainWindowTest, StopAndStartButtons) {
    for (int time = 0; time < 2; ++time) { // stopping a stopped cycle changes nothing further
        widget<QPushButton>("按钮2")->click();
        EXPECT_EQ(period("时钟1"), 0);
        EXPECT_EQ(step(), 0);
        EXPECT_EQ(shown(), CanvasPicture::Idle);
        EXPECT_EQ(playButton(), "播放/enabled");
    }
    form.delayWithEvents(1000);
    EXPECT_EQ(step(), 0) << "no step comes after a stop";

    channelTestTick(program);
    channelTestTick(program);
    widget<QPushButton>("按钮2")->click();
    widget<QPushButton>("按钮1")->click();
    EXPECT_EQ(step(), 1) << "a start begins again at the left step";
    EXPECT_EQ(shown(), CanvasPicture::Left);
    EXPECT_EQ(playButton(), "播放中/disabled");
    EXPECT_EQ(period("时钟1"), 800);
    form.delayWithEvents(400);
    EXPECT_EQ(step(), 1) << "the next step comes a whole period after the click";
    form.delayWithEvents(800);
    EXPECT_EQ(step(), 2);
    EXPECT_EQ(shown(), CanvasPicture::Right);
}

TEST_F(MainWindowTest, LabelWhileStoppedShowsItsPictureForOneStep) {
    widget<QPushButton>("按钮2")->click();
    const std::pair<const char*, CanvasPicture> labels[] = {{"透明标签1", CanvasPicture::Left},
                                                            {"透明标签2", CanvasPicture::Right},
                                                            {"透明标签3", CanvasPicture::Both}};
    for (const auto& [label, picture] : labels) {
        CanvasPicture during = CanvasPicture::Other;
        std::string buttonDuring;
        QTimer::singleShot(300, [&, this] {
            during = shown();
            buttonDuring = playButton();
        });
        QElapsedTimer elapsed;
        elapsed.start();
        release(label);
        EXPECT_GT(elapsed.elapsed(), 800) << label;
        EXPECT_EQ(during, picture) << label << ": " << nameOf(during);
        EXPECT_EQ(buttonDuring, "播放/enabled") << label;
        EXPECT_EQ(shown(), CanvasPicture::Idle) << label;
        EXPECT_EQ(step(), 0) << label;
        EXPECT_EQ(period("时钟1"), 0) << label;
    }
}

// A click area reacts to the left button let go over it, wherever the button was pressed: the
// toolkit hands the release to the widget that took the press, which may be another one.
TEST_F(MainWindowTest, ClickAreaPlaysWhenTheButtonIsLetGoOverIt) {
    widget<QPushButton>("按钮2")->click();
    const QPoint nowhere = hc::test::inWindow(widget("画板3"), QPoint(130, 120)); // no area there
    const struct {
        const char* name = nullptr;
        QPoint pressAt;
        QPoint releaseAt;
        // A moment into the label's wait, or after a release that plays nothing.
        CanvasPicture during = CanvasPicture::Other;
    } rows[] = {
        {"pressed and let go over the left speaker", pointOf("透明标签1"), pointOf("透明标签1"),
         CanvasPicture::Left},
        {"pressed elsewhere, let go over the right speaker", nowhere, pointOf("透明标签2"),
         CanvasPicture::Right},
        {"pressed over the left speaker, let go elsewhere", pointOf("透明标签1"), nowhere,
         CanvasPicture::Idle},
        {"pressed over the left speaker, let go over the monitor", pointOf("透明标签1"),
         pointOf("透明标签3"), CanvasPicture::Both},
        {"pressed on 按钮1, let go over the left speaker", pointOf("按钮1"), pointOf("透明标签1"),
         CanvasPicture::Left},
    };
    for (const auto& row : rows) {
        CanvasPicture during = CanvasPicture::Other;
        QTimer::singleShot(300, [&, this] { during = shown(); });
        pressAndRelease(row.pressAt, row.releaseAt);
        form.delayWithEvents(400); // the sample falls here when nothing waited
        EXPECT_EQ(nameOf(during), std::string(nameOf(row.during))) << row.name;
        EXPECT_EQ(shown(), CanvasPicture::Idle) << row.name;
        EXPECT_EQ(playButton(), "播放/enabled") << row.name << ": 按钮1 was let go, not clicked";
        EXPECT_FALSE(widget<QPushButton>("按钮1")->isDown()) << row.name;
        EXPECT_EQ(period("时钟1"), 0) << row.name;
    }
}

TEST_F(MainWindowTest, SecondLabelDuringTheFirstWaitRunsNestedToItsEnd) {
    widget<QPushButton>("按钮2")->click();
    std::vector<std::string> seen;
    QTimer::singleShot(200, [&, this] {
        seen.emplace_back(nameOf(shown()));
        release("透明标签3");
        seen.emplace_back(nameOf(shown()));
    });
    QTimer::singleShot(500, [&, this] { seen.emplace_back(nameOf(shown())); });
    QElapsedTimer elapsed;
    elapsed.start();
    release("透明标签1");
    // The outer wait was over long before the nested one returned, so the first label ends at
    // once after the second.
    EXPECT_GT(elapsed.elapsed(), 200 + 800);
    EXPECT_LT(elapsed.elapsed(), 200 + 800 + 600);
    EXPECT_EQ(seen, (std::vector<std::string>{"left", "both", "idle"}));
    EXPECT_EQ(shown(), CanvasPicture::Idle);
}

TEST_F(MainWindowTest, LabelWhileRunningLeavesTheCyclesPaceAlone) {
    // Restart so the cycle's phase is known: left now, right at 800 ms.
    widget<QPushButton>("按钮2")->click();
    widget<QPushButton>("按钮1")->click();
    form.delayWithEvents(400);
    std::vector<std::string> seen;
    QTimer::singleShot(200, [&, this] { seen.emplace_back(nameOf(shown())); }); // ~600 ms
    QTimer::singleShot(700, [&, this] { seen.emplace_back(nameOf(shown())); }); // ~1100 ms
    release("透明标签2");
    EXPECT_EQ(seen, (std::vector<std::string>{"right", "right"}))
        << "the label's picture, then the cycle's right step";
    EXPECT_EQ(step(), 2);
    EXPECT_EQ(shown(), CanvasPicture::Idle) << "the label's wait ends with the idle picture";
    EXPECT_EQ(playButton(), "播放中/disabled");
    form.delayWithEvents(600);
    EXPECT_EQ(step(), 3) << "the cycle goes on at its pace";
    EXPECT_EQ(shown(), CanvasPicture::Both);
}

TEST_F(MainWindowTest, ClosingDuringALabelWaitTouchesNothingAfterwards) {
    QTimer::singleShot(200, [this] { window()->close(); });
    release("透明标签1");
    EXPECT_FALSE(form.windowAlive());
    EXPECT_EQ(program.state->captureState.load(), 0) << "capture stopped with the window";
    EXPECT_EQ(program.state->surfaces.traceDC, nullptr) << "surfaces released";
    EXPECT_EQ(form.runMessageLoop(), 0);
    EXPECT_EQ(exitCalls, 1);
    EXPECT_EQ(program.state, nullptr);
}
