// The real program on the private screen given bad ground and rough handling: a temporary folder
// where abc.wav cannot be written (read-only, missing, or abc.wav a folder), and bursts of clicks
// followed by closing the window during a wait. The program tells the user, comes back to idle,
// touches nothing it should not, plays nothing it should not, and always exits with code 0.
#include "runtime/draw/image.h"
#include "tests/support/main_window_on_screen.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/sound_rig.h"
#include "tests/support/window_view.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace hc::test {
namespace {

namespace fs = std::filesystem;
namespace rig = hc::testing;
using namespace std::chrono_literals;
using rig::Clock;

constexpr double kToneHz = 440.0;
// How long the speakers must have been silent before a clip still sounding after a click counts
// as over: longer than any quiet inside a clip, shorter than the pause step of the channel cycle.
constexpr auto kQuiet = 300ms;
// A clip still sounding after a click ends well within this.
constexpr auto kQuietLimit = 3s;
// A look that holds this long is where the window has come to rest.
constexpr auto kSteady = 300ms;

// Every entry below a folder: kind, size, modification time and, for files, the contents.
using Snapshot = std::map<std::string, std::tuple<bool, std::uintmax_t, std::int64_t, std::string>>;

Snapshot snapshotOf(const fs::path& folder) {
    Snapshot entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat info {};
        ::lstat(entry.path().c_str(), &info);
        std::string contents;
        if (S_ISREG(info.st_mode)) {
            std::ifstream in(entry.path(), std::ios::binary);
            contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        entries[entry.path().lexically_relative(folder).string()] = {
            S_ISDIR(info.st_mode), static_cast<std::uintmax_t>(info.st_size),
            info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec, contents};
    }
    return entries;
}

// The names in a folder, for a folder too large or too odd to read whole; empty when it is
// missing.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        names.insert(it->path().filename().string());
    }
    return names;
}

// Whether this process could create or overwrite abc.wav in `folder`; leaves nothing behind.
bool abcWavWritableIn(const fs::path& folder) {
    const fs::path file = folder / "abc.wav";
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    const bool created = fd >= 0;
    if (!created && errno == EEXIST) {
        fd = ::open(file.c_str(), O_WRONLY); // fails on a folder; never truncates
    }
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    if (created) {
        fs::remove(file);
    }
    return true;
}

// The running program's main window.
class Window : public MainWindowOnScreen {
public:
    explicit Window(const std::vector<std::string>& environment)
        : MainWindowOnScreen(HC_PROGRAM_PATH, environment) {}
};

bool samePixels(const Image& a, const Image& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

// The look of the record button, held for kSteady, once it differs from (`differ`) or equals
// `reference`.
std::optional<Image> recordButtonSteady(Window& window, const Image& reference, bool differ,
                                        std::chrono::milliseconds limit) {
    return window.steadyLook("录音按钮", kSteady, limit, [&](const Image& look) {
        return samePixels(look, reference) != differ;
    });
}

// ---- abc.wav cannot be written ------------------------------------------------------------------

// Where TMPDIR points, prepared below `base`.
struct UnwritableRow {
    const char* name;
    fs::path (*prepare)(const fs::path& base);
};

void PrintTo(const UnwritableRow& row, std::ostream* out) {
    *out << row.name;
}

class UnwritableFolderOnScreen : public ::testing::TestWithParam<UnwritableRow> {};

// The record test runs its two seconds, cannot save, and says so in a message box; nothing is
// played (an older file must not pass for this recording), the folders stay as they were, and the
// record button comes back: a second click runs the test again, with the same outcome.
TEST_P(UnwritableFolderOnScreen, TellsTheUserPlaysNothingAndComesBackToIdle) {
    const ScratchFolder base{"hc-input-e2e"};
    const fs::path tmpdir = GetParam().prepare(base.path());
    ASSERT_FALSE(abcWavWritableIn(tmpdir)) << "the row's folder takes abc.wav after all";
    const Snapshot before = snapshotOf(base.path());
    const std::set<std::string> namesBefore = namesIn(tmpdir);
    const rig::MicFeed tone(
        rig::sine(kToneHz, 8000.0, rig::kMicRateHz, static_cast<std::size_t>(rig::kMicRateHz)),
        true);
    Window window({"TMPDIR=" + tmpdir.string()});
    ASSERT_TRUE(window.shown()) << "no main window";
    rig::MonitorCapture speakers;
    const Image idleAtStart = window.restingLook("录音按钮");

    std::optional<Image> recordingLook;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE("click " + std::to_string(attempt) + " on 录音按钮");
        window.click("录音按钮");
        window.clickNowhere();
        // Within the recording's two seconds: the button shows the test under way.
        const auto during = recordButtonSteady(window, idleAtStart, true, 1500ms);
        ASSERT_TRUE(during) << "the record button does not show a test under way";
        if (recordingLook) {
            EXPECT_TRUE(samePixels(*during, *recordingLook)) << "the second click did not start "
                                                                "the test again";
        } else {
            recordingLook = during;
        }
        // A clip of the channel cycle in flight at the click may sound on; from its end on, the
        // speakers must stay silent.
        ASSERT_TRUE(rig::eventually([&] { return speakers.quietFor(kQuiet); }, kQuietLimit))
            << "the speakers did not fall silent during the recording";
        speakers.clear();

        const auto box = window.program().waitForWindow("信息", 8s);
        ASSERT_TRUE(box) << "the user was not told that abc.wav could not be saved";
        window.program().close(*box);
        window.clickNowhere();

        const auto after = recordButtonSteady(window, *recordingLook, true, 5s);
        ASSERT_TRUE(after) << "the record button did not come back after the message";
        EXPECT_TRUE(samePixels(*after, idleAtStart)) << "the record button looks different from "
                                                        "how it looked before the test";
        EXPECT_EQ(window.canvas(), CanvasPicture::Idle)
            << "the channel cycle runs again: " << nameOf(window.canvas());
        EXPECT_EQ(speakers.firstLoudAt(), Clock::time_point{})
            << "something was played after the failed save";
    }

    window.close();
    EXPECT_EQ(window.program().waitForExit(20s), 0);
    EXPECT_EQ(snapshotOf(base.path()), before) << "the scratch folder was changed";
    EXPECT_EQ(namesIn(tmpdir), namesBefore) << "the folder TMPDIR names was changed";
}

INSTANTIATE_TEST_SUITE_P(Rows, UnwritableFolderOnScreen,
                         ::testing::Values(
                             // No file can be created in sysfs's folders, by root either, and every
                             // Linux has this one: read-only ground without mounting anything.
                             UnwritableRow{"read_only_folder",
                                           [](const fs::path&) {
                                               return fs::path("/sys/kernel");
                                           }},
                             UnwritableRow{"missing_folder",
                                           [](const fs::path& base) {
                                               return base / "gone";
                                           }},
                             UnwritableRow{"abc_wav_is_a_folder",
                                           [](const fs::path& base) {
                                               fs::create_directory(base / "abc.wav");
                                               std::ofstream(base / "abc.wav" / "kept") << "kept";
                                               return base;
                                           }}),
                         [](const auto& row) { return std::string(row.param.name); });

// ---- Bursts of clicks, then closing during a wait ----------------------------------------------

// Every control a user can reach that starts, stops or waits for something. 开始录音 and 停止录音
// lie below the client area (under the docked status bar), out of a user's reach.
constexpr const char* kBurstTargets[] = {"透明标签1", "透明标签2", "透明标签3",
                                         "按钮1",     "按钮2",     "录音按钮"};
constexpr int kBurstClicks = 300;
// Recordings started by queued clicks (two seconds each, then two of playback, one after the
// other) and nested waits all end well within this.
constexpr auto kSettleLimit = 60s;
// Every record test shows itself on the record button from its first moment to its last, so once
// the button has looked idle for this long, longer than the gap between two queued tests, none
// runs and none is left to start.
constexpr auto kIdleStretch = 1500ms;
constexpr auto kExitLimit = 30s;

void burst(Window& window) {
    for (int i = 0; i < kBurstClicks; ++i) {
        window.click(kBurstTargets[static_cast<std::size_t>(i) % std::size(kBurstTargets)]);
        std::this_thread::sleep_for(10ms); // the burst's pace, a hurried user's
    }
}

// Waits until everything the burst started has ended; whether it did.
bool settled(Window& window, const Image& idle) {
    window.clickNowhere();
    return window
        .steadyLook("录音按钮", kIdleStretch, kSettleLimit,
                    [&](const Image& look) { return samePixels(look, idle); })
        .has_value();
}

struct BurstRow {
    const char* name;
    // Ends with the window closed; `idle` is the record button's look before the burst.
    void (*finish)(Window& window, const Image& idle);
};

void PrintTo(const BurstRow& row, std::ostream* out) {
    *out << row.name;
}

class BurstOnScreen : public ::testing::TestWithParam<BurstRow> {};

TEST_P(BurstOnScreen, EndsConsistentAndExitsCleanly) {
    const ScratchFolder folder{"hc-input-e2e"};
    Window window({"TMPDIR=" + folder.path().string()});
    ASSERT_TRUE(window.shown()) << "no main window";
    const Image idle = window.restingLook("录音按钮");
    burst(window);
    GetParam().finish(window, idle);
    EXPECT_EQ(window.program().waitForExit(kExitLimit), 0) << "the program hung or failed";
    const Snapshot left = snapshotOf(folder.path());
    EXPECT_TRUE(left.empty() || (left.size() == 1 && left.count("abc.wav") == 1))
        << "the folder holds more than abc.wav";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BurstOnScreen,
    ::testing::Values(
        // Once everything has settled, 停止 leaves the idle picture and silence.
        BurstRow{
            "stop_then_idle",
            [](Window& window, const Image& idle) {
                ASSERT_TRUE(settled(window, idle))
                    << "the record button did not come back to rest after the burst";
                rig::MonitorCapture speakers;
                window.click("按钮2");
                EXPECT_TRUE(
                    rig::eventually([&] { return window.canvas() == CanvasPicture::Idle; }, 5s))
                    << nameOf(window.canvas());
                // A clip under way plays to its end; after that, nothing more.
                EXPECT_TRUE(rig::eventually([&] { return speakers.quietFor(kQuiet); }, kQuietLimit))
                    << "the speakers did not fall silent after the stop";
                speakers.clear();
                // Watched for longer than two steps of the channel cycle, with a look every
                // tenth of a second.
                const auto until = Clock::now() + 2s;
                while (Clock::now() < until) {
                    EXPECT_EQ(window.canvas(), CanvasPicture::Idle);
                    EXPECT_TRUE(samePixels(window.look("录音按钮"), idle))
                        << "a record test started after the window had come to rest";
                    std::this_thread::sleep_for(100ms);
                }
                EXPECT_EQ(speakers.firstLoudAt(), Clock::time_point{})
                    << "sound after the channel test was stopped";
                window.close();
            }},
        // Straight after the burst, inside whatever waits it left, during a clip's wait: the
        // moment of the close is the row's input.
        BurstRow{"close_during_a_clip",
                 [](Window& window, const Image&) {
                     window.click("透明标签1");
                     std::this_thread::sleep_for(100ms);
                     window.close();
                 }},
        BurstRow{"close_during_the_record_wait",
                 [](Window& window, const Image& idle) {
                     ASSERT_TRUE(settled(window, idle))
                         << "the record button did not come back to rest after the burst";
                     window.click("录音按钮");
                     window.clickNowhere();
                     // The recording's two-second wait has begun once the button shows it.
                     EXPECT_TRUE(recordButtonSteady(window, idle, true, 1500ms))
                         << "the record button does not show a test under way";
                     window.close();
                 }}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace hc::test
