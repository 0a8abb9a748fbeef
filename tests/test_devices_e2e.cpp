// The device choice of the real program on the private screen and sound server, with a headset
// plugged in beside the rig's speakers and microphone: a tone of its own plays into each
// microphone (440 Hz into the rig's, 2000 Hz into the headset's), and the speakers and the
// headphones are each read back from their monitors. Devices named on the command line, devices
// chosen from the window's context menu (following at once, remembered for the next run), and a
// remembered device that is gone (the defaults in use, and the device again once it is back).
#include "runtime/draw/image.h"
#include "tests/support/headset_devices.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/screen.h"
#include "tests/support/sound_rig.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace hc::test {
namespace {

using namespace std::chrono_literals;
namespace rig = hc::testing;
using rig::HeadsetPlugged;

// ---- The tones and what the spectrum shows of them ----------------------------------------------

// 440 Hz is bin 14.08 of the 512-point transform at 16000 Hz and 2000 Hz bin 64; band j covers
// bins 4j-4 to 4j+2, so bands 3 and 4 hold the first and bands 16 and 17 the second, far apart.
constexpr double kRigToneHz = 440.0;
constexpr double kHeadsetToneHz = 2000.0;
constexpr double kToneAmplitude = 3000.0;
constexpr int kRigToneBands[] = {3, 4};
constexpr int kHeadsetToneBands[] = {16, 17};

constexpr ScreenRect kSpectrumCanvas{16, 27, 256, 72};
constexpr int kBarFloor = 63;
// A point of the window with no control under it, for the right click.
constexpr int kMenuX = 100;
constexpr int kMenuY = 240;

// The bound for the displays and the sound to follow a choice.
constexpr auto kFollowLimit = 2s;

bool isGradient(Color c) { // the bar colours: red at the top shading to yellow, no blue
    return c != rgb(255, 255, 255) && redOf(c) >= 250 && blueOf(c) <= 8;
}

// The first row of a band's bar (gradient in all three of its columns); the floor row when the
// band rests.
int barTop(const Image& spectrum, int band) {
    for (int y = 0; y <= kBarFloor; ++y) {
        bool all = true;
        for (int x = 4 * band - 3; x <= 4 * band - 1; ++x) {
            all = all && isGradient(spectrum.at(x, y));
        }
        if (all) {
            return y;
        }
    }
    return kBarFloor + 1;
}

// Whether the spectrum shows `high` standing near the top and `low` down near the floor: one
// microphone's tone, and not the other's.
struct SpectrumLook {
    bool matches = false;
    std::string report;
};

template <std::size_t N>
SpectrumLook lookForTone(const ProgramOnScreen& program, const ScreenRect& client,
                         const int (&high)[N], const int (&low)[N]) {
    const Image spectrum = program.grab({client.x + kSpectrumCanvas.x, client.y + kSpectrumCanvas.y,
                                         kSpectrumCanvas.width, kSpectrumCanvas.height});
    SpectrumLook look{true, {}};
    std::ostringstream report;
    for (const int band : high) {
        const int top = barTop(spectrum, band);
        report << "band " << band << " top " << top << "; ";
        look.matches = look.matches && top <= 10;
    }
    for (const int band : low) {
        const int top = barTop(spectrum, band);
        report << "band " << band << " top " << top << "; ";
        look.matches = look.matches && top >= kBarFloor - 6;
    }
    look.report = report.str();
    return look;
}

template <std::size_t N>
SpectrumLook waitForTone(const ProgramOnScreen& program, const ScreenRect& client,
                         const int (&high)[N], const int (&low)[N],
                         std::chrono::milliseconds limit) {
    SpectrumLook last;
    rig::eventually(
        [&] {
            last = lookForTone(program, client, high, low);
            return last.matches;
        },
        limit);
    return last;
}

// ---- The outputs ------------------------------------------------------------------------------

// Both outputs read back from the moment the object is made.
struct Outputs {
    rig::MonitorCapture speakers{200, rig::kSpeakersMonitor};
    rig::MonitorCapture headphones{200, HeadsetPlugged::kOutputMonitor};

    void clear() {
        speakers.clear();
        headphones.clear();
    }
};

// Waits until `heard` has sounded `clips` clips; whether it did within `limit`.
bool clipsHeard(const rig::MonitorCapture& heard, std::size_t clips,
                std::chrono::milliseconds limit) {
    return rig::eventually([&] { return rig::clipsOn(heard.channels()).size() >= clips; }, limit);
}

// Where the server's streams go, for the message of a failed check.
std::string streams() {
    return "server: " + rig::pactl("info").value_or("?") + "\nsink inputs:\n" +
           rig::pactl("list short sink-inputs").value_or("?") + "\nsinks:\n" +
           rig::pactl("list short sinks").value_or("?");
}

std::size_t clipCount(const rig::MonitorCapture& capture) {
    return rig::clipsOn(capture.channels()).size();
}

// ---- The program ----------------------------------------------------------------------------

// The output of `headset-check --list-devices`: the names in the order the menu lists them.
struct Listing {
    std::vector<std::string> outputs;
    std::vector<std::string> inputs;
};

Listing listDevices() {
    Listing listing;
    std::FILE* pipe = ::popen((std::string(HC_PROGRAM_PATH) + " --list-devices").c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run --list-devices";
        return listing;
    }
    std::vector<std::string>* section = nullptr;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        const std::string text(line);
        if (text.rfind("Outputs:", 0) == 0) {
            section = &listing.outputs;
        } else if (text.rfind("Inputs:", 0) == 0) {
            section = &listing.inputs;
        } else if (section != nullptr && text.size() > 2) {
            std::istringstream words(text.substr(2));
            std::string name;
            words >> name;
            section->push_back(name);
        }
    }
    EXPECT_EQ(::pclose(pipe), 0) << "--list-devices failed";
    return listing;
}

// The real program with the settings folder of the test's own.
class ProgramRun {
public:
    ProgramRun(const std::filesystem::path& config, const std::vector<std::string>& arguments = {})
        : program_(HC_PROGRAM_PATH, {"XDG_CONFIG_HOME=" + config.string()}, arguments) {
        window_ = program_.waitForWindow("headset-check", 20s);
        if (window_) {
            client_ = program_.clientRect(*window_);
        }
    }
    ~ProgramRun() {
        if (window_) {
            program_.close(*window_);
            EXPECT_EQ(program_.waitForExit(10s), 0);
        }
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool shown() const { return window_.has_value(); }
    const ProgramOnScreen& program() const { return program_; }
    ProgramOnScreen& program() { return program_; }
    const ScreenRect& client() const { return client_; }

    // Picks a line of the context menu as a user at the keyboard would: the menu opened with a
    // right click, then Down once for each line up to the wanted one (headings are skipped),
    // then Return. `line` counts the menu's choosable lines from 0: "系统默认" and the outputs,
    // then "系统默认" and the inputs. Whether the menu opened and closed again.
    bool pickFromMenu(int line) {
        program_.rightClick(*window_, kMenuX, kMenuY);
        if (!program_.waitForPopup(true, 5s)) {
            return false;
        }
        for (int i = 0; i <= line; ++i) {
            program_.pressKey("Down");
        }
        program_.pressKey("Return");
        return program_.waitForPopup(false, 5s);
    }

private:
    ProgramOnScreen program_;
    std::optional<unsigned long> window_;
    ScreenRect client_{};
};

int menuLineOfOutput(const Listing& listing, const std::string& name) {
    for (std::size_t i = 0; i < listing.outputs.size(); ++i) {
        if (listing.outputs[i] == name) {
            return static_cast<int>(i) + 1;
        }
    }
    ADD_FAILURE() << "no output " << name << " listed";
    return 0;
}

int menuLineOfInput(const Listing& listing, const std::string& name) {
    for (std::size_t i = 0; i < listing.inputs.size(); ++i) {
        if (listing.inputs[i] == name) {
            return static_cast<int>(listing.outputs.size() + 1 + i) + 1;
        }
    }
    ADD_FAILURE() << "no input " << name << " listed";
    return 0;
}

std::string settingsText(const std::filesystem::path& config) {
    std::ifstream in(config / "headset-check" / "headset-check.conf");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Both microphones hear their tones for the whole test; the headphones get a stream of silence
// too, because an idle sink's monitor delivers late and in bursts.
class DevicesOnScreen : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(headset_->plugged()); }

    std::unique_ptr<HeadsetPlugged> headset_ = std::make_unique<HeadsetPlugged>();
    ScratchFolder config_{"hc-devices-config"};
    rig::MicFeed rigTone_{rig::sine(kRigToneHz, kToneAmplitude, rig::kMicRateHz, 16000), true};
    std::unique_ptr<rig::MicFeed> headsetTone_ = std::make_unique<rig::MicFeed>(
        rig::sine(kHeadsetToneHz, kToneAmplitude, rig::kMicRateHz, 16000), true,
        HeadsetPlugged::kMicSink);
    std::unique_ptr<rig::MicFeed> headphonesAwake_ = std::make_unique<rig::MicFeed>(
        std::vector<std::int16_t>(1600, 0), true, HeadsetPlugged::kOutput);
};

TEST_F(DevicesOnScreen, DevicesNamedOnTheCommandLineAreTheOnlyOnesUsed) {
    Outputs outputs;
    ProgramRun run(config_.path(),
                   {"--output", HeadsetPlugged::kOutput, "--input", HeadsetPlugged::kMic});
    ASSERT_TRUE(run.shown());

    const SpectrumLook look =
        waitForTone(run.program(), run.client(), kHeadsetToneBands, kRigToneBands, 15s);
    EXPECT_TRUE(look.matches) << "the headset's tone alone: " << look.report;

    // The channel cycle sounds at least twice in two of its steps; by then the speakers would
    // have had theirs.
    EXPECT_TRUE(clipsHeard(outputs.headphones, 3, 10s)) << "clips on the headphones";
    EXPECT_EQ(clipCount(outputs.speakers), 0U) << "clips on the speakers";

    // A run's devices are not remembered.
    EXPECT_EQ(settingsText(config_.path()), "");
}

// The server's default source is the speakers' monitor for as long as this lives.
class MonitorAsDefaultSource {
public:
    MonitorAsDefaultSource() {
        set_ = rig::pactl("set-default-source speakers.monitor").has_value() &&
               // PipeWire's session manager applies a new default a moment after pactl returns.
               rig::eventually(
                   [] {
                       const auto info = rig::pactl("info");
                       return info &&
                              info->find("Default Source: speakers.monitor\n") != std::string::npos;
                   },
                   5s);
    }
    ~MonitorAsDefaultSource() { rig::pactl("set-default-source mic"); }
    MonitorAsDefaultSource(const MonitorAsDefaultSource&) = delete;
    MonitorAsDefaultSource& operator=(const MonitorAsDefaultSource&) = delete;
    bool set() const { return set_; }

private:
    bool set_ = false;
};

// A microphone named on the command line, or remembered from the menu, is the one in use while
// the server's default source is a monitor: the start-up says nothing about a missing
// microphone (its box would hold the window back until dismissed), and that microphone's tone
// is drawn.
TEST_F(DevicesOnScreen, AChosenMicrophoneServesWhileTheDefaultSourceIsAMonitor) {
    struct Row {
        const char* what;
        std::vector<std::string> arguments;
        std::string remembered; // the settings file's text
    };
    const Row rows[] = {
        {"named", {"--input", HeadsetPlugged::kMic}, ""},
        {"remembered", {}, std::string("[devices]\ninput=") + HeadsetPlugged::kMic + "\n"},
    };
    const MonitorAsDefaultSource monitor;
    ASSERT_TRUE(monitor.set()) << "the server never took the monitor as its default";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const ScratchFolder config("hc-devices-monitor-default");
        std::filesystem::create_directories(config.path() / "headset-check");
        std::ofstream(config.path() / "headset-check" / "headset-check.conf") << row.remembered;
        ProgramRun run(config.path(), row.arguments);
        EXPECT_FALSE(run.program().waitForWindow("信息", 0ms).has_value())
            << "a box said there is no microphone";
        ASSERT_TRUE(run.shown()) << "the window never came";
        const SpectrumLook look =
            waitForTone(run.program(), run.client(), kHeadsetToneBands, kRigToneBands, 15s);
        EXPECT_TRUE(look.matches) << "the headset's tone alone: " << look.report;
    }
}

TEST_F(DevicesOnScreen, MenuChoiceFollowsAtOnceAndIsRememberedForTheNextRun) {
    const Listing listing = listDevices();
    Outputs outputs;
    {
        ProgramRun run(config_.path());
        ASSERT_TRUE(run.shown());
        EXPECT_TRUE(clipsHeard(outputs.speakers, 2, 10s)) << "the default output at first";
        const SpectrumLook before =
            waitForTone(run.program(), run.client(), kRigToneBands, kHeadsetToneBands, 15s);
        EXPECT_TRUE(before.matches) << "the default microphone at first: " << before.report;

        ASSERT_TRUE(run.pickFromMenu(menuLineOfOutput(listing, HeadsetPlugged::kOutput)));
        outputs.clear();
        EXPECT_TRUE(rig::eventually(
            [&] { return outputs.headphones.firstLoudAt() != rig::Clock::time_point{}; },
            kFollowLimit))
            << "nothing on the headphones within 2 s of the choice";
        // From the next clip on, the headphones alone.
        ASSERT_TRUE(clipsHeard(outputs.headphones, 2, 10s));
        outputs.speakers.clear();
        ASSERT_TRUE(clipsHeard(outputs.headphones, 4, 10s));
        EXPECT_EQ(clipCount(outputs.speakers), 0U) << "clips on the speakers after the choice";

        ASSERT_TRUE(run.pickFromMenu(menuLineOfInput(listing, HeadsetPlugged::kMic)));
        const SpectrumLook after = waitForTone(run.program(), run.client(), kHeadsetToneBands,
                                               kRigToneBands, kFollowLimit);
        EXPECT_TRUE(after.matches)
            << "the headset's tone within 2 s of the choice: " << after.report;
    }
    const std::string remembered = settingsText(config_.path());
    EXPECT_NE(remembered.find(std::string("output=") + HeadsetPlugged::kOutput), std::string::npos)
        << remembered;
    EXPECT_NE(remembered.find(std::string("input=") + HeadsetPlugged::kMic), std::string::npos)
        << remembered;

    outputs.clear();
    ProgramRun next(config_.path());
    ASSERT_TRUE(next.shown());
    const SpectrumLook look =
        waitForTone(next.program(), next.client(), kHeadsetToneBands, kRigToneBands, 15s);
    EXPECT_TRUE(look.matches) << "the remembered microphone in the next run: " << look.report;
    EXPECT_TRUE(clipsHeard(outputs.headphones, 3, 10s)) << "the remembered output in the next run";
    EXPECT_EQ(clipCount(outputs.speakers), 0U);
}

TEST_F(DevicesOnScreen, RememberedDevicesThatAreGoneLeaveTheDefaultsInUseUntilTheyAreBack) {
    {
        const Listing listing = listDevices();
        ProgramRun run(config_.path());
        ASSERT_TRUE(run.shown());
        ASSERT_TRUE(run.pickFromMenu(menuLineOfOutput(listing, HeadsetPlugged::kOutput)));
        ASSERT_TRUE(run.pickFromMenu(menuLineOfInput(listing, HeadsetPlugged::kMic)));
    }
    // The feeds go first: the server would move them to the speakers when their sinks go.
    headphonesAwake_.reset();
    headsetTone_.reset();
    headset_->unplug();

    Outputs outputs{};
    ProgramRun run(config_.path());
    ASSERT_TRUE(run.shown());
    const SpectrumLook fallback =
        waitForTone(run.program(), run.client(), kRigToneBands, kHeadsetToneBands, 15s);
    EXPECT_TRUE(fallback.matches) << "the default microphone: " << fallback.report;
    EXPECT_TRUE(clipsHeard(outputs.speakers, 2, 10s)) << "the default output\n" << streams();

    // Plugged in again, the remembered devices take over by themselves.
    headset_ = std::make_unique<HeadsetPlugged>();
    ASSERT_TRUE(headset_->plugged());
    rig::MicFeed headsetTone(rig::sine(kHeadsetToneHz, kToneAmplitude, rig::kMicRateHz, 16000),
                             true, HeadsetPlugged::kMicSink);
    rig::MicFeed headphonesAwake(std::vector<std::int16_t>(1600, 0), true, HeadsetPlugged::kOutput);
    rig::MonitorCapture headphones(200, HeadsetPlugged::kOutputMonitor);
    const SpectrumLook back =
        waitForTone(run.program(), run.client(), kHeadsetToneBands, kRigToneBands, 15s);
    EXPECT_TRUE(back.matches) << "the remembered microphone once it is back: " << back.report;
    EXPECT_TRUE(clipsHeard(headphones, 2, 10s)) << "the remembered output once it is back";
}

} // namespace
} // namespace hc::test
