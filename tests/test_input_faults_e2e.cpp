// The real program on the private screen given bad ground and rough handling: a temporary folder
// where abc.wav cannot be written (read-only, missing, or abc.wav a folder), and bursts of clicks
// followed by closing the window during a wait. The program tells the user, comes back to idle,
// touches nothing it should not, plays nothing it should not, and always exits with code 0.
#include "runtime/image.h"
#include "tests/support/main_window_on_screen.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/sound_rig.h"
#include "tests/support/window_view.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <vector>

namespace hc::test {
namespace {

namespace fs = std::filesystem;
namespace rig = hc::testing;
using namespace std::chrono_literals;
using rig::Clock;

constexpr double kToneHz = 440.0;
// A clip of the channel cycle in flight at a click may sound this much longer.
constexpr auto kClipSlack = 900ms;
// A point of the window's client area with no control under it: clicking there moves the pointer
// off the buttons, so that their look does not depend on hovering.
constexpr int kNeutralX = 500;
constexpr int kNeutralY = 245;

// A small read-only file system mounted on a folder for as long as the object lives. Running as
// root writes anywhere, permissions or not, so read-only must come from the mount.
class ReadOnlyMount {
public:
    explicit ReadOnlyMount(fs::path where) : where_(std::move(where)) {
        fs::create_directory(where_);
        mounted_ = ::mount("tmpfs", where_.c_str(), "tmpfs", MS_RDONLY, "size=1m") == 0;
    }
    ~ReadOnlyMount() {
        if (mounted_) {
            ::umount(where_.c_str());
        }
    }
    ReadOnlyMount(const ReadOnlyMount&) = delete;
    ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;
    bool mounted() const { return mounted_; }

private:
    fs::path where_;
    bool mounted_ = false;
};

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

// The running program's main window.
class Window : public MainWindowOnScreen {
public:
    explicit Window(const std::vector<std::string>& environment)
        : MainWindowOnScreen(HC_PROGRAM_PATH, environment) {}

    void clickNowhere() { program().click(id(), kNeutralX, kNeutralY); }
};

bool samePixels(const Image& a, const Image& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

// ---- abc.wav cannot be written ------------------------------------------------------------------

// Where TMPDIR points, prepared below `base`; `skip` says why the row cannot run here.
struct Ground {
    fs::path tmpdir;
    std::unique_ptr<ReadOnlyMount> mount;
    std::string skip;
};

struct UnwritableRow {
    const char* name;
    Ground (*prepare)(const fs::path& base);
};

void PrintTo(const UnwritableRow& row, std::ostream* out) {
    *out << row.name;
}

class UnwritableFolderOnScreen : public ::testing::TestWithParam<UnwritableRow> {};

// The record test runs its two seconds, cannot save, and says so in a message box; nothing is
// played (an older file must not pass for this recording), the folder stays as it was, and the
// record button comes back: a second click runs the test again, with the same outcome.
TEST_P(UnwritableFolderOnScreen, TellsTheUserPlaysNothingAndComesBackToIdle) {
    const ScratchFolder base{"hc-input-e2e"};
    const Ground ground = GetParam().prepare(base.path());
    if (!ground.skip.empty()) {
        GTEST_SKIP() << ground.skip;
    }
    const Snapshot before = snapshotOf(base.path());
    const rig::MicFeed tone(
        rig::sine(kToneHz, 8000.0, rig::kMicRateHz, static_cast<std::size_t>(rig::kMicRateHz)),
        true);
    Window window({"TMPDIR=" + ground.tmpdir.string()});
    ASSERT_TRUE(window.shown()) << "no main window";
    rig::MonitorCapture speakers;
    window.clickNowhere();

    std::optional<Image> recordingLook;
    std::optional<Image> idleLook;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE("click " + std::to_string(attempt) + " on 录音按钮");
        window.click("录音按钮");
        std::this_thread::sleep_for(kClipSlack);
        speakers.clear();
        window.clickNowhere();
        // Half-way through the recording's two seconds: the button shows the test under way.
        std::this_thread::sleep_for(300ms);
        const Image during = window.look("录音按钮");
        if (recordingLook) {
            EXPECT_TRUE(samePixels(during, *recordingLook)) << "the second click did not start "
                                                               "the test again";
        } else {
            recordingLook = during;
        }

        const auto box = window.program().waitForWindow("信息", 8s);
        ASSERT_TRUE(box) << "the user was not told that abc.wav could not be saved";
        std::this_thread::sleep_for(300ms);
        window.program().close(*box);
        window.clickNowhere();

        ASSERT_TRUE(rig::eventually(
            [&] { return !samePixels(window.look("录音按钮"), *recordingLook); }, 5s))
            << "the record button did not come back after the message";
        std::this_thread::sleep_for(300ms);
        const Image after = window.look("录音按钮");
        if (idleLook) {
            EXPECT_TRUE(samePixels(after, *idleLook)) << "idle looks different the second time";
        } else {
            idleLook = after;
        }
        EXPECT_EQ(window.canvas(), CanvasPicture::Idle)
            << "the channel cycle runs again: " << nameOf(window.canvas());
        EXPECT_EQ(speakers.firstLoudAt(), Clock::time_point{})
            << "something was played after the failed save";
    }

    window.close();
    EXPECT_EQ(window.program().waitForExit(20s), 0);
    EXPECT_EQ(snapshotOf(base.path()), before) << "the folder was changed";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UnwritableFolderOnScreen,
    ::testing::Values(UnwritableRow{"read_only_folder",
                                    [](const fs::path& base) {
                                        Ground ground;
                                        ground.tmpdir = base / "read-only";
                                        ground.mount =
                                            std::make_unique<ReadOnlyMount>(ground.tmpdir);
                                        if (!ground.mount->mounted()) {
                                            ground.skip =
                                                "mounting a read-only file system is not permitted "
                                                "here (it needs root)";
                                        }
                                        return ground;
                                    }},
                      UnwritableRow{"missing_folder",
                                    [](const fs::path& base) {
                                        Ground ground;
                                        ground.tmpdir = base / "gone";
                                        return ground;
                                    }},
                      UnwritableRow{"abc_wav_is_a_folder",
                                    [](const fs::path& base) {
                                        Ground ground;
                                        ground.tmpdir = base;
                                        fs::create_directory(base / "abc.wav");
                                        std::ofstream(base / "abc.wav" / "kept") << "kept";
                                        return ground;
                                    }}),
    [](const auto& row) { return std::string(row.param.name); });

// ---- Bursts of clicks, then closing during a wait ----------------------------------------------

// Every control a user can reach that starts, stops or waits for something. 开始录音 and 停止录音
// lie below the client area (under the docked status bar), out of a user's reach.
constexpr const char* kBurstTargets[] = {"透明标签1", "透明标签2", "透明标签3",
                                         "按钮1",     "按钮2",     "录音按钮"};
constexpr int kBurstClicks = 300;
// After a burst, recordings started by queued clicks (two seconds each, then two of playback) and
// nested waits have all ended within this time.
constexpr auto kSettle = 15s;
constexpr auto kExitLimit = 30s;

void burst(Window& window) {
    for (int i = 0; i < kBurstClicks; ++i) {
        window.click(kBurstTargets[static_cast<std::size_t>(i) % std::size(kBurstTargets)]);
        std::this_thread::sleep_for(10ms);
    }
}

struct BurstRow {
    const char* name;
    void (*finish)(Window& window); // ends with the window closed
};

void PrintTo(const BurstRow& row, std::ostream* out) {
    *out << row.name;
}

class BurstOnScreen : public ::testing::TestWithParam<BurstRow> {};

TEST_P(BurstOnScreen, EndsConsistentAndExitsCleanly) {
    const ScratchFolder folder{"hc-input-e2e"};
    Window window({"TMPDIR=" + folder.path().string()});
    ASSERT_TRUE(window.shown()) << "no main window";
    burst(window);
    GetParam().finish(window);
    EXPECT_EQ(window.program().waitForExit(kExitLimit), 0) << "the program hung or failed";
    const Snapshot left = snapshotOf(folder.path());
    EXPECT_TRUE(left.empty() || (left.size() == 1 && left.count("abc.wav") == 1))
        << "the folder holds more than abc.wav";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BurstOnScreen,
    ::testing::Values(
        // Once everything has settled, 停止 leaves the idle picture and silence.
        BurstRow{"stop_then_idle",
                 [](Window& window) {
                     std::this_thread::sleep_for(kSettle);
                     window.click("按钮2");
                     EXPECT_TRUE(rig::eventually(
                         [&] { return window.canvas() == CanvasPicture::Idle; }, 5s))
                         << nameOf(window.canvas());
                     std::this_thread::sleep_for(kClipSlack);
                     rig::MonitorCapture speakers;
                     const auto until = Clock::now() + 2s;
                     while (Clock::now() < until) {
                         EXPECT_EQ(window.canvas(), CanvasPicture::Idle);
                         std::this_thread::sleep_for(100ms);
                     }
                     EXPECT_EQ(speakers.firstLoudAt(), Clock::time_point{})
                         << "sound after the channel test was stopped";
                     window.close();
                 }},
        // Straight after the burst, inside whatever waits it left, during a clip's wait.
        BurstRow{"close_during_a_clip",
                 [](Window& window) {
                     window.click("透明标签1");
                     std::this_thread::sleep_for(100ms);
                     window.close();
                 }},
        BurstRow{"close_during_the_record_wait",
                 [](Window& window) {
                     std::this_thread::sleep_for(kSettle);
                     window.click("录音按钮");
                     std::this_thread::sleep_for(700ms);
                     window.close();
                 }}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace hc::test
