// Bursts of input on the real main window, in-process on the offscreen platform against the
// private sound server: hundreds of label releases and button clicks within a few seconds, from a
// seeded pseudo-random sequence, handlers nesting inside each other's waits as they do for a
// user. Whatever the order, nothing may crash or hang and the window must end in one of its
// consistent states. Then the window is closed during each kind of wait the handlers can be in:
// label waits nested in each other and in the recording wait, the recording wait inside a label
// wait, and the message boxes (start-up, recording refused, file not saved).
#include "app/main_window.h"
#include "assets/assets.h"
#include "runtime/form/canvas_widget.h"
#include "tests/support/program_in_process.h"
#include "tests/support/sound_rig.h"
#include "tests/support/window_input.h"
#include "tests/test_record_support.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace hc::test {
namespace {

namespace rig = hc::testing;

constexpr int kStepMs = 800;
constexpr const char* kIdleRecordCaption = "录制一段声音并试听";

// Where input can land: the click areas take a bare left-button release, the buttons a press and a
// release, as the window system delivers them.
enum class Input { Label1, Label2, Label3, Play, Stop, Record, Close };

struct InputTarget {
    const char* control;
    bool label;
};

InputTarget targetOf(Input input) {
    switch (input) {
    case Input::Label1:
        return {"透明标签1", true};
    case Input::Label2:
        return {"透明标签2", true};
    case Input::Label3:
        return {"透明标签3", true};
    case Input::Play:
        return {"按钮1", false};
    case Input::Stop:
        return {"按钮2", false};
    case Input::Record:
        return {"录音按钮", false};
    case Input::Close:
        break;
    }
    return {nullptr, false};
}

// Aborts the process with `what` on stderr unless disarmed within the limit: a hang inside nested
// event loops would otherwise end in ctest's timeout without saying which sequence caused it.
class HangGuard {
public:
    HangGuard(std::chrono::seconds limit, std::string what)
        : what_(std::move(what)), thread_([this, limit] {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, limit, [this] { return disarmed_; })) {
                  std::fprintf(stderr, "no progress within %lld s: %s\n",
                               static_cast<long long>(limit.count()), what_.c_str());
                  std::abort();
              }
          }) {}
    ~HangGuard() {
        {
            const std::lock_guard lock(mutex_);
            disarmed_ = true;
        }
        done_.notify_one();
        thread_.join();
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    std::string what_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool disarmed_ = false;
    std::thread thread_;
};

// The program assembled as its entry does, with the exit routine, and a watcher that deals with
// each message box as it appears: accepted, or, for the one numbered `closeAtBox`, the main window
// is closed underneath it.
class Session : public ProgramInProcess {
public:
    explicit Session(int closeAtBox = 0) : closeAtBox_(closeAtBox) {
        QObject::connect(&boxWatch_, &QTimer::timeout, [this] { onBoxWatch(); });
        boxWatch_.start(10);
        form.registerExitRoutine([this] {
            ++exitCalls;
            onProgramExit(program);
        });
        loadMainWindow(program);
        if (window_ == nullptr) {
            window_ = window();
        }
    }
    ~Session() {
        boxWatch_.stop();
        if (form.windowAlive()) {
            window()->close();
        }
        form.runMessageLoop();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    QWidget* window() const {
        auto* any = static_cast<QWidget*>(form.nativeObject("按钮1"));
        return any != nullptr ? any->window() : nullptr;
    }
    // The top-level widget as it was built, still there (hidden) after a close until the message
    // loop has ended.
    QWidget* builtWindow() const { return window_.data(); }

    void deliver(Input input) {
        if (input == Input::Close) {
            if (QWidget* w = window()) {
                w->close();
            }
            return;
        }
        const InputTarget target = targetOf(input);
        auto* widget = static_cast<QWidget*>(form.nativeObject(target.control));
        if (widget == nullptr) {
            return; // the window is gone
        }
        const QPoint at = inWindow(widget, target.label ? QPoint(5, 5) : widget->rect().center());
        if (!target.label) {
            sendLeftButton(widget->window(), QEvent::MouseButtonPress, at);
        }
        sendLeftButton(widget->window(), QEvent::MouseButtonRelease, at);
    }

    std::string caption(const char* button) const {
        const auto* widget = static_cast<QPushButton*>(form.nativeObject(button));
        return widget != nullptr ? widget->text().toStdString() : std::string();
    }
    bool enabled(const char* control) const {
        const auto* widget = static_cast<QWidget*>(form.nativeObject(control));
        return widget != nullptr && widget->isEnabled();
    }
    int period(const char* timer) const {
        return propertyInt(form.readProperty(timer, property::kTimerPeriod));
    }
    std::int32_t step() const { return program.state->channelTestStep; }

    // The picture 画板3 holds: 1 left, 2 right, 3 both, 0 idle, -1 anything else.
    int shownStep() const {
        const auto* canvas = static_cast<CanvasWidget*>(form.nativeObject("画板3"));
        if (canvas == nullptr) {
            return -1;
        }
        const auto stored = canvas->storedPicture();
        const std::span<const std::uint8_t> pictures[] = {
            assets::idlePicture, assets::leftPicture, assets::rightPicture, assets::bothPicture};
        for (int i = 0; i < 4; ++i) {
            if (std::equal(stored.begin(), stored.end(), pictures[i].begin(), pictures[i].end())) {
                return i;
            }
        }
        return -1;
    }

    int exitCalls = 0;
    std::vector<std::string> boxTexts;

private:
    void onBoxWatch() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || box->property("hc-seen").toBool()) {
            return;
        }
        box->setProperty("hc-seen", true);
        boxTexts.push_back(box->text().toStdString());
        if (static_cast<int>(boxTexts.size()) == closeAtBox_) {
            if (window_ == nullptr) {
                window_ = window(); // a box at start-up comes before the constructor has it
            }
            deliver(Input::Close); // the box's own loop ends with the program's
        } else {
            box->accept();
        }
    }

    int closeAtBox_;
    QTimer boxWatch_;
    QPointer<QWidget> window_;
};

// Inputs due at given times from now, each on a timer of its own: a timer whose handler is still
// running cannot fire again, but others fire inside the nested waits, so handlers nest as they
// would under a user's hand.
class InputSchedule {
public:
    InputSchedule(Session& session, const std::vector<std::pair<int, Input>>& inputs) {
        timers_.reserve(inputs.size());
        for (const auto& [atMs, input] : inputs) {
            auto timer = std::make_unique<QTimer>();
            timer->setSingleShot(true);
            QObject::connect(timer.get(), &QTimer::timeout, [this, &session, input = input] {
                ++running_;
                deepest_ = std::max(deepest_, running_);
                session.deliver(input);
                --running_;
                ++delivered_;
            });
            timer->start(atMs);
            timers_.push_back(std::move(timer));
        }
    }
    int delivered() const { return delivered_; }
    int deepest() const { return deepest_; }

private:
    std::vector<std::unique_ptr<QTimer>> timers_;
    int running_ = 0;
    int deepest_ = 0;
    int delivered_ = 0;
};

std::set<std::string> folderListing(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        names.insert(entry.path().lexically_relative(folder).string());
    }
    return names;
}

// What a closed window must have left: no window, the capture stopped and its surfaces released,
// the message loop ending at once, the exit routine run once, nothing in the folder but a saved
// recording.
void expectClosedCleanly(Session& s, const TempFolder& folder) {
    EXPECT_FALSE(s.form.windowAlive());
    ASSERT_NE(s.program.state, nullptr);
    EXPECT_EQ(s.program.state->captureState.load(), 0) << "capture stopped with the window";
    EXPECT_EQ(s.program.state->surfaces.traceDC, nullptr) << "surfaces released";
    for (const std::string& name : folderListing(folder.path())) {
        EXPECT_EQ(name, "abc.wav");
    }
    EXPECT_EQ(s.form.runMessageLoop(), 0);
    EXPECT_EQ(s.exitCalls, 1);
    EXPECT_EQ(s.program.state, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Bursts

struct BurstRow {
    const char* name;
    std::uint32_t seed;
    int inputs;
    int spanMs;
    bool closeDuring; // the window is closed at a random moment of the burst
};

std::vector<std::pair<int, Input>> burstInputs(const BurstRow& row) {
    std::mt19937 random(row.seed);
    std::uniform_int_distribution<int> when(0, row.spanMs);
    // Labels and the stop button more often than the buttons that start long handlers.
    std::discrete_distribution<int> what({4, 4, 4, 2, 2, 1});
    std::vector<std::pair<int, Input>> inputs;
    inputs.reserve(static_cast<std::size_t>(row.inputs) + 1);
    for (int i = 0; i < row.inputs; ++i) {
        inputs.emplace_back(when(random), static_cast<Input>(what(random)));
    }
    if (row.closeDuring) {
        inputs.emplace_back(when(random), Input::Close);
    }
    return inputs;
}

std::string describe(const BurstRow& row, const std::vector<std::pair<int, Input>>& inputs) {
    std::string text = std::string(row.name) + ", seed " + std::to_string(row.seed);
    for (const auto& [atMs, input] : inputs) {
        if (input == Input::Close) {
            text += ", closed at " + std::to_string(atMs) + " ms";
        }
    }
    return text;
}

class Burst : public ::testing::TestWithParam<BurstRow> {};

TEST_P(Burst, EndsInAConsistentStateWithEveryHandlerReturned) {
    const BurstRow& row = GetParam();
    const auto inputs = burstInputs(row);
    const std::string what = describe(row, inputs);
    SCOPED_TRACE(what);
    TempFolder folder;
    rig::MicFeed tone(
        rig::sine(440.0, 8000.0, rig::kMicRateHz, static_cast<std::size_t>(rig::kMicRateHz)), true);
    Session s;
    ASSERT_TRUE(s.form.windowAlive());

    // Printed before the burst too, so that a crash names the sequence that caused it.
    std::printf("burst: %s\n", what.c_str());
    std::fflush(stdout);
    {
        const HangGuard guard(std::chrono::seconds(120), what);
        InputSchedule schedule(s, inputs);
        // The wait outlasts the last input. Every handler nests inside it, so when it returns all
        // of them have returned, however long the recordings they started took.
        s.form.delayWithEvents(row.spanMs + 2 * kStepMs);
        if (!row.closeDuring) {
            EXPECT_EQ(schedule.delivered(), static_cast<int>(inputs.size()));
        }
        std::printf("%s: %d inputs delivered, handlers nested %d deep\n", what.c_str(),
                    schedule.delivered(), schedule.deepest());
    }

    if (row.closeDuring) {
        expectClosedCleanly(s, folder);
        return;
    }

    const int period = s.period("时钟1");
    if (period == kStepMs) {
        // Looked at right after the next tick: a recording that ended while the cycle ran enables
        // 按钮1 until a tick disables it again, and a label's wait may have put the idle picture
        // over the step's own until then.
        const std::int32_t before = s.step();
        ASSERT_TRUE(rig::eventually(
            [&] {
                s.form.delayWithEvents(5);
                return s.step() != before;
            },
            std::chrono::milliseconds(2 * kStepMs)));
        EXPECT_EQ(s.caption("按钮1"), "播放中");
        EXPECT_FALSE(s.enabled("按钮1"));
        EXPECT_EQ(s.shownStep(), s.step());
    } else {
        EXPECT_EQ(period, 0);
        EXPECT_EQ(s.caption("按钮1"), "播放");
        EXPECT_TRUE(s.enabled("按钮1"));
        EXPECT_EQ(s.shownStep(), 0) << "a stopped cycle shows the idle picture";
    }
    EXPECT_EQ(s.caption("录音按钮"), kIdleRecordCaption);
    EXPECT_TRUE(s.enabled("录音按钮"));
    // 4 only exists inside the tick that turns it back into 0.
    EXPECT_GE(s.step(), 0);
    EXPECT_LE(s.step(), 3);
    EXPECT_NE(s.program.state->captureState.load(), 0) << "the live capture still runs";
    EXPECT_TRUE(s.boxTexts.empty());
    for (const std::string& name : folderListing(folder.path())) {
        EXPECT_EQ(name, "abc.wav");
    }
    // The record button is enabled when the burst begins, so at least one test ran to its end.
    const auto wav = readSavedWav(folder.recording());
    ASSERT_TRUE(wav.has_value());
    EXPECT_TRUE(wav->riffOk) << "a saved recording is whole";

    // And the window still answers: stop, then play starts again at the left step.
    s.deliver(Input::Stop);
    s.deliver(Input::Play);
    EXPECT_EQ(s.period("时钟1"), kStepMs);
    EXPECT_EQ(s.step(), 1);
    EXPECT_EQ(s.shownStep(), 1);
}

INSTANTIATE_TEST_SUITE_P(Rows, Burst,
                         ::testing::Values(BurstRow{"sparse", 11, 200, 3000, false},
                                           BurstRow{"dense", 23, 400, 2000, false},
                                           BurstRow{"dense_other_order", 1789, 400, 2000, false},
                                           BurstRow{"closed_early", 5, 300, 2000, true},
                                           BurstRow{"closed_late", 42, 300, 3000, true}),
                         [](const auto& row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------------------------
// Closing during each kind of wait

struct CloseRow {
    const char* name;
    bool server;           // false: no sound server, so the recording cannot start
    bool unwritableFolder; // TMPDIR points at a folder that does not exist
    int closeAtBox;        // the window closes under this message box (1 = the first); 0 = none
    std::vector<std::pair<int, Input>> inputs;
    std::size_t boxes;     // message boxes seen in all
    bool recorderLeftOpen; // a recording was under way and is left alone
};

class CloseDuringWait : public ::testing::TestWithParam<CloseRow> {};

TEST_P(CloseDuringWait, EveryWaitingHandlerReturnsWithoutTouchingTheWindow) {
    const CloseRow& row = GetParam();
    TempFolder folder;
    if (row.unwritableFolder) {
        TempFolder::pointTmpdirAt((folder.path() / "gone").string());
    }
    std::optional<rig::NoServer> noServer;
    if (!row.server) {
        noServer.emplace();
    }
    // Held to the end: the sound connection may try the address again while the test runs.
    Session s(row.closeAtBox);

    {
        const HangGuard guard(std::chrono::seconds(60), row.name);
        InputSchedule schedule(s, row.inputs);
        // Long enough for every input and a recording; a close ends the wait early.
        s.form.delayWithEvents(6000);
    }

    EXPECT_EQ(s.boxTexts.size(), row.boxes);
    if (row.recorderLeftOpen) {
        EXPECT_GE(s.recorder.getPosition(), 0) << "the recorder was left as the close found it";
    }
    EXPECT_FALSE(std::filesystem::exists(folder.recording())) << "nothing saved after the close";
    ASSERT_NE(s.builtWindow(), nullptr);
    EXPECT_FALSE(s.builtWindow()->isVisible());
    expectClosedCleanly(s, folder);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CloseDuringWait,
    ::testing::Values(
        CloseRow{
            "label_waits_three_deep",
            true,
            false,
            0,
            {{0, Input::Label1}, {200, Input::Label2}, {400, Input::Label3}, {600, Input::Close}},
            0,
            false},
        CloseRow{"label_wait_inside_the_recording_wait",
                 true,
                 false,
                 0,
                 {{0, Input::Record}, {300, Input::Label2}, {600, Input::Close}},
                 0,
                 true},
        CloseRow{"recording_wait_inside_a_label_wait",
                 true,
                 false,
                 0,
                 {{0, Input::Label3}, {200, Input::Record}, {1200, Input::Close}},
                 0,
                 true},
        CloseRow{
            "box_telling_the_file_was_not_saved", true, true, 1, {{0, Input::Record}}, 1, false},
        CloseRow{"box_telling_recording_cannot_start_inside_a_label_wait",
                 false,
                 false,
                 2,
                 {{0, Input::Label1}, {200, Input::Record}},
                 2,
                 false},
        CloseRow{"box_at_start_up_before_the_window_is_shown", false, false, 1, {}, 1, false}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace hc::test
