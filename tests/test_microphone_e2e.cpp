// The real program on the private screen while its microphone comes and goes, against a private
// PulseAudio and a private PipeWire. The speakers play a tone of their own (1000 Hz) besides the
// program's voice clips, and the microphone a 440 Hz tone: whatever the window shows or the record
// test saves must come from the microphone, never from the speakers' monitor.
#include "runtime/draw/image.h"
#include "tests/support/main_window_on_screen.h"
#include "tests/support/pulse_fixture.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/sound_rig.h"
#include "tests/support/window_view.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace hc::test {
namespace {

namespace fs = std::filesystem;
namespace rig = hc::testing;
using namespace std::chrono_literals;

constexpr double kAmplitude = 8000.0;
// 440 Hz lies in bands 3 and 4 of the spectrum, 1000 Hz in bands 8 and 9 (512-point transform at
// 16000 Hz; band j covers bins 4j-4 to 4j+2).
constexpr double kMicHz = 440.0;
constexpr std::initializer_list<int> kMicBands{3, 4};
constexpr double kSpeakersHz = 1000.0;
constexpr std::initializer_list<int> kSpeakersBands{8, 9};
// Generous bounds for things to happen; how fast they happen is measured by scripts/measure-mic.
constexpr auto kSoon = 10s;
// How long to keep looking at something that must not change.
constexpr auto kWatch = 2s;

std::unique_ptr<rig::MicFeed> toneInto(double hz, const char* sink) {
    return std::make_unique<rig::MicFeed>(
        rig::sine(hz, kAmplitude, rig::kMicRateHz, static_cast<std::size_t>(rig::kMicRateHz)), true,
        sink);
}

class Window : public MainWindowOnScreen {
public:
    using MainWindowOnScreen::MainWindowOnScreen;

    // Every band of `bands` stands high (`high`), or every one is low.
    bool bands(std::initializer_list<int> bands, bool high) const {
        const Image shot = look("画板2");
        return std::all_of(bands.begin(), bands.end(), [&](int band) {
            const int top = barTop(shot, band);
            return high ? top <= kHighBarTop : top >= kLowBarTop;
        });
    }
    // Whether any band of `bands` stands high.
    bool bandsAnyHigh(std::initializer_list<int> bands) const {
        const Image shot = look("画板2");
        return std::any_of(bands.begin(), bands.end(),
                           [&](int band) { return barTop(shot, band) <= kHighBarTop; });
    }
    // Where the label over the trace has ink: dark pixels, which neither the canvas's background
    // nor the trace or the bars ever are. Another text has other ink.
    std::set<std::pair<int, int>> labelInk() const {
        const Image label = look("透明标签5");
        std::set<std::pair<int, int>> ink;
        for (int y = 0; y < label.height; ++y) {
            for (int x = 0; x < label.width; ++x) {
                const Color c = label.at(x, y);
                if (redOf(c) + greenOf(c) + blueOf(c) < 200) {
                    ink.insert({x, y});
                }
            }
        }
        return ink;
    }
    // At rest: the microphone's and the speakers' bands low, the trace a flat line.
    bool atRest() const {
        return bands(kMicBands, false) && bands(kSpeakersBands, false) && traceRows() <= 2;
    }
    std::string describe() const {
        const Image shot = look("画板2");
        std::ostringstream out;
        for (const int band : {3, 4, 8, 9}) {
            out << "band " << band << " bar top " << barTop(shot, band) << "; ";
        }
        out << "trace on " << traceRows() << " rows";
        return out.str();
    }
    // Whether a message box has appeared.
    bool boxShown(std::chrono::milliseconds within) {
        return program().waitForWindow("信息", within).has_value();
    }
};

// Looks again and again for `watch`; true when `holds` held at every look.
bool throughout(const std::function<bool()>& holds, std::chrono::milliseconds watch) {
    const auto until = rig::Clock::now() + watch;
    while (rig::Clock::now() < until) {
        if (!holds()) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return holds();
}

std::set<std::string> listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        names.insert(entry.path().lexically_relative(folder).string());
    }
    return names;
}

class MicrophoneOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig::pactl("info").has_value()) << "the fixture's server must be running";
        speakers_ = toneInto(kSpeakersHz, "speakers");
        mic_ = toneInto(kMicHz, rig::kMicSink);
    }
    void closeAndExit(Window& window) {
        window.close();
        EXPECT_EQ(window.program().waitForExit(20s), 0);
    }

    std::unique_ptr<rig::MicFeed> speakers_;
    std::unique_ptr<rig::MicFeed> mic_;
};

// Only the sinks' monitors at start-up: the live monitor says there is no recording device and
// draws nothing of the speakers; the record test says recording cannot start and leaves the folder
// as it was.
TEST_F(MicrophoneOnScreen, MonitorsOnlyAtStartTheBoxAndTheRecordTestRefuses) {
    const ScratchFolder folder{"hc-microphone-e2e"};
    rig::UnpluggedMicrophone out;
    ASSERT_TRUE(out.out());
    Window window(HC_PROGRAM_PATH, {"TMPDIR=" + folder.path().string()}, "信息");
    ASSERT_TRUE(window.shown()) << "no main window";
    EXPECT_TRUE(window.startUpBoxShown()) << "no box at start-up without a microphone";
    EXPECT_TRUE(throughout([&] { return window.atRest(); }, kWatch)) << window.describe();

    window.click("录音按钮");
    const auto box = window.program().waitForWindow("信息", 8s);
    ASSERT_TRUE(box) << "the record test did not say that recording cannot start";
    window.program().close(*box);
    EXPECT_TRUE(throughout([&] { return listing(folder.path()).empty(); }, kWatch))
        << "the record test wrote into the folder";
    EXPECT_TRUE(window.atRest()) << window.describe();
    closeAndExit(window);
}

// A microphone plugged in after start-up is monitored by itself, as if it had been there, and
// without another box.
TEST_F(MicrophoneOnScreen, PluggedInAfterStartUpIsMonitoredByItself) {
    rig::UnpluggedMicrophone out;
    ASSERT_TRUE(out.out());
    Window window(HC_PROGRAM_PATH, {}, "信息");
    ASSERT_TRUE(window.shown()) << "no main window";
    ASSERT_TRUE(window.startUpBoxShown());
    const auto inkWithout = window.labelInk();

    out.plugIn();
    EXPECT_TRUE(rig::eventually([&] { return window.bands(kMicBands, true); }, kSoon))
        << window.describe();
    // What the speakers play never shows: a captured monitor would hold their bands as high as
    // the microphone's. On PipeWire a source made anew delivers a few clicks in its first
    // seconds, whose bars rise part-way in every band, so the watch is for a tone's height.
    EXPECT_TRUE(throughout([&] { return !window.bandsAnyHigh(kSpeakersBands); }, kWatch))
        << window.describe();
    EXPECT_NE(window.labelInk(), inkWithout) << "the label still says there is no microphone";
    EXPECT_FALSE(window.boxShown(500ms));
    closeAndExit(window);
}

// The microphone is pulled out while the speakers play, and plugged in again, twice: each time the
// displays fall to rest and stay there (never the speakers' tone), the label over the trace says
// so instead of a box, and monitoring resumes by itself once it is back.
TEST_F(MicrophoneOnScreen, PulledOutTheDisplaysRestUntilItIsBack) {
    Window window(HC_PROGRAM_PATH, {});
    ASSERT_TRUE(window.shown()) << "no main window";
    ASSERT_TRUE(rig::eventually([&] { return window.bands(kMicBands, true); }, kSoon))
        << window.describe();
    const auto inkWithMicrophone = window.labelInk();
    ASSERT_FALSE(inkWithMicrophone.empty());

    rig::UnpluggedMicrophone out;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (round > 0) {
            out.unplug();
        }
        ASSERT_TRUE(out.out());
        EXPECT_TRUE(rig::eventually(
            [&] { return window.atRest() && window.labelInk() != inkWithMicrophone; }, kSoon))
            << window.describe();
        EXPECT_TRUE(throughout([&] { return window.atRest(); }, kWatch)) << window.describe();
        EXPECT_FALSE(window.boxShown(100ms)) << "a box for an unplugged microphone";

        out.plugIn();
        EXPECT_TRUE(rig::eventually(
            [&] { return window.bands(kMicBands, true) && window.labelInk() == inkWithMicrophone; },
            kSoon))
            << window.describe();
    }
    closeAndExit(window);
}

// The microphone is pulled out half-way through a record test: the user is told, abc.wav holds
// the microphone's tone up to then and nothing of the speakers', and that is what is played back.
TEST_F(MicrophoneOnScreen, PulledOutDuringARecordingNothingElseEntersTheFile) {
    const ScratchFolder folder{"hc-microphone-e2e"};
    const fs::path recording = folder.path() / "abc.wav";
    Window window(HC_PROGRAM_PATH, {"TMPDIR=" + folder.path().string()});
    ASSERT_TRUE(window.shown()) << "no main window";
    ASSERT_TRUE(rig::eventually([&] { return window.bands(kMicBands, true); }, kSoon));

    window.click("录音按钮");
    ASSERT_TRUE(rig::eventually(
        [] {
            const auto streams = rig::pactl("list source-outputs");
            return streams && streams->find("\"recording\"") != std::string::npos;
        },
        kSoon))
        << "the recording never started";
    // Some of the microphone's tone goes in first.
    std::this_thread::sleep_for(600ms);
    rig::UnpluggedMicrophone out;
    ASSERT_TRUE(out.out());

    const auto box = window.program().waitForWindow("信息", 8s);
    ASSERT_TRUE(box) << "the user was not told that the recording was cut short";
    ASSERT_TRUE(fs::exists(recording)) << "nothing saved";
    std::ifstream in(recording, std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
    ASSERT_GT(file.size(), 44u);
    const auto samples = rig::pcmSamples(std::span(file).subspan(44), 16);
    constexpr int kRateHz = 8000; // the recorder's default format, mono 16-bit
    const double seconds = static_cast<double>(samples.size()) / kRateHz;
    EXPECT_GE(seconds, 0.2);
    EXPECT_LE(seconds, 1.6) << "the recording went on after its microphone went";
    EXPECT_GT(rig::toneAmplitude(samples, kMicHz, kRateHz), kAmplitude / 4);
    EXPECT_LT(rig::toneAmplitude(samples, kSpeakersHz, kRateHz), kAmplitude / 80)
        << "the speakers' tone entered the recording";

    // Played back once the box is closed, alone on the speakers.
    speakers_.reset();
    rig::MonitorCapture speakers;
    window.program().close(*box);
    EXPECT_TRUE(rig::eventually(
        [&] {
            return speakers.frames() >
                   static_cast<std::size_t>((seconds + 1.0) * rig::kSpeakersRateHz);
        },
        kSoon));
    const auto heard = speakers.channels();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_GT(rig::toneAmplitude(heard[0], kMicHz, rig::kSpeakersRateHz), kAmplitude / 40)
        << "the recording was not played back";
    closeAndExit(window);
}

} // namespace
} // namespace hc::test
