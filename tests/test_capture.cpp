// Live capture in-process with the real main window (offscreen screen, private sound server): the
// buffer rotation after a restart, a stop that waits for the block being drawn and is final, the
// exit routine after a loop that ended without closing, start-up without any recording device,
// and the microphone pulled out and plugged in again.
#include "app/main_window.h"
#include "app/window_definition.h"
#include "monitor/capture.h"
#include "runtime/sound/sound_server_impl.h"
#include "tests/support/bars_at_rest.h"
#include "tests/support/program_in_process.h"
#include "tests/support/pulse_fixture.h"
#include "tests/support/sound_rig.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace hc;
using namespace std::chrono_literals;

namespace {

bool allZero(std::span<const std::uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// 1 or 2 for the sample buffer that `data` points into the start of, 0 for anything else.
int bufferOf(const AppState& state, const std::uint8_t* data) {
    if (data != nullptr && data == state.sampleData1) {
        return 1;
    }
    if (data != nullptr && data == state.sampleData2) {
        return 2;
    }
    return 0;
}

// One WIM_DATA notification as the watched routine saw it.
struct Notice {
    CaptureState stateOnArrival = 0;
    int filled = 0;              // buffer the returned header carried
    int drawn = 0;               // buffer drawn for it; 0 when nothing was drawn
    bool drawnSilent = false;    // the drawn block held only zero samples
    bool otherUntouched = false; // the buffer the header did not carry was all zero on arrival
};

// What the watched routine saw; the routine is a plain function, so this is shared.
struct Watch {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Notice> notices;
    bool drawing = false;
    std::chrono::milliseconds drawDelay{0};

    void reset(std::chrono::milliseconds delay) {
        std::lock_guard lock(mutex);
        notices.clear();
        drawing = false;
        drawDelay = delay;
    }
    std::vector<Notice> seen() {
        std::lock_guard lock(mutex);
        return notices;
    }
    template <typename Pred> bool waitFor(Pred done, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return done(*this); });
    }
    std::size_t nonSilentDrawn() const {
        return static_cast<std::size_t>(std::count_if(notices.begin(), notices.end(), [](auto& n) {
            return n.drawn != 0 && !n.drawnSilent;
        }));
    }
};
Watch watch;

// Draws as the program does, noting which buffer it was given; may dawdle to widen the window in
// which a stop meets a block being drawn.
void drawWatched(AppState& state, std::span<const std::uint8_t> block) {
    std::chrono::milliseconds delay{};
    {
        std::lock_guard lock(watch.mutex);
        watch.notices.back().drawn = bufferOf(state, block.data());
        watch.notices.back().drawnSilent = allZero(block);
        watch.drawing = true;
        delay = watch.drawDelay;
    }
    watch.changed.notify_all();
    drawBlock(state, block);
    std::this_thread::sleep_for(delay);
    {
        std::lock_guard lock(watch.mutex);
        watch.drawing = false;
    }
    watch.changed.notify_all();
}

// The program's routine with a look at the state on arrival, before the rotation moves it on.
void watchedNotice(HWAVEIN device, std::uint32_t message, std::uintptr_t instance,
                   std::uintptr_t param1, std::uintptr_t param2) {
    if (message == WIM_DATA && instance != 0) {
        const auto& state = *reinterpret_cast<const AppState*>(instance);
        const auto* header = reinterpret_cast<const WAVEHDR*>(param1);
        Notice notice{.stateOnArrival = state.captureState.load(),
                      .filled = bufferOf(state, header->lpData)};
        notice.otherUntouched =
            allZero(notice.filled == 1 ? state.sampleBuffer2 : state.sampleBuffer1);
        {
            std::lock_guard lock(watch.mutex);
            watch.notices.push_back(notice);
        }
        watch.changed.notify_all();
    }
    captureNotice<drawWatched>(device, message, instance, param1, param2);
}

// A message box as the user saw it; closed at once.
struct SeenBox {
    std::string text;
    std::string title;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool mainWindowVisible = true;
};

// The runtimes and state as the program builds them, with the main window loaded; message boxes
// are noted and closed as they appear.
class CaptureTest : public ::testing::Test, protected hc::test::ProgramInProcess {
protected:
    std::vector<SeenBox> boxes;
    QTimer boxCloser;

    void SetUp() override {
        QObject::connect(&boxCloser, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                auto* window = static_cast<QWidget*>(form.nativeObject("画板1"))->window();
                boxes.push_back({box->text().toStdString(), box->windowTitle().toStdString(),
                                 box->standardButtons(), box->icon(), window->isVisible()});
                box->accept();
            }
        });
        boxCloser.start(10);
        loadMainWindow(program);
    }
    void TearDown() override {
        if (form.windowAlive()) {
            static_cast<QWidget*>(form.nativeObject("画板1"))->window()->close();
        }
        releaseAppState(program.state);
    }

    AppState& state() { return *program.state; }
    // "enabled" or "disabled" for each of the two capture buttons, start first.
    std::string buttons() const {
        const auto one = [this](std::string_view name) {
            return propertyInt(form.readProperty(name, property::kDisabled)) != 0 ? "disabled"
                                                                                  : "enabled";
        };
        return std::string(one(kStartCaptureButton)) + "/" + one(kStopCaptureButton);
    }
    std::uint64_t frames(std::string_view canvas) const {
        return form.controlWindowHandle(canvas)->canvas->frameCount();
    }
    std::string traceLabel() const {
        const PropertyValue caption = form.readProperty(kTraceLabel, property::kCaptionOrPicture);
        const auto* text = std::get_if<std::string>(&caption);
        return text != nullptr ? *text : std::string();
    }
    // Waits for `done` while the window's events run, as they do in the program.
    bool eventuallyWithEvents(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        return hc::test::eventuallyWithEvents(form, done, limit);
    }
    // The rows of the trace canvas that show the trace's colour.
    std::set<int> traceRows() {
        Image frame;
        std::set<int> rows;
        if (form.controlWindowHandle("画板1")->canvas->copyFrame(frame)) {
            for (int y = 0; y < frame.height; ++y) {
                for (int x = 0; x < frame.width; ++x) {
                    if (frame.at(x, y) == rgb(255, 255, 0)) {
                        rows.insert(y);
                    }
                }
            }
        }
        return rows;
    }
};

std::string_view definedText(std::string_view control) {
    for (const ControlDefinition& c : mainWindowDefinition().controls) {
        if (c.name == control) {
            return c.text.view();
        }
    }
    return {};
}

// The notifications of one run that found capture going, in order: filled 1 then 2 then 1...,
// each drawing the buffer it carried.
void expectAlternation(const std::vector<Notice>& notices, int run) {
    int expected = 1;
    for (std::size_t i = 0; i < notices.size() && notices[i].stateOnArrival != 0; ++i) {
        EXPECT_EQ(notices[i].filled, expected) << "run " << run << ", block " << i;
        EXPECT_EQ(notices[i].drawn, expected) << "run " << run << ", block " << i;
        EXPECT_EQ(notices[i].stateOnArrival, expected == 1 ? kFillingBuffer1 : kFillingBuffer2)
            << "run " << run << ", block " << i;
        expected = 3 - expected;
    }
}

} // namespace

// Two runs with a tone on the microphone: each starts on fresh buffers with the first buffer,
// although the run before left both full of the tone.
TEST_F(CaptureTest, StartAfterStopBeginsAgainOnFreshBuffersWithTheFirst) {
    stopCapture(program);
    hc::testing::MicFeed tone(hc::testing::sine(440.0, 8000.0, hc::testing::kMicRateHz, 16000),
                              true);
    for (int run = 0; run < 2; ++run) {
        const bool secondHeldTone = !allZero(state().sampleBuffer2);
        if (run == 1) {
            ASSERT_TRUE(secondHeldTone) << "the first run left the tone in the second buffer";
        }
        watch.reset(0ms);
        startCapture(program, watchedNotice);
        EXPECT_EQ(buttons(), "disabled/enabled") << "run " << run;
        ASSERT_TRUE(watch.waitFor([](Watch& w) { return w.nonSilentDrawn() >= 6; }, 10s))
            << "run " << run << ": the tone was not drawn";
        stopCapture(program);
        EXPECT_EQ(buttons(), "enabled/disabled") << "run " << run;

        const std::vector<Notice> notices = watch.seen();
        ASSERT_FALSE(notices.empty());
        EXPECT_TRUE(notices.front().otherUntouched)
            << "run " << run << ": the second buffer was not a fresh zeroed one";
        expectAlternation(notices, run);
        EXPECT_EQ(state().sampleBuffer1.size(), 1024u);
        EXPECT_EQ(state().sampleBuffer2.size(), 1024u);
        EXPECT_EQ(state().sampleData1, state().sampleBuffer1.data());
        EXPECT_EQ(state().sampleData2, state().sampleBuffer2.data());
        EXPECT_EQ(state().bufferBytes, 1024);
        EXPECT_EQ(state().waveHeader->dwBufferLength, 1024u);
    }
}

// The routine draws slowly, and the stop comes while a block is being drawn: that block is
// finished before the stop returns, the header the reset hands back is not drawn, and nothing
// comes afterwards. A second stop changes nothing.
TEST_F(CaptureTest, StopWaitsForTheBlockBeingDrawnAndIsFinal) {
    stopCapture(program);
    watch.reset(40ms);
    startCapture(program, watchedNotice);
    ASSERT_TRUE(watch.waitFor(
        [](Watch& w) {
            return w.drawing && std::count_if(w.notices.begin(), w.notices.end(),
                                              [](auto& n) { return n.drawn != 0; }) >= 3;
        },
        10s));
    stopCapture(program);
    {
        std::lock_guard lock(watch.mutex);
        EXPECT_FALSE(watch.drawing) << "stop returned while a block was still being drawn";
    }
    EXPECT_EQ(state().captureState.load(), kCaptureStopped);
    EXPECT_EQ(buttons(), "enabled/disabled");

    const std::vector<Notice> atStop = watch.seen();
    ASSERT_GE(atStop.size(), 4u);
    EXPECT_EQ(atStop.back().stateOnArrival, kCaptureStopped)
        << "the reset hands the queued header back through the routine";
    EXPECT_EQ(atStop.back().drawn, 0) << "and that block is not drawn";
    expectAlternation(atStop, 0);

    const std::uint64_t traceFrames = frames("画板1");
    const std::uint64_t spectrumFrames = frames("画板2");
    // Watched for about ten block periods: nothing more arrives or is drawn.
    form.delayWithEvents(300);
    EXPECT_EQ(watch.seen().size(), atStop.size()) << "a notification came after the stop";
    EXPECT_EQ(state().captureState.load(), kCaptureStopped);
    EXPECT_EQ(frames("画板1"), traceFrames);
    EXPECT_EQ(frames("画板2"), spectrumFrames);

    stopCapture(program);
    EXPECT_EQ(state().captureState.load(), kCaptureStopped);
    EXPECT_EQ(buttons(), "enabled/disabled");
}

// The message loop may end without the window's destroyed event, for instance when the toolkit is
// told to exit directly. The program's exit routine then stops the live capture before the state
// goes: the reset hands the queued header back undrawn, and no notification follows, which would
// otherwise reach a state already freed.
TEST_F(CaptureTest, ALoopEndedWithoutClosingStopsTheCaptureBeforeTheStateGoes) {
    stopCapture(program);
    watch.reset(0ms);
    startCapture(program, watchedNotice);
    ASSERT_TRUE(watch.waitFor([](Watch& w) { return w.notices.size() >= 3; }, 10s));

    bool stateAtExit = false;
    form.registerExitRoutine([this, &stateAtExit] {
        stateAtExit = program.state != nullptr;
        onProgramExit(program);
    });
    QTimer::singleShot(50, [] { QCoreApplication::exit(0); });
    EXPECT_EQ(form.runMessageLoop(), 0);
    EXPECT_TRUE(stateAtExit);
    EXPECT_EQ(program.state, nullptr);

    const std::vector<Notice> atExit = watch.seen();
    ASSERT_FALSE(atExit.empty());
    EXPECT_EQ(atExit.back().stateOnArrival, kCaptureStopped) << "the capture was stopped";
    EXPECT_EQ(atExit.back().drawn, 0);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(watch.seen().size(), atExit.size()) << "a notification came after the exit routine";
}

namespace {

class CaptureWithoutDeviceTest : public CaptureTest {
protected:
    // Constructed before the fixture's runtimes, so the sound connection finds no server.
    static void SetUpTestSuite() { noServer = std::make_unique<hc::testing::NoServer>(); }
    static void TearDownTestSuite() { noServer.reset(); }
    static inline std::unique_ptr<hc::testing::NoServer> noServer;
};

} // namespace

// Start-up without a recording device (no server at all): the message box before the window is
// shown, every time capture starts; the label over the trace says there is no microphone and
// nothing is drawn. The capture waits meanwhile: once a server with a microphone is reachable, the
// tone is drawn and the label is back, without a restart and without another box.
TEST_F(CaptureWithoutDeviceTest, TellsTheUserThenMonitorsTheMicrophoneOnceThere) {
    ASSERT_FALSE(sound.connected());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kNoDeviceText.view());
    EXPECT_EQ(boxes[0].title, kNoDeviceTitle.view());
    EXPECT_EQ(boxes[0].buttons, QMessageBox::Ok);
    EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);
    EXPECT_FALSE(boxes[0].mainWindowVisible) << "the box comes before the window";
    EXPECT_TRUE(
        eventuallyWithEvents([&] { return traceLabel() == kNoMicrophoneLabelText.view(); }, 5s))
        << traceLabel();

    startCapture(program);
    EXPECT_TRUE(eventuallyWithEvents([&] { return boxes.size() == 2; }, 5s))
        << "every start tells the user again";
    EXPECT_EQ(buttons(), "disabled/enabled") << "the capture runs, waiting for a microphone";
    form.delayWithEvents(300);
    EXPECT_EQ(frames("画板1"), 0u) << "nothing drawn";
    EXPECT_EQ(frames("画板2"), 0u) << "nothing drawn";

    {
        // This process's children, the feed below included, reach the server now. The sound
        // thread reads the variable whenever it retries, with its lock held.
        const std::lock_guard lock(sound.impl());
        noServer.reset();
    }
    hc::testing::MicFeed tone(hc::testing::sine(440.0, 8000.0, hc::testing::kMicRateHz, 16000),
                              true);
    EXPECT_TRUE(eventuallyWithEvents(
        [&] { return traceLabel() == kTraceLabelText.view() && traceRows().size() > 5; }, 10s))
        << "label \"" << traceLabel() << "\", trace on " << traceRows().size() << " rows";
    EXPECT_EQ(boxes.size(), 2u);
}

// The microphone in use is pulled out: at once the displays rest (a flat trace, every bar and
// marker on its floor) instead of showing the last block as if it were live, the label over the
// trace says there is no microphone, and no box comes. Plugged in again, it is monitored again
// and the label is back.
TEST_F(CaptureTest, MicrophonePulledOutRestsTheDisplaysAndSaysSoWithoutABox) {
    ASSERT_EQ(definedText(kTraceLabel), kTraceLabelText.view());
    hc::testing::MicFeed tone(hc::testing::sine(440.0, 8000.0, hc::testing::kMicRateHz, 16000),
                              true);
    ASSERT_TRUE(eventuallyWithEvents([&] { return traceRows().size() > 5; }, 10s))
        << "the tone was never drawn";
    EXPECT_EQ(traceLabel(), kTraceLabelText.view());
    const std::size_t boxesBefore = boxes.size();

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::optional<hc::testing::UnpluggedMicrophone> out;
        out.emplace();
        ASSERT_TRUE(out->out());
        ASSERT_TRUE(
            eventuallyWithEvents([&] { return traceLabel() == kNoMicrophoneLabelText.view(); }, 5s))
            << traceLabel();
        // No block comes while the microphone is out, so the state is settled. It is read under
        // the sound thread's lock all the same: the block that comes once the microphone is
        // back is ordered after this read only by the server, which ThreadSanitizer cannot see.
        const std::uint64_t atRest = frames("画板2");
        EXPECT_EQ(traceRows().size(), 1u) << "the trace is not flat";
        {
            const std::lock_guard lock(sound.impl());
            hc::test::expectSpectrumAtRest(state());
        }
        form.delayWithEvents(500);
        EXPECT_EQ(frames("画板2"), atRest) << "drawn while the microphone was out";

        out.reset(); // plugged in again
        EXPECT_TRUE(eventuallyWithEvents(
            [&] { return traceLabel() == kTraceLabelText.view() && traceRows().size() > 5; }, 10s))
            << "label \"" << traceLabel() << "\", trace on " << traceRows().size() << " rows";
    }
    EXPECT_EQ(boxes.size(), boxesBefore) << "a box for an unplugged microphone";
}
