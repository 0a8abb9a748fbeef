// `headset-check --check --json` end to end, the real program against the private server's
// microphone fed known signals: the verdict, the figures and the exit status; then the inputs that
// are no microphone (the monitor of an output, named or as the default), a name nothing has, bad
// options, and no server at all.
#include "tests/support/program_run.h"
#include "tests/support/pulse_fixture.h"
#include "tests/support/sound_rig.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace rig = hc::testing;
using namespace std::chrono_literals;

using CheckRun = rig::ProgramRun;

// The program with `arguments`, its standard output and exit status; standard error is dropped.
// No screen is reachable: the X11 platform without a display would end any program that opened
// a window (or made a GUI application) at once.
CheckRun check(const std::string& arguments, const std::string& environment = {}) {
    return rig::runCommand("env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb " + environment +
                           " " + rig::shellQuoted(HC_PROGRAM_PATH) + " " + arguments +
                           " 2>/dev/null");
}

// The raw text of a field's value in a flat JSON object: a number, null, or a quoted string.
std::optional<std::string> field(const std::string& json, const std::string& name) {
    const std::string key = "\"" + name + "\":";
    const std::size_t at = json.find(key);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const std::size_t start = at + key.size();
    if (json[start] == '"') {
        const std::size_t end = json.find('"', start + 1);
        return json.substr(start + 1, end - start - 1);
    }
    return json.substr(start, json.find_first_of(",}", start) - start);
}

double number(const std::string& json, const std::string& name) {
    const std::optional<std::string> text = field(json, name);
    return text && *text != "null" ? std::stod(*text) : NAN;
}

std::vector<std::int16_t> sineAt(double peakDbfs, double offset = 0.0) {
    std::vector<std::int16_t> out = rig::sine(1000.0, 32768.0 * std::pow(10.0, peakDbfs / 20.0),
                                              rig::kMicRateHz, rig::kMicRateHz);
    for (std::int16_t& v : out) {
        v = static_cast<std::int16_t>(v + offset);
    }
    return out;
}

// A second listener on the microphone, as any desktop has: from construction it waits until the
// newest 64 ms it hears are the feed in its steady state (the distance of its samples from their
// mean, and the mean, as fed). Until then the check would hear the feed's onset, a step from the
// rig's silence, which is a sound of its own (and which PipeWire's resampling rings on). It keeps
// listening while the check runs, so that a check can be judged against a feed known to have held
// steady all along: the rig's server may drop a cycle now and then (a PipeWire graph cycle of
// silence, a feed starved on a busy machine), and the check is right to hear that as a sound.
class MicWatch {
public:
    MicWatch(double peak, double mean) : peak_(peak), mean_(mean) {}

    // Whether the feed came to its steady state within the deadline; from then on the watch
    // counts whatever departs from it.
    bool settled(std::chrono::milliseconds deadline = 10s) {
        return rig::eventually(
            [this] {
                const std::vector<std::int16_t> heard = listener_.samples();
                if (heard.size() < kWindow || !steady(heard, heard.size() - kWindow)) {
                    return false;
                }
                from_ = heard.size() - kWindow;
                return true;
            },
            deadline);
    }

    // Whether every 64 ms heard since settled() held the steady state; then watches afresh.
    bool heldSteady() {
        const std::vector<std::int16_t> heard = listener_.samples();
        bool held = true;
        for (std::size_t at = from_; at + kWindow <= heard.size(); at += kWindow / 4) {
            held = held && steady(heard, at);
        }
        from_ = heard.size() >= kWindow ? heard.size() - kWindow : 0;
        return held;
    }

private:
    static constexpr std::size_t kWindow = 1024;

    bool steady(std::span<const std::int16_t> heard, std::size_t at) const {
        const auto window = heard.subspan(at, kWindow);
        double sum = 0.0;
        for (const std::int16_t v : window) {
            sum += v;
        }
        const double m = sum / kWindow;
        double p = 0.0;
        for (const std::int16_t v : window) {
            p = std::max(p, std::abs(v - m));
        }
        const double tolerance = std::max(8.0, 0.02 * peak_);
        return std::abs(p - peak_) <= tolerance && std::abs(m - mean_) <= tolerance;
    }

    double peak_;
    double mean_;
    rig::MicListener listener_;
    std::size_t from_ = 0;
};

// The check run while the microphone holds `feed` steady all along, as the watch heard it. A
// run through which the rig itself did not hold is run again, up to three runs in all; none
// holding fails the test, and so does a feed that never settles.
std::optional<CheckRun> checkSteady(const std::vector<std::int16_t>& feed, double peak, double mean,
                                    const std::string& arguments) {
    const rig::MicFeed playing(feed, true);
    MicWatch watch(peak, mean);
    if (!watch.settled()) {
        ADD_FAILURE() << "the microphone never heard the feed in its steady state";
        return std::nullopt;
    }
    for (int run = 0; run < 3; ++run) {
        CheckRun result = check(arguments);
        // Whatever the watch hears a moment after the check has ended came through the same
        // cycles as the check's last samples.
        std::this_thread::sleep_for(100ms);
        if (watch.heldSteady()) {
            return result;
        }
        std::fprintf(stderr,
                     "the rig's microphone departed from the feed during a check (%s); "
                     "checking again\n",
                     result.out.c_str());
    }
    ADD_FAILURE() << "the rig's microphone did not hold the feed steady through any of 3 checks";
    return std::nullopt;
}

struct Level {
    const char* what;
    std::vector<std::int16_t> feed;
    double steadyPeak; // distance of the samples from their mean, once the feed is steady
    double steadyMean;
    const char* verdict;
    int status;
    double peakDbfs;
};

double amplitudeAt(double dbfs) {
    return 32768.0 * std::pow(10.0, dbfs / 20.0);
}

// Each signal looped into the microphone, steady before the check starts listening for 2 s.
TEST(LevelCheck, VerdictAndExitStatusForEachLevel) {
    const Level levels[] = {
        {"silence", std::vector<std::int16_t>(rig::kMicRateHz, 0), 0.0, 0.0, "silent", 1, -120.0},
        {"-45 dBFS", sineAt(-45), amplitudeAt(-45), 0.0, "quiet", 1, -45.0},
        {"-12 dBFS", sineAt(-12), amplitudeAt(-12), 0.0, "ok", 0, -12.0},
        {"full-scale square", rig::fullScaleSquare(), 32767.5, -0.5, "clipping", 1, 0.0},
        // A converter resting at an offset hears nothing.
        {"offset alone", std::vector<std::int16_t>(rig::kMicRateHz, 2000), 0.0, 2000.0, "silent", 1,
         -120.0},
        // On an offset, a quiet signal is as quiet as without it.
        {"offset under -45 dBFS", sineAt(-45, 2000.0), amplitudeAt(-45), 2000.0, "quiet", 1, -45.0},
    };
    for (const Level& level : levels) {
        SCOPED_TRACE(level.what);
        const std::optional<CheckRun> steady = checkSteady(
            level.feed, level.steadyPeak, level.steadyMean, "--check --json --seconds 2");
        ASSERT_TRUE(steady);
        const CheckRun& run = *steady;
        EXPECT_EQ(run.status, level.status) << run.out;
        EXPECT_EQ(field(run.out, "verdict"), level.verdict) << run.out;
        EXPECT_EQ(field(run.out, "input"), "mic") << run.out;
        EXPECT_NEAR(number(run.out, "seconds"), 2.0, 1e-9) << run.out;
        // PipeWire resamples what the rig feeds, which moves a sine's crest by up to half a dB.
        EXPECT_NEAR(number(run.out, "peak_dbfs"), level.peakDbfs, 0.75) << run.out;
        for (const char* name : {"rms_dbfs", "noise_floor_dbfs", "clipped_percent"}) {
            EXPECT_FALSE(std::isnan(number(run.out, name))) << name << ": " << run.out;
        }
    }
}

// Named, the microphone is the same one; the text report names it and gives the verdict in words.
TEST(LevelCheck, NamedMicrophoneAndTextReport) {
    const std::optional<CheckRun> named =
        checkSteady(sineAt(-12), amplitudeAt(-12), 0.0, "--check --input mic --seconds 1 --json");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->status, 0) << named->out;
    EXPECT_EQ(field(named->out, "verdict"), "ok") << named->out;

    const std::optional<CheckRun> steadyText =
        checkSteady(sineAt(-12), amplitudeAt(-12), 0.0, "--check --seconds 1");
    ASSERT_TRUE(steadyText);
    const CheckRun& text = *steadyText;
    EXPECT_EQ(text.status, 0) << text.out;
    // The first line names the microphone itself (with its description when that differs).
    const std::string firstLine = text.out.substr(0, text.out.find('\n'));
    EXPECT_TRUE(firstLine == "麦克风: mic" || firstLine.rfind("麦克风: mic (", 0) == 0) << text.out;
    EXPECT_NE(text.out.find("正常 (ok)"), std::string::npos) << text.out;
    const std::string peakLabel = "峰值: ";
    const std::size_t peakAt = text.out.find(peakLabel);
    ASSERT_NE(peakAt, std::string::npos) << text.out;
    EXPECT_NEAR(std::stod(text.out.substr(peakAt + peakLabel.size())), -12.0, 0.75) << text.out;
    EXPECT_NE(text.out.find(" dBFS\n"), std::string::npos) << text.out;
}

// The object when nothing was heard: no figure, no microphone named, the verdict saying so.
void expectNoMicrophoneObject(const CheckRun& run) {
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_EQ(field(run.out, "verdict"), "no-microphone") << run.out;
    // Never the name of what the speakers play, nor of an output.
    EXPECT_EQ(field(run.out, "input"), "null") << run.out;
    for (const char* name :
         {"seconds", "peak_dbfs", "rms_dbfs", "noise_floor_dbfs", "clipped_percent"}) {
        EXPECT_EQ(field(run.out, name), "null") << name << ": " << run.out;
    }
}

// The server's default source is the speakers' monitor while this lives.
struct MonitorAsDefault {
    MonitorAsDefault() {
        set = rig::pactl("set-default-source speakers.monitor").has_value() &&
              // PipeWire's session manager applies a new default a moment after pactl returns.
              rig::eventually(
                  [] {
                      const auto info = rig::pactl("info");
                      return info &&
                             info->find("Default Source: speakers.monitor\n") != std::string::npos;
                  },
                  5s);
    }
    ~MonitorAsDefault() { rig::pactl("set-default-source mic"); }
    MonitorAsDefault(const MonitorAsDefault&) = delete;
    MonitorAsDefault& operator=(const MonitorAsDefault&) = delete;
    bool set = false;
};

// A monitor of an output is not a microphone, whether named or the default, and neither is an
// output named as the input; nothing is heard and the status is 2, with the same object for
// scripts.
TEST(LevelCheck, MonitorIsNoMicrophone) {
    expectNoMicrophoneObject(check("--check --json --seconds 1 --input speakers.monitor"));
    expectNoMicrophoneObject(check("--check --json --seconds 1 --input speakers"));

    const MonitorAsDefault monitor;
    ASSERT_TRUE(monitor.set) << "the server never took the monitor as its default";
    expectNoMicrophoneObject(check("--check --json --seconds 1"));
}

// A microphone named while the default source is a monitor is the one listened to.
TEST(LevelCheck, NamedMicrophoneWhileTheDefaultIsAMonitor) {
    rig::MicFeed feed(sineAt(-12), true);
    MicWatch watch(amplitudeAt(-12), 0.0);
    ASSERT_TRUE(watch.settled());
    const MonitorAsDefault monitor;
    ASSERT_TRUE(monitor.set) << "the server never took the monitor as its default";
    const CheckRun run = check("--check --input mic --seconds 1 --json");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(field(run.out, "input"), "mic") << run.out;
    EXPECT_EQ(field(run.out, "verdict"), "ok") << run.out;
}

// With only the outputs' monitors left, the default is one of them, or none: no microphone.
TEST(LevelCheck, NoMicrophoneLeft) {
    rig::UnpluggedMicrophone unplugged;
    expectNoMicrophoneObject(check("--check --json --seconds 1"));
}

// Usage errors say so on standard error only and exit 2 at once, without listening.
TEST(LevelCheck, UsageErrorsExitTwoWithNothingPrinted) {
    const char* lines[] = {
        "--check --input no-such-source --json",
        "--check --seconds 0",
        "--check --seconds 0x2",
        "--check --seconds 1e0",
        "--check --seconds 0.00001",
        "--check --seconds -1",
        "--check --list-devices",
        "--check --output nowhere",
        "--check --output mic",
        "--check --seconds 3601",
        "--check --seconds three",
        "--check --seconds",
        "--check --no-such-option",
        "--check stray",
    };
    for (const char* line : lines) {
        const CheckRun run = check(line);
        EXPECT_EQ(run.status, 2) << line;
        EXPECT_EQ(run.out, "") << line;
    }
}

// Without a sound server there is no microphone; the status says which (3, apart from a quiet
// microphone's 1 and a mistake's 2), and the object says no microphone.
TEST(LevelCheck, NoServerIsNoMicrophone) {
    const CheckRun run =
        check("--check --json --seconds 1", "PULSE_SERVER=unix:/nonexistent/native");
    EXPECT_EQ(run.status, 3) << run.out;
    EXPECT_EQ(field(run.out, "verdict"), "no-microphone") << run.out;
    EXPECT_EQ(field(run.out, "input"), "null") << run.out;
}

} // namespace
