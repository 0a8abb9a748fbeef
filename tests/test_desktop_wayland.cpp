// The real program under a headless weston of the test's own, on Qt's Wayland platform, against
// the private sound server: one run is recorded (weston's report of the window, the speakers'
// monitor, the program's streams on the sound server, then a close request from the compositor
// as a desktop makes it) and each test checks one behaviour of that run.
//
// weston loads tests/fixtures/weston_window_control.c, which writes every mapped window to
// weston's log and sends xdg_toplevel.close to every window on SIGUSR1.
#include "app/window_definition.h"
#include "assets/assets.h"
#include "tests/support/sound_rig.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace std::chrono_literals;
using hc::testing::Clock;
namespace fs = std::filesystem;

namespace {

// The name a desktop knows the program by: its desktop entry, its icon, its Wayland app_id.
constexpr const char* kDesktopName = "headset-check";
constexpr const char* kSocketName = "hc-desktop-test";
constexpr int kFrameRateHz = hc::testing::kSpeakersRateHz;

// ---- Child processes -------------------------------------------------------------------------

// This process's environment without the variables named in `drop`, plus `add` (NAME=value).
std::vector<std::string> environmentWith(const std::vector<std::string>& drop,
                                         const std::vector<std::string>& add) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        const bool dropped = std::find(drop.begin(), drop.end(), name) != drop.end() ||
                             std::any_of(add.begin(), add.end(), [&](const std::string& a) {
                                 return a.substr(0, a.find('=')) == name;
                             });
        if (!dropped) {
            result.push_back(text);
        }
    }
    result.insert(result.end(), add.begin(), add.end());
    return result;
}

// Starts argv[0] with exactly `environment`, stdin from /dev/null, stdout and stderr into
// `logPath`. Everything the child needs is prepared before fork: the capture threads of this
// process may hold locks that a forked child must not wait for.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            const std::string& logPath) {
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    std::vector<char*> env;
    env.reserve(environment.size() + 1);
    for (const std::string& entry : environment) {
        env.push_back(const_cast<char*>(entry.c_str()));
    }
    env.push_back(nullptr);
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (log < 0 || null < 0) {
        throw std::runtime_error("cannot open " + logPath);
    }
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        dup2(null, STDIN_FILENO);
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        execve(args[0], args.data(), env.data());
        _exit(127);
    }
    close(log);
    close(null);
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    return pid;
}

// The child's exit code (128 + signal when a signal ended it), or nothing while it still runs
// after `limit`.
std::optional<int> waitForExit(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    do {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(10ms);
    } while (Clock::now() < end);
    return std::nullopt;
}

void stopChild(pid_t pid) {
    if (pid <= 0) {
        return;
    }
    kill(pid, SIGTERM);
    if (!waitForExit(pid, 5s)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---- The compositor --------------------------------------------------------------------------

struct MappedWindow {
    std::string appId;
    std::string title;
    int width = 0;
    int height = 0;
};

// A headless weston with its runtime folder and socket under the build tree, so that neither a
// desktop session's compositor nor another test tree is ever reached.
class Compositor {
public:
    Compositor() : dir_(HC_WAYLAND_DIR), runtime_(dir_ / "runtime"), log_(dir_ / "weston.log") {
        fs::create_directories(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
        stopLeftover();
        fs::remove(runtime_ / kSocketName);
        fs::remove(runtime_ / (std::string(kSocketName) + ".lock"));
        fs::remove(log_);
        pid_ = spawn({HC_WESTON_PATH, "--no-config", "--backend=headless-backend.so",
                      std::string("--socket=") + kSocketName, "--idle-time=0",
                      std::string("--modules=") + HC_WESTON_MODULE, "--log=" + log_.string()},
                     environmentWith({"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"},
                                     {"XDG_RUNTIME_DIR=" + runtime_.string()}),
                     (dir_ / "weston.out").string());
        std::ofstream(dir_ / "weston.pid") << pid_ << '\n';
        ready_ = hc::testing::eventually(
            [&] {
                return fs::exists(runtime_ / kSocketName) &&
                       log().find("window-control: loaded") != std::string::npos;
            },
            10s);
    }
    ~Compositor() {
        stopChild(pid_);
        fs::remove(dir_ / "weston.pid");
    }
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    bool ready() const { return ready_; }
    const fs::path& runtimeDir() const { return runtime_; }
    std::string log() const { return readFile(log_); }

    // What the plug-in reported when the window of `pid` showed its first frame.
    std::optional<MappedWindow> mappedWindow(pid_t pid) const {
        const std::regex line("window-control: mapped pid=" + std::to_string(pid) +
                              " app_id=(\\S*) geometry=(\\d+)x(\\d+) title=([^\\n]*)");
        std::smatch match;
        const std::string text = log();
        if (!std::regex_search(text, match, line)) {
            return std::nullopt;
        }
        return MappedWindow{match[1], match[4], std::stoi(match[2]), std::stoi(match[3])};
    }
    bool windowGone(pid_t pid) const {
        return log().find("window-control: gone pid=" + std::to_string(pid) + " ") !=
               std::string::npos;
    }
    // The request a window's close button or the desktop's "close window" sends.
    void closeWindows() const { kill(pid_, SIGUSR1); }

private:
    // A weston that an interrupted run of this tree left behind still holds the socket: it goes,
    // after checking by its runtime folder that it is ours.
    void stopLeftover() const {
        std::ifstream pidFile(dir_ / "weston.pid");
        pid_t pid = 0;
        if (!(pidFile >> pid) || pid <= 0) {
            return;
        }
        const fs::path proc = "/proc/" + std::to_string(pid);
        const std::string comm = readFile(proc / "comm");
        std::string environment = readFile(proc / "environ");
        std::replace(environment.begin(), environment.end(), '\0', '\n');
        if (comm == "weston\n" &&
            environment.find("XDG_RUNTIME_DIR=" + runtime_.string() + "\n") != std::string::npos) {
            kill(pid, SIGTERM);
            hc::testing::eventually([&] { return !fs::exists(proc); }, 5s);
        }
    }

    fs::path dir_;
    fs::path runtime_;
    fs::path log_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

// ---- The sound server's view of the program ---------------------------------------------------

// application.icon_name of every playback stream that application.name marks as the program's.
std::set<std::string> iconNamesOfProgramStreams() {
    std::set<std::string> names;
    FILE* pipe = popen("pactl list sink-inputs 2>/dev/null", "r");
    if (pipe == nullptr) {
        return names;
    }
    std::string text;
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
        text += buffer;
    }
    pclose(pipe);
    const std::regex name("application\\.name = \"([^\"]*)\"");
    const std::regex icon("application\\.icon_name = \"([^\"]*)\"");
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("Sink Input #", start + 1);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string block = text.substr(start, end - start);
        std::smatch nameMatch;
        std::smatch iconMatch;
        if (std::regex_search(block, nameMatch, name) && nameMatch[1] == kDesktopName) {
            names.insert(std::regex_search(block, iconMatch, icon) ? std::string(iconMatch[1])
                                                                   : std::string());
        }
        start = end;
    }
    return names;
}

// ---- Clips on the speakers -------------------------------------------------------------------

double framesToMs(double frames) {
    return frames * 1000.0 / kFrameRateHz;
}

// ---- The recorded run ------------------------------------------------------------------------

struct RecordedRun {
    bool compositorReady = false;
    std::string compositorLog;
    pid_t programPid = -1;
    std::string programOutput;
    std::optional<MappedWindow> window;
    std::set<std::string> streamIconNames;
    std::vector<std::vector<std::int16_t>> speakers;
    std::optional<int> exitCode;
    bool windowGone = false;
};

RecordedRun record() {
    RecordedRun run;
    Compositor compositor;
    run.compositorReady = compositor.ready();
    if (!run.compositorReady) {
        run.compositorLog = compositor.log();
        return run;
    }
    hc::testing::MonitorCapture capture;
    // The monitor delivers from its first block on; the program's first clip must not fall
    // before that.
    hc::testing::eventually([&] { return capture.frames() > 0; }, 3s);

    const fs::path output = fs::path(HC_WAYLAND_DIR) / "program.out";
    run.programPid = spawn(
        {HC_PROGRAM_PATH},
        environmentWith({"DISPLAY", "WAYLAND_SOCKET"},
                        {"QT_QPA_PLATFORM=wayland", std::string("WAYLAND_DISPLAY=") + kSocketName,
                         "XDG_RUNTIME_DIR=" + compositor.runtimeDir().string()}),
        output.string());

    // The left step begins with the window; the run goes on until its clip has been heard to
    // its end (quiet after it, or the next clip begun). The streams are looked at on the server
    // while they play.
    const auto firstClipOver = [&] {
        const auto speakers = capture.channels();
        const auto clips = hc::testing::clipsOn(speakers);
        constexpr std::size_t kAfterFrames = kFrameRateHz / 10;
        return clips.size() > 1 ||
               (clips.size() == 1 && speakers[0].size() > clips.front().lastFrame + kAfterFrames);
    };
    const auto limit = Clock::now() + 15s;
    while (Clock::now() < limit) {
        if (!run.window) {
            run.window = compositor.mappedWindow(run.programPid);
        }
        if (run.streamIconNames.empty()) {
            run.streamIconNames = iconNamesOfProgramStreams();
        }
        if (run.window && !run.streamIconNames.empty() && firstClipOver()) {
            break;
        }
        if (waitForExit(run.programPid, 0ms)) {
            break; // ended by itself: what it wrote tells why
        }
        std::this_thread::sleep_for(50ms); // between two looks
    }

    compositor.closeWindows();
    run.exitCode = waitForExit(run.programPid, 10s);
    if (!run.exitCode) {
        stopChild(run.programPid);
    }
    capture.stop();
    run.speakers = capture.channels();
    run.windowGone =
        hc::testing::eventually([&] { return compositor.windowGone(run.programPid); }, 2s);
    run.programOutput = readFile(output);
    run.compositorLog = compositor.log();
    return run;
}

class WaylandSmoke : public ::testing::Test {
protected:
    static void SetUpTestSuite() { run_ = new RecordedRun(record()); }
    static void TearDownTestSuite() {
        delete run_;
        run_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(run_->compositorReady) << "weston did not come up:\n" << run_->compositorLog;
    }
    static std::string context() {
        return "program output:\n" + run_->programOutput + "\nweston log:\n" + run_->compositorLog;
    }
    static RecordedRun* run_;
};

RecordedRun* WaylandSmoke::run_ = nullptr;

TEST_F(WaylandSmoke, ShowsItsWindowUnderTheDesktopName) {
    ASSERT_TRUE(run_->window) << "no window mapped\n" << context();
    const MappedWindow& window = *run_->window;
    const hc::WindowDefinition& definition = hc::mainWindowDefinition();
    // The app_id finds the desktop entry and with it the icon and the name in the task bar.
    EXPECT_EQ(window.appId, kDesktopName);
    EXPECT_EQ(window.title, hc::windowTitle(definition));
    // The compositor chose the place; the size stays the window's own: the fixed client area,
    // plus at most the frame that Qt draws itself where the compositor draws none.
    constexpr int kMostFrame = 64;
    EXPECT_GE(window.width, definition.clientWidth);
    EXPECT_GE(window.height, definition.clientHeight);
    EXPECT_LE(window.width, definition.clientWidth + kMostFrame);
    EXPECT_LE(window.height, definition.clientHeight + kMostFrame);
}

TEST_F(WaylandSmoke, PlaysTheLeftClipFirst) {
    const auto clips = hc::testing::clipsOn(run_->speakers);
    ASSERT_FALSE(clips.empty()) << "nothing heard on the speakers in " << run_->speakers[0].size()
                                << " frames\n"
                                << context();
    const hc::testing::SpeakerClip& clip = clips.front();
    constexpr double kVoiceRms = 1000;
    constexpr int kSilentPeak = 64;
    EXPECT_GT(clip.rmsLeft, kVoiceRms);
    EXPECT_LE(clip.peakRight, kSilentPeak) << "right rms " << clip.rmsRight;
    // The whole clip, not a cut-off start: its length on the speakers is the asset's.
    const double heardMs = framesToMs(double(clip.lastFrame - clip.firstFrame + 1));
    const double assetMs = framesToMs(double(hc::assets::leftSound.size() - 44) / 4);
    EXPECT_NEAR(heardMs, assetMs, 60.0);
}

TEST_F(WaylandSmoke, StreamsCarryTheIconNameOfTheWindow) {
    EXPECT_EQ(run_->streamIconNames, std::set<std::string>{kDesktopName})
        << "no stream of the program seen, or one without the icon name\n"
        << context();
}

TEST_F(WaylandSmoke, ExitsCleanlyWhenTheDesktopClosesIt) {
    ASSERT_TRUE(run_->exitCode) << "still running 10 s after the close request\n" << context();
    EXPECT_EQ(*run_->exitCode, 0) << context();
    EXPECT_TRUE(run_->windowGone) << context();
}

} // namespace
