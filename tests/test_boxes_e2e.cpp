// Every message box the real program can show, looked at on the private screen the moment it
// opens: its text must be drawn, dark ink on a light face, on a bare screen and under a window
// manager. A box that stays black, or shows an empty face, leaves the user with nothing to read.
#include "runtime/draw/image.h"
#include "tests/support/pulse_fixture.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/screen.h"
#include "tests/support/sound_rig.h"
#include "tests/support/window_layout.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace hc::test {
namespace {

namespace fs = std::filesystem;
namespace rig = hc::testing;
using namespace std::chrono_literals;

constexpr auto kSoon = 10s;
// How long a box may take to paint its text once it is mapped.
constexpr auto kPaint = 3s;
// The box's button row (确定) at its foot, left out of the text area.
constexpr int kButtonRowHeight = 50;

unsigned lightness(Color c) {
    return (redOf(c) + greenOf(c) + blueOf(c)) / 3;
}

// What a box's text area shows: how much of it is light face, and where dark ink lies.
struct TextArea {
    double lightShare = 0.0;
    int inkPixels = 0;
    int inkLeft = 0;
    int inkRight = -1;
    int inkRows = 0;

    // A line of text: a light face, with dark ink spread over several rows and a good width, as
    // even the shortest of the program's box texts (nine or more characters) is.
    bool drawn() const {
        return lightShare >= 0.6 && inkPixels >= 60 && inkRows >= 6 && inkRight - inkLeft >= 90;
    }
    std::string describe() const {
        std::ostringstream out;
        out << "light share " << lightShare << ", " << inkPixels << " ink pixels over " << inkRows
            << " rows, columns " << inkLeft << " to " << inkRight;
        return out.str();
    }
};

TextArea textAreaOf(const Image& box) {
    TextArea area;
    const int rows = std::max(0, box.height - kButtonRowHeight);
    int light = 0;
    area.inkLeft = box.width;
    for (int y = 0; y < rows; ++y) {
        bool inkOnRow = false;
        for (int x = 0; x < box.width; ++x) {
            const unsigned l = lightness(box.at(x, y));
            if (l >= 180) {
                ++light;
            } else if (l < 100) {
                ++area.inkPixels;
                inkOnRow = true;
                area.inkLeft = std::min(area.inkLeft, x);
                area.inkRight = std::max(area.inkRight, x);
            }
        }
        area.inkRows += inkOnRow ? 1 : 0;
    }
    const int all = rows * box.width;
    area.lightShare = all > 0 ? static_cast<double>(light) / all : 0.0;
    return area;
}

// The judge itself, on pictures made here: a black box, an empty face, and a face with a line
// of ink.
TEST(BoxTextArea, TellsDrawnTextFromBlackAndEmptyFaces) {
    const auto face = [](Color colour) {
        return Image(300, 120, colour);
    };
    EXPECT_FALSE(textAreaOf(face(rgb(0, 0, 0))).drawn());
    const Image empty = face(rgb(239, 239, 239));
    EXPECT_FALSE(textAreaOf(empty).drawn());
    Image text = empty;
    for (int x = 20; x < 220; x += 3) {
        for (int y = 20; y < 34; ++y) {
            text.at(x, y) = rgb(0, 0, 0);
        }
    }
    EXPECT_TRUE(textAreaOf(text).drawn()) << textAreaOf(text).describe();
}

// A window manager on the test's screen for as long as the object lives (none for the bare
// row). Its settings go to a folder of its own.
class WindowManager {
public:
    explicit WindowManager(const std::string& program) : home_{"hc-boxes-wm"} {
        if (program.empty()) {
            return;
        }
        const std::string home = home_.path().string();
        const std::string config = (home_.path() / "config").string();
        pid_ = fork();
        if (pid_ == 0) {
            setenv("HOME", home.c_str(), 1);
            setenv("XDG_CONFIG_HOME", config.c_str(), 1);
            execlp(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            std::fprintf(stderr, "cannot start %s: %s\n", program.c_str(), std::strerror(errno));
            _exit(127);
        }
        // Managing the screen before the program maps anything.
        std::this_thread::sleep_for(1s);
    }
    ~WindowManager() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Whether it is still running (it stops at once when it cannot manage the screen).
    bool running() const { return pid_ <= 0 || waitpid(pid_, nullptr, WNOHANG) == 0; }

private:
    ScratchFolder home_;
    pid_t pid_ = -1;
};

// How a box comes up: the program is started with what the row needs and worked until its box
// shows; returns the box.
using BringUp = std::function<std::optional<unsigned long>(std::unique_ptr<ProgramOnScreen>&)>;

std::unique_ptr<ProgramOnScreen> start(const fs::path& folder) {
    return std::make_unique<ProgramOnScreen>(HC_PROGRAM_PATH,
                                             std::vector<std::string>{"TMPDIR=" + folder.string()});
}

void clickRecord(ProgramOnScreen& program, unsigned long window) {
    const ScreenRect button = clientRectOf("录音按钮");
    program.click(window, button.x + button.width / 2, button.y + button.height / 2);
}

struct BoxRow {
    const char* name;
    BringUp bringUp;
};

void PrintTo(const BoxRow& row, std::ostream* out) {
    *out << row.name;
}

class BoxesOnScreen : public ::testing::TestWithParam<std::tuple<BoxRow, const char*>> {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig::pactl("info").has_value()) << "the fixture's server must be running";
        mic_ = std::make_unique<rig::MicFeed>(
            rig::sine(440.0, 8000.0, rig::kMicRateHz, static_cast<std::size_t>(rig::kMicRateHz)),
            true);
    }
    std::unique_ptr<rig::MicFeed> mic_;
};

TEST_P(BoxesOnScreen, PaintsItsTextWhenItOpens) {
    const auto& [row, manager] = GetParam();
    const WindowManager wm{manager};
    ASSERT_TRUE(wm.running()) << "the window manager " << manager << " did not start";
    std::unique_ptr<ProgramOnScreen> program;
    const auto box = row.bringUp(program);
    ASSERT_TRUE(program) << "the program was not started";
    ASSERT_TRUE(box) << "the box never showed";

    TextArea last;
    const bool drawn = rig::eventually(
        [&] {
            last = textAreaOf(program->grab(program->clientRect(*box)));
            return last.drawn();
        },
        kPaint);
    EXPECT_TRUE(drawn) << "the box's text is not drawn: " << last.describe();

    program->close(*box);
    EXPECT_TRUE(program->waitForWindowGone(*box, kSoon));
    if (const auto main = program->waitForWindow("headset-check", kSoon)) {
        program->close(*main);
    }
    EXPECT_EQ(program->waitForExit(20s), 0);
}

// The microphone pulled out by a row while it brings its box up; plugged in again before the
// box is looked at.
std::unique_ptr<rig::UnpluggedMicrophone>& unplugged() {
    static std::unique_ptr<rig::UnpluggedMicrophone> out;
    return out;
}

const BoxRow kBoxes[] = {
    {"NoMicrophoneAtStartUp",
     [](std::unique_ptr<ProgramOnScreen>& program) -> std::optional<unsigned long> {
         static const ScratchFolder folder{"hc-boxes-start"};
         unplugged() = std::make_unique<rig::UnpluggedMicrophone>();
         if (!unplugged()->out()) {
             return std::nullopt;
         }
         program = start(folder.path());
         const auto box = program->waitForWindow("信息", 20s);
         // Plugged in again once the box is up: the program carries on without it.
         unplugged().reset();
         return box;
     }},
    {"NoMicrophoneAtARecordClick",
     [](std::unique_ptr<ProgramOnScreen>& program) -> std::optional<unsigned long> {
         static const ScratchFolder folder{"hc-boxes-click"};
         unplugged() = std::make_unique<rig::UnpluggedMicrophone>();
         if (!unplugged()->out()) {
             return std::nullopt;
         }
         program = start(folder.path());
         if (const auto startUp = program->waitForWindow("信息", 20s)) {
             program->close(*startUp);
             program->waitForWindowGone(*startUp, kSoon);
         }
         const auto main = program->waitForWindow("headset-check", 20s);
         if (!main) {
             return std::nullopt;
         }
         std::this_thread::sleep_for(500ms);
         clickRecord(*program, *main);
         const auto box = program->waitForWindow("信息", kSoon);
         unplugged().reset();
         return box;
     }},
    {"RecordingCutShort",
     [](std::unique_ptr<ProgramOnScreen>& program) -> std::optional<unsigned long> {
         static const ScratchFolder folder{"hc-boxes-cut"};
         program = start(folder.path());
         const auto main = program->waitForWindow("headset-check", 20s);
         if (!main) {
             return std::nullopt;
         }
         // A window just mapped on a busy machine may not take the first click yet: clicked
         // again until the recording's stream is there (the button is disabled once it is).
         bool recording = false;
         for (int click = 0; click < 3 && !recording; ++click) {
             std::this_thread::sleep_for(1s);
             clickRecord(*program, *main);
             recording = rig::eventually(
                 [] {
                     const auto streams = rig::pactl("list source-outputs");
                     return streams && streams->find("\"recording\"") != std::string::npos;
                 },
                 4s);
         }
         if (!recording) {
             ADD_FAILURE() << "the recording never started";
             return std::nullopt;
         }
         std::this_thread::sleep_for(600ms);
         unplugged() = std::make_unique<rig::UnpluggedMicrophone>();
         const auto box = program->waitForWindow("信息", kSoon);
         unplugged().reset();
         return box;
     }},
};

INSTANTIATE_TEST_SUITE_P(Rows, BoxesOnScreen,
                         ::testing::Combine(::testing::ValuesIn(kBoxes),
                                            ::testing::Values("", "openbox")),
                         [](const auto& row) {
                             const char* manager = std::get<1>(row.param);
                             return std::string(std::get<0>(row.param).name) +
                                    (*manager != '\0' ? "UnderAWindowManager" : "OnABareScreen");
                         });

} // namespace
} // namespace hc::test
