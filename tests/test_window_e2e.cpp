// The real program on the private screen and sound server, seen and heard from outside: one run
// is recorded (the speakers' monitor from before launch, the picture canvas grabbed from the
// screen every few tens of milliseconds, a click on the stop button half-way through the second
// left step, then closing the window), and each test checks one behaviour of that run. A second
// run drags the pointer across the click areas of the picture.
#include "app/window_definition.h"
#include "assets/assets.h"
#include "runtime/draw/image.h"
#include "tests/support/button_face.h"
#include "tests/support/main_window_on_screen.h"
#include "tests/support/screen.h"
#include "tests/support/sound_rig.h"
#include "tests/support/window_layout.h"
#include "tests/support/window_view.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Xlib's macros (None, Bool, Status) clash with names inside gtest: it comes after.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace std::chrono_literals;
using hc::Image;
using hc::test::ProgramOnScreen;
using hc::test::ScreenRect;
using hc::testing::Clock;

namespace {

constexpr auto kStep = 800ms;
// How far a step boundary seen on the speakers may lie from the one seen on the screen, and how
// far an onset may lie from its 800 ms grid point.
constexpr auto kSlack = 150ms;
constexpr int kFrameRateHz = hc::testing::kSpeakersRateHz;

// A step of the channel cycle, as the canvas shows it and as the speakers sound it.
using Kind = hc::test::CanvasPicture;
using hc::test::nameOf;

// ---- Clips found on the speakers' monitor ------------------------------------------------------

using Clip = hc::testing::SpeakerClip;
using hc::testing::clipsOn;

// Which channels a clip sounds on: a silent channel carries nothing at all, and the "both" clip
// has its right channel at about 95 % of its left.
Kind channelsOf(const Clip& clip) {
    constexpr int kSilentPeak = 64;
    constexpr double kVoiceRms = 1000;
    if (clip.rmsLeft > kVoiceRms && clip.peakRight <= kSilentPeak) {
        return Kind::Left;
    }
    if (clip.rmsRight > kVoiceRms && clip.peakLeft <= kSilentPeak) {
        return Kind::Right;
    }
    if (clip.rmsLeft > kVoiceRms && clip.rmsRight > kVoiceRms) {
        const double ratio = clip.rmsRight / clip.rmsLeft;
        if (ratio > 0.92 && ratio < 0.98) {
            return Kind::Both;
        }
    }
    return Kind::Other;
}

std::chrono::duration<double, std::milli> framesToMs(double frames) {
    return std::chrono::duration<double, std::milli>(frames * 1000.0 / kFrameRateHz);
}

// Clip length from the canonical 44-byte header of a 16-bit stereo asset.
std::chrono::duration<double, std::milli> assetLength(std::span<const std::uint8_t> wav) {
    return framesToMs(double(wav.size() - 44) / 4);
}

// ---- The recorded run
// ----------------------------------------------------------------------------

struct Grab {
    Clock::time_point at;
    Kind shown = Kind::Other;
};

struct RecordedRun {
    std::string failure; // why the run stopped early; empty when it went to its end
    ScreenRect client;
    ScreenRect screen;
    std::optional<XSizeHints> sizeHints;
    std::vector<Grab> grabs;
    Clock::time_point stopClickedAt;
    std::vector<std::vector<std::int16_t>> speakers;
    // The monitor's timeline on the test's clock: the chunk holding the first sample above the
    // capture's threshold arrived at firstLoudAt.
    Clock::time_point firstLoudAt;
    std::size_t firstLoudFrame = 0;
    std::optional<int> exitCode;

    Clock::time_point timeOfFrame(std::size_t frame) const {
        return firstLoudAt + std::chrono::duration_cast<Clock::duration>(
                                 framesToMs(double(frame) - double(firstLoudFrame)));
    }
};

std::optional<XSizeHints> readSizeHints(unsigned long window) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return std::nullopt;
    }
    XSizeHints hints{};
    long supplied = 0;
    const bool read = XGetWMNormalHints(display, window, &hints, &supplied) != 0;
    XCloseDisplay(display);
    return read ? std::optional(hints) : std::nullopt;
}

RecordedRun record() {
    constexpr int kCaptureThreshold = 1000;
    RecordedRun run;
    const hc::test::CanvasView pictures;
    hc::testing::MonitorCapture capture(kCaptureThreshold);
    // Listen before launching, so the left step played at start-up is heard from its beginning.
    if (!hc::testing::eventually([&] { return capture.frames() > 0; }, 5s)) {
        run.failure = "the speakers' monitor delivers nothing";
        return run;
    }
    ProgramOnScreen program(HC_PROGRAM_PATH, {});
    const auto window = program.waitForWindow("headset-check", 15s);
    if (!window) {
        run.failure = "no window within 15 s";
        return run;
    }
    run.client = program.clientRect(*window);
    run.screen = program.screenRect();
    run.sizeHints = readSizeHints(*window);

    const ScreenRect canvasOnScreen = hc::test::onScreen(run.client, "画板3");
    const auto grabWhile = [&](const auto& more) {
        while (more()) {
            const auto before = Clock::now();
            const Image shot = program.grab(canvasOnScreen);
            const auto after = Clock::now();
            run.grabs.push_back({before + (after - before) / 2, pictures.classify(shot)});
            std::this_thread::sleep_for(25ms);
        }
    };
    // Left, right, both, pause, and half of the next left step.
    const auto giveUpAt = Clock::now() + 10s;
    grabWhile([&] {
        const auto firstLoud = capture.firstLoudAt();
        const auto now = Clock::now();
        return now < giveUpAt &&
               (firstLoud == Clock::time_point{} || now < firstLoud + 4 * kStep + kStep / 2);
    });
    if (capture.firstLoudAt() == Clock::time_point{}) {
        run.failure = "nothing played within 10 s";
        return run;
    }

    const auto [stopX, stopY] = hc::test::centreOf("按钮2");
    program.click(*window, stopX, stopY);
    run.stopClickedAt = Clock::now();
    // A running cycle would sound twice in this time.
    grabWhile([&] { return Clock::now() < run.stopClickedAt + 2 * kStep + kStep / 2; });

    capture.stop();
    run.speakers = capture.channels();
    run.firstLoudAt = capture.firstLoudAt();
    const auto& left = run.speakers[0];
    const auto& right = run.speakers[1];
    for (std::size_t i = 0; i < std::min(left.size(), right.size()); ++i) {
        if (std::abs(int(left[i])) > kCaptureThreshold ||
            std::abs(int(right[i])) > kCaptureThreshold) {
            run.firstLoudFrame = i;
            break;
        }
    }

    program.close(*window);
    run.exitCode = program.waitForExit(10s);
    return run;
}

class WindowEndToEnd : public ::testing::Test {
protected:
    static const RecordedRun& run() {
        static const RecordedRun recorded = record();
        return recorded;
    }
    void SetUp() override { ASSERT_EQ(run().failure, "") << "the run did not complete"; }

    static double msAfter(Clock::time_point t, Clock::time_point origin) {
        return std::chrono::duration<double, std::milli>(t - origin).count();
    }
};

// One step of the cycle as heard: the clip's onset and what it should show and sound like.
struct HeardStep {
    Kind kind;
    Clock::time_point begins;
};

// The steps up to the stop click, from the clips heard: each clip begins a step, and the silent
// step after "both" is the pause.
std::vector<HeardStep> heardSteps(const RecordedRun& run, const std::vector<Clip>& clips) {
    std::vector<HeardStep> steps;
    for (const Clip& clip : clips) {
        const Kind kind = channelsOf(clip);
        steps.push_back({kind, run.timeOfFrame(clip.firstFrame)});
        if (kind == Kind::Both) {
            steps.push_back({Kind::Idle, steps.back().begins + kStep});
        }
    }
    return steps;
}

} // namespace

TEST_F(WindowEndToEnd, ClientAreaIsFixedAt574By280AndCentred) {
    const RecordedRun& r = run();
    EXPECT_EQ(r.client.width, 574);
    EXPECT_EQ(r.client.height, 280);
    ASSERT_TRUE(r.sizeHints.has_value()) << "the window gives no size hints";
    const XSizeHints& hints = *r.sizeHints;
    ASSERT_TRUE((hints.flags & PMinSize) != 0 && (hints.flags & PMaxSize) != 0)
        << "a fixed frame gives a minimum and a maximum size";
    EXPECT_EQ(std::tie(hints.min_width, hints.min_height), std::make_tuple(574, 280));
    EXPECT_EQ(std::tie(hints.max_width, hints.max_height), std::make_tuple(574, 280));
    // The program centres its whole window, 580 x 310 with frame and caption. The test screen has
    // no window manager and so no frame: the client area sits where the frame's corner was asked
    // for.
    const auto& definition = hc::mainWindowDefinition();
    EXPECT_EQ(definition.outerWidth, 580);
    EXPECT_EQ(definition.outerHeight, 310);
    EXPECT_NEAR(r.client.x + 580 / 2.0, r.screen.width / 2.0, 2.0) << "x " << r.client.x;
    EXPECT_NEAR(r.client.y + 310 / 2.0, r.screen.height / 2.0, 2.0) << "y " << r.client.y;
}

TEST_F(WindowEndToEnd, SpeakersPlayLeftRightBothAndPauseIn800msSteps) {
    const RecordedRun& r = run();
    const auto clips = clipsOn(r.speakers);
    ASSERT_GE(clips.size(), 4u);
    struct Expected {
        Kind kind;
        int stepsAfterFirst; // where the onset lies on the 800 ms grid
        std::span<const std::uint8_t> sound;
    };
    const Expected expected[] = {{Kind::Left, 0, hc::assets::leftSound},
                                 {Kind::Right, 1, hc::assets::rightSound},
                                 {Kind::Both, 2, hc::assets::bothSound},
                                 {Kind::Left, 4, hc::assets::leftSound}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Clip& clip = clips[i];
        const double onsetMs = framesToMs(double(clip.firstFrame - clips[0].firstFrame)).count();
        SCOPED_TRACE(testing::Message()
                     << "clip " << i << " at " << onsetMs << " ms, rms " << clip.rmsLeft << " / "
                     << clip.rmsRight << ", peak " << clip.peakLeft << " / " << clip.peakRight);
        EXPECT_EQ(nameOf(channelsOf(clip)), std::string(nameOf(expected[i].kind)));
        EXPECT_NEAR(onsetMs, expected[i].stepsAfterFirst * 800.0, double(kSlack.count()));
        // Each clip plays whole: the fourth one also after the stop click that came while it
        // played.
        EXPECT_NEAR(framesToMs(double(clip.lastFrame - clip.firstFrame + 1)).count(),
                    assetLength(expected[i].sound).count(), 30.0);
    }
}

TEST_F(WindowEndToEnd, NothingPlaysAfterTheStopButton) {
    const RecordedRun& r = run();
    const std::size_t frames = r.speakers[0].size();
    ASSERT_GT(r.timeOfFrame(frames), r.stopClickedAt + 2 * kStep)
        << "the speakers were heard long enough after the click for two more steps";
    const auto clips = clipsOn(r.speakers);
    const auto startedAfterClick = std::count_if(clips.begin(), clips.end(), [&](const Clip& c) {
        return r.timeOfFrame(c.firstFrame) > r.stopClickedAt;
    });
    EXPECT_EQ(startedAfterClick, 0);
    ASSERT_FALSE(clips.empty());
    EXPECT_LT(r.timeOfFrame(clips.back().firstFrame), r.stopClickedAt)
        << "the clip playing at the click was the last";
    EXPECT_LT(msAfter(r.stopClickedAt, r.timeOfFrame(clips.back().firstFrame)), 800.0)
        << "the click came while the last step's clip played";
}

TEST_F(WindowEndToEnd, CanvasShowsThePictureOfTheCurrentStep) {
    const RecordedRun& r = run();
    const auto steps = heardSteps(r, clipsOn(r.speakers));
    ASSERT_GE(steps.size(), 5u);
    ASSERT_EQ(steps.front().kind, Kind::Left);

    // What the screen should show at a time, and what it may show this close to a change.
    const auto expectedAt = [&](Clock::time_point t) {
        std::vector<Kind> allowed;
        const auto add = [&](Kind kind) {
            if (std::find(allowed.begin(), allowed.end(), kind) == allowed.end()) {
                allowed.push_back(kind);
            }
        };
        // The window first appears with the left step, which runs before it is shown.
        Kind current = Kind::Left;
        std::vector<std::pair<Clock::time_point, Kind>> changes;
        changes.reserve(steps.size() + 1);
        for (const HeardStep& step : steps) {
            changes.emplace_back(step.begins, step.kind);
        }
        changes.emplace_back(r.stopClickedAt, Kind::Idle);
        std::sort(changes.begin(), changes.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [at, kind] : changes) {
            if (at > r.stopClickedAt && kind != Kind::Idle) {
                continue;
            }
            if (t >= at - kSlack && t < at + kSlack) {
                add(current);
                add(kind);
            }
            if (t >= at) {
                current = kind;
            }
        }
        add(current);
        return allowed;
    };

    std::size_t firstPainted = 0;
    while (firstPainted < r.grabs.size() && r.grabs[firstPainted].shown == Kind::Other) {
        ++firstPainted;
    }
    ASSERT_LT(firstPainted, r.grabs.size()) << "the canvas never showed a picture";
    EXPECT_EQ(nameOf(r.grabs[firstPainted].shown), std::string("left"))
        << "the window is first shown with the left step";

    std::array<int, 4> seen{};
    std::ostringstream wrong;
    for (std::size_t i = firstPainted; i < r.grabs.size(); ++i) {
        const Grab& grab = r.grabs[i];
        const auto allowed = expectedAt(grab.at);
        if (std::find(allowed.begin(), allowed.end(), grab.shown) == allowed.end()) {
            wrong << "  " << msAfter(grab.at, steps.front().begins) << " ms: " << nameOf(grab.shown)
                  << ", expected " << nameOf(allowed.front()) << "\n";
        }
        if (grab.shown != Kind::Other) {
            ++seen[std::size_t(grab.shown)];
        }
    }
    EXPECT_EQ(wrong.str(), "") << "grabs that show the wrong picture (ms after the first clip)";
    for (const Kind kind : {Kind::Left, Kind::Right, Kind::Both, Kind::Idle}) {
        EXPECT_GT(seen[std::size_t(kind)], 3) << nameOf(kind) << " was hardly ever on screen";
    }
    EXPECT_EQ(nameOf(r.grabs.back().shown), std::string("idle")) << "after the stop";
}

TEST_F(WindowEndToEnd, ClosingTheWindowEndsTheProgramWithExitCode0) {
    ASSERT_TRUE(run().exitCode.has_value()) << "still running 10 s after the close";
    EXPECT_EQ(*run().exitCode, 0);
}

// A click area of the picture plays when the left button is let go over it, wherever the button
// was pressed; a press on it let go elsewhere plays nothing. The picture shows what played (the
// handler plays the clip and shows its picture together) and the speakers hear it.
TEST(ClickAreasOnScreen, AnswerTheButtonLetGoOverThem) {
    hc::test::MainWindowOnScreen window(HC_PROGRAM_PATH, {});
    ASSERT_TRUE(window.shown()) << "no main window";
    const auto pictureIs = [&](Kind kind) {
        return window.canvas() == kind;
    };
    window.click("按钮2");
    ASSERT_TRUE(hc::testing::eventually([&] { return pictureIs(Kind::Idle); }, 3s));

    const ScreenRect picture = hc::test::clientRectOf("画板3");
    const std::pair<int, int> nowhere{picture.x + 130, picture.y + 120}; // no area there
    const struct {
        const char* name;
        std::pair<int, int> from;
        std::pair<int, int> to;
        Kind plays; // Idle: nothing
    } rows[] = {
        {"pressed elsewhere, let go over the right speaker", nowhere,
         hc::test::centreOf("透明标签2"), Kind::Right},
        {"pressed over the left speaker, let go elsewhere", hc::test::centreOf("透明标签1"),
         nowhere, Kind::Idle},
        {"pressed over the left speaker, let go over the monitor", hc::test::centreOf("透明标签1"),
         hc::test::centreOf("透明标签3"), Kind::Both},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        hc::testing::MonitorCapture speakers;
        // Whatever played before has ended: the speakers are quiet for a while.
        ASSERT_TRUE(hc::testing::eventually(
            [&] {
                return speakers.frames() > std::size_t{kFrameRateHz} / 4 &&
                       Clock::now() - speakers.lastLoudAt() > 300ms;
            },
            3s));
        ASSERT_TRUE(pictureIs(Kind::Idle));
        speakers.clear();
        window.program().drag(window.id(), row.from.first, row.from.second, row.to.first,
                              row.to.second);
        if (row.plays != Kind::Idle) {
            EXPECT_TRUE(hc::testing::eventually([&] { return pictureIs(row.plays); }, 1s))
                << nameOf(window.canvas());
            EXPECT_TRUE(hc::testing::eventually(
                [&] { return speakers.firstLoudAt() != Clock::time_point{}; }, 2s))
                << "nothing heard";
            EXPECT_TRUE(hc::testing::eventually([&] { return pictureIs(Kind::Idle); }, 2s));
        } else {
            // Longer than a click area shows its picture.
            EXPECT_FALSE(hc::testing::eventually([&] { return !pictureIs(Kind::Idle); }, 1500ms))
                << nameOf(window.canvas());
            EXPECT_EQ(speakers.firstLoudAt(), Clock::time_point{}) << "a clip was heard";
        }
    }
    window.close();
    EXPECT_EQ(window.program().waitForExit(10s), 0);
}

// The window worked with the keyboard alone, keys sent as a keyboard sends them: Tab moves a
// visible focus through the buttons in reading order, Space and Return press the focused one, the
// menu key and Shift+F10 open the device menu, and during the record test's blocking wait a key
// waits for the end of the wait like any other input.
TEST(KeyboardOnScreen, ReachesPressesAndOpensTheMenuWithKeysAlone) {
    hc::test::MainWindowOnScreen window(HC_PROGRAM_PATH, {});
    ASSERT_TRUE(window.shown()) << "no main window";
    hc::test::ProgramOnScreen& keys = window.program();
    // Each button's look without the focus, as the screen shows it now (the pointer away).
    std::map<std::string, Image> unfocused;
    const auto rest = [&](const std::string& control) {
        unfocused[control] = window.restingLook(control);
    };
    const auto focused = [&](const std::string& control) {
        return hc::testing::eventually(
            [&] {
                return hc::test::framePixelsApart(window.look(control), unfocused[control]) > 20;
            },
            2s);
    };
    const auto unfocusedNow = [&](const std::string& control) {
        return hc::testing::eventually(
            [&] {
                return hc::test::framePixelsApart(window.look(control), unfocused[control]) < 4;
            },
            2s);
    };
    for (const char* button : {"按钮2", "按钮1", "录音按钮"}) {
        rest(button);
    }

    keys.pressKey("Tab");
    EXPECT_TRUE(focused("按钮2")) << "Tab does not show the focus on 停止, the first button";
    EXPECT_TRUE(unfocusedNow("录音按钮"));
    keys.pressKey("space");
    EXPECT_TRUE(hc::testing::eventually([&] { return window.canvas() == Kind::Idle; }, 3s))
        << "Space did not press 停止";
    rest("按钮1"); // enabled now that the cycle has stopped

    keys.pressKey("Tab");
    EXPECT_TRUE(focused("按钮1")) << "Tab does not move on to 播放";
    EXPECT_TRUE(unfocusedNow("按钮2"));
    keys.pressKey("Return");
    EXPECT_TRUE(hc::testing::eventually([&] { return window.canvas() != Kind::Idle; }, 3s))
        << "Return did not press 播放";

    // 播放 is disabled while the cycle runs, so the focus has moved on to the record button.
    EXPECT_TRUE(focused("录音按钮"));
    for (const char* opener : {"Menu", "Shift_L+F10"}) {
        SCOPED_TRACE(opener);
        keys.pressKey(opener);
        EXPECT_TRUE(keys.waitForPopup(true, 3s)) << "no menu";
        keys.pressKey("Escape");
        EXPECT_TRUE(keys.waitForPopup(false, 3s)) << "the menu stayed";
    }

    // The record test by keyboard, then Shift+F10 inside its blocking wait over the playback:
    // no menu until the wait is over, then the held key opens it.
    keys.pressKey("space");
    const Image playingBack = hc::test::drawnButton("正在回播,请收听", 167, 25, false);
    const auto showsPlayback = [&] {
        return hc::test::facePixelsApart(window.look("录音按钮"), playingBack) < 20;
    };
    ASSERT_TRUE(hc::testing::eventually(showsPlayback, 6s))
        << "Space did not start the record test";
    keys.pressKey("Shift_L+F10");
    EXPECT_FALSE(keys.waitForPopup(true, 700ms)) << "a menu inside the blocking wait";
    EXPECT_TRUE(showsPlayback()) << "the wait ended before the check";
    EXPECT_TRUE(keys.waitForPopup(true, 4s)) << "the key held back by the wait was lost";
    EXPECT_FALSE(showsPlayback());
    keys.pressKey("Escape");
    EXPECT_TRUE(keys.waitForPopup(false, 3s));

    window.close();
    EXPECT_EQ(window.program().waitForExit(10s), 0);
}
