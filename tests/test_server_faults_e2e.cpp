// The real program on the private screen while the private sound server fails under it: the
// server is killed under the live monitor and a clip of the channel cycle, and again during a
// record test; the window keeps answering clicks, the monitor on screen comes back by itself once
// the server is back, and the window closes with exit code 0. And the default microphone changes
// while the program runs: the spectrum on screen follows it.
#include "runtime/draw/image.h"
#include "tests/support/main_window_on_screen.h"
#include "tests/support/pulse_fixture.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/sound_rig.h"
#include "tests/support/window_view.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace hc::test {
namespace {

namespace fs = std::filesystem;
namespace rig = hc::testing;
using namespace std::chrono_literals;
using rig::Clock;

// 440 Hz lies in bands 3 and 4 of the spectrum, 1000 Hz in bands 8 and 9 (512-point transform at
// 16000 Hz; band j covers bins 4j-4 to 4j+2).
constexpr double kMicHz = 440.0;
constexpr std::array kMicBands{3, 4};
constexpr double kHeadsetHz = 1000.0;
constexpr std::array kHeadsetBands{8, 9};
constexpr double kAmplitude = 3000.0;

// What the program promises: the live monitor is back this soon after the server is reachable.
constexpr auto kResumeLimit = 3s;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// One second of a tone: a whole number of periods, so the loop has no seam.
std::unique_ptr<rig::MicFeed> toneInto(double hz, const char* sink = rig::kMicSink) {
    return std::make_unique<rig::MicFeed>(
        rig::sine(hz, kAmplitude, rig::kMicRateHz, static_cast<std::size_t>(rig::kMicRateHz)), true,
        sink);
}

// The running program's main window, and what its spectrum shows.
class Window : public MainWindowOnScreen {
public:
    explicit Window(const std::vector<std::string>& environment)
        : MainWindowOnScreen(HC_PROGRAM_PATH, environment) {}

    // Every band of `bands` stands high (`high`), or every one is low.
    bool bands(std::initializer_list<int> bands, bool high) const {
        const Image shot = look("画板2");
        for (const int band : bands) {
            const int top = barTop(shot, band);
            if (high ? top > kHighBarTop : top < kLowBarTop) {
                return false;
            }
        }
        return true;
    }
    std::string describeBands(std::initializer_list<int> bands) const {
        const Image shot = look("画板2");
        std::ostringstream out;
        for (const int band : bands) {
            out << "band " << band << " bar top " << barTop(shot, band) << "; ";
        }
        return out.str();
    }
};

bool showsChannelStep(CanvasPicture picture) {
    return picture == CanvasPicture::Left || picture == CanvasPicture::Right ||
           picture == CanvasPicture::Both;
}

class ServerFaultsOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig::pactl("info").has_value()) << "the pulse fixture's server must be running";
    }
    void TearDown() override {
        // Whatever happened above, the next test finds the fixture's server running and warm.
        if (!rig::pactl("info").has_value()) {
            EXPECT_EQ(rig::runFixtureScript("pulse-start"), 0);
        }
    }
};

// Brings the server of `outage` back, feeds the tone as soon as the microphone exists again and
// watches the screen: how long after the server's socket appeared the tone's bands stood high,
// or nothing if they did not within 10 s. Leaves the tone off and the bands low again.
std::optional<Clock::duration> resumeAfter(rig::ServerOutage& outage, Window& window) {
    std::thread starter([&] { outage.end(); });
    std::unique_ptr<rig::MicFeed> tone;
    const bool microphoneBack = rig::eventually(
        [&] {
            if (!outage.reachable()) {
                return false;
            }
            const auto sinks = rig::pactl("list short sinks");
            return sinks && sinks->find(rig::kMicSink) != std::string::npos;
        },
        30s);
    std::optional<Clock::duration> resumed;
    if (microphoneBack) {
        tone = toneInto(kMicHz);
        if (rig::eventually(
                [&] {
                    return window.bands({kMicBands[0], kMicBands[1]}, true);
                },
                10s)) {
            resumed = Clock::now() - outage.reachableAt();
        }
    }
    starter.join();
    tone.reset();
    EXPECT_TRUE(rig::eventually(
        [&] {
            return window.bands({kMicBands[0], kMicBands[1]}, false);
        },
        5s))
        << window.describeBands({kMicBands[0], kMicBands[1]});
    return resumed;
}

TEST_F(ServerFaultsOnScreen, WindowRidesOutTheServerDyingAndItsMonitorComesBack) {
    const ScratchFolder folder{"hc-faults-e2e"};
    const fs::path recording = folder.path() / "abc.wav";
    auto tone = toneInto(kMicHz);
    Window window({"TMPDIR=" + folder.path().string()});
    ASSERT_TRUE(window.shown()) << "no main window";
    const Image idle = window.restingLook("录音按钮");
    ASSERT_TRUE(rig::eventually(
        [&] {
            return window.bands({kMicBands[0], kMicBands[1]}, true);
        },
        15s))
        << "the monitor never showed the tone: "
        << window.describeBands({kMicBands[0], kMicBands[1]});
    tone.reset();
    ASSERT_TRUE(rig::eventually(
        [&] {
            return window.bands({kMicBands[0], kMicBands[1]}, false);
        },
        5s))
        << window.describeBands({kMicBands[0], kMicBands[1]});

    std::vector<double> resumeMs;

    // The server dies under the live monitor while the channel cycle plays one of its clips.
    {
        SCOPED_TRACE("outage under the monitor and a clip");
        ASSERT_TRUE(rig::eventually([&] { return showsChannelStep(window.canvas()); }, 3s))
            << "the channel cycle does not run: the canvas shows " << nameOf(window.canvas());
        rig::ServerOutage gone;
        // The cycle takes its next step, and plays its clip, with the server gone.
        const CanvasPicture atDeath = window.canvas();
        EXPECT_TRUE(rig::eventually(
            [&] {
                const CanvasPicture now = window.canvas();
                return now != atDeath && (showsChannelStep(now) || now == CanvasPicture::Idle);
            },
            3s))
            << "the channel cycle stopped when the server died: the canvas shows "
            << nameOf(window.canvas());
        ASSERT_TRUE(window.running()) << "the program ended when the server died";

        window.click("按钮2");
        EXPECT_TRUE(rig::eventually([&] { return window.canvas() == CanvasPicture::Idle; }, 3s))
            << "停止 did not bring the idle picture: " << nameOf(window.canvas());
        window.click("按钮1");
        EXPECT_TRUE(rig::eventually([&] { return window.canvas() == CanvasPicture::Left; }, 3s))
            << "播放 did not start the cycle at its left step: " << nameOf(window.canvas());

        const auto resumed = resumeAfter(gone, window);
        ASSERT_TRUE(resumed) << "the monitor did not come back within 10 s";
        resumeMs.push_back(ms(*resumed));
    }

    // The server dies half-way through the record test's two seconds.
    {
        SCOPED_TRACE("outage during a recording");
        window.click("录音按钮");
        window.clickNowhere();
        // The moment of the fault is the test's input: well inside the recording's two seconds.
        std::this_thread::sleep_for(700ms);
        EXPECT_EQ(window.canvas(), CanvasPicture::Idle) << "the record test stops the cycle";
        rig::ServerOutage gone;
        // What was recorded before the death is saved; its playback finds no server, and the
        // test comes to its end.
        EXPECT_TRUE(rig::eventually([&] { return fs::exists(recording); }, 8s))
            << "no abc.wav after the recording's wait";
        // A recording whose server went is cut short, and the user is told so before the
        // playback.
        const auto box = window.program().waitForWindow("信息", 8s);
        ASSERT_TRUE(box) << "the user was not told the recording was cut short";
        window.program().close(*box);
        EXPECT_TRUE(window.steadyLook("录音按钮", 300ms, 10s, [&](const Image& look) {
            return look.pixels == idle.pixels;
        })) << "the record button did not come back after the server died";
        ASSERT_TRUE(window.running()) << "the program ended when the server died";
        window.click("按钮1");
        EXPECT_TRUE(rig::eventually([&] { return window.canvas() == CanvasPicture::Left; }, 3s))
            << "the window did not come back to idle: " << nameOf(window.canvas());
        window.click("按钮2");
        EXPECT_TRUE(rig::eventually([&] { return window.canvas() == CanvasPicture::Idle; }, 3s))
            << nameOf(window.canvas());

        const auto resumed = resumeAfter(gone, window);
        ASSERT_TRUE(resumed) << "the monitor did not come back within 10 s";
        resumeMs.push_back(ms(*resumed));
    }

    for (std::size_t i = 0; i < resumeMs.size(); ++i) {
        std::printf("outage %zu: the tone stood in its bands on screen %.0f ms after the "
                    "server's socket appeared\n",
                    i + 1, resumeMs[i]);
        EXPECT_LT(resumeMs[i], ms(kResumeLimit)) << "outage " << i + 1;
    }

    // A record test on the new connection saves two seconds again.
    fs::remove(recording);
    window.click("录音按钮");
    EXPECT_TRUE(rig::eventually(
        [&] { return fs::exists(recording) && fs::file_size(recording) > 44 + 24000; }, 8s))
        << "no full recording on the new connection";
    // Its playback holds the window for two seconds; the close waits for it.
    window.close();
    EXPECT_EQ(window.program().waitForExit(20s), 0);
}

TEST_F(ServerFaultsOnScreen, MonitorFollowsTheDefaultMicrophone) {
    const rig::SecondMicrophone headset;
    ASSERT_TRUE(headset.loaded());
    const auto mic = toneInto(kMicHz);
    const auto head = toneInto(kHeadsetHz, rig::SecondMicrophone::kSink);
    Window window({});
    ASSERT_TRUE(window.shown()) << "no main window";

    struct Step {
        const char* source = nullptr;
        std::initializer_list<int> heard;
        std::initializer_list<int> absent;
    };
    const Step steps[] = {
        {"mic", {kMicBands[0], kMicBands[1]}, {kHeadsetBands[0], kHeadsetBands[1]}},
        {rig::SecondMicrophone::kSource,
         {kHeadsetBands[0], kHeadsetBands[1]},
         {kMicBands[0], kMicBands[1]}},
        {"mic", {kMicBands[0], kMicBands[1]}, {kHeadsetBands[0], kHeadsetBands[1]}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.source);
        ASSERT_TRUE(rig::pactl(std::string("set-default-source ") + step.source).has_value());
        EXPECT_TRUE(rig::eventually(
            [&] { return window.bands(step.heard, true) && window.bands(step.absent, false); },
            15s))
            << "heard: " << window.describeBands(step.heard)
            << "absent: " << window.describeBands(step.absent);
    }
    window.close();
    EXPECT_EQ(window.program().waitForExit(20s), 0);
}

} // namespace
} // namespace hc::test
