// Timing of the channel test's 800 ms steps as heard on the speakers: the real program runs on the
// private screen and sound server, the speakers' monitor is recorded from before its launch, and
// the onset of every clip is compared with its place on the 800 ms grid counted from the first.
// Baseline in the same run: the same clips started by paplay, one process per clip, at exact
// instants on the same grid, so the figure shows what a new playback stream costs by itself.
// Needs DISPLAY and the PULSE_* variables of a private server (scripts/bench sets them up).
//
// Onsets are found to the sample: a clip reaches the monitor unchanged (same format, full
// volume), so its first sounding frames are looked up in the clip itself; a few milliseconds
// lost at the start of a stream are thereby counted back in.
#include "assets/assets.h"
#include "tests/support/screen.h"
#include "tests/support/sound_rig.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <span>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace std::chrono_literals;
using hc::testing::Clock;

namespace {

constexpr auto kStep = 800ms;
constexpr int kRateHz = hc::testing::kSpeakersRateHz;
constexpr std::size_t kWavHeaderBytes = 44; // the assets carry the canonical header

struct ClipAsset {
    const char* name;
    std::span<const std::uint8_t> wav;
    std::vector<std::int16_t> left;
    std::vector<std::int16_t> right;
};

std::vector<ClipAsset> loadClips() {
    std::vector<ClipAsset> clips{{"left", hc::assets::leftSound, {}, {}},
                                 {"right", hc::assets::rightSound, {}, {}},
                                 {"both", hc::assets::bothSound, {}, {}}};
    for (ClipAsset& clip : clips) {
        const auto samples = hc::testing::pcmSamples(clip.wav.subspan(kWavHeaderBytes), 16);
        clip.left = hc::testing::channelOf(samples, 2, 0);
        clip.right = hc::testing::channelOf(samples, 2, 1);
    }
    return clips;
}

struct Onset {
    double frame = 0; // where the clip's first frame lies on the monitor
    int clip = -1;    // index into the assets; -1 when no clip matched exactly
};

// Every clip on the monitor. A clip begins with a frame that is not silent after at least 30 ms
// of silence; the next 64 frames are looked up in each asset, which gives the clip and how many
// of its first frames did not reach the monitor.
std::vector<Onset> findOnsets(const std::vector<std::vector<std::int16_t>>& speakers,
                              const std::vector<ClipAsset>& clips) {
    constexpr std::size_t kQuietFrames = kRateHz * 30 / 1000;
    constexpr std::size_t kMatchFrames = 64;
    constexpr std::size_t kMaxLostFrames = kRateHz * 50 / 1000;
    const auto& left = speakers[0];
    const auto& right = speakers[1];
    const std::size_t frames = std::min(left.size(), right.size());
    std::vector<Onset> onsets;
    std::size_t quiet = kQuietFrames;
    for (std::size_t i = 0; i < frames; ++i) {
        if (left[i] == 0 && right[i] == 0) {
            ++quiet;
            continue;
        }
        const bool begins = quiet >= kQuietFrames;
        quiet = 0;
        if (!begins || i + kMatchFrames > frames) {
            continue;
        }
        Onset onset{static_cast<double>(i), -1};
        for (std::size_t c = 0; c < clips.size() && onset.clip < 0; ++c) {
            const ClipAsset& clip = clips[c];
            const std::size_t last = std::min(kMaxLostFrames, clip.left.size() - kMatchFrames);
            for (std::size_t lost = 0; lost <= last; ++lost) {
                if (std::equal(left.begin() + static_cast<std::ptrdiff_t>(i),
                               left.begin() + static_cast<std::ptrdiff_t>(i + kMatchFrames),
                               clip.left.begin() + static_cast<std::ptrdiff_t>(lost)) &&
                    std::equal(right.begin() + static_cast<std::ptrdiff_t>(i),
                               right.begin() + static_cast<std::ptrdiff_t>(i + kMatchFrames),
                               clip.right.begin() + static_cast<std::ptrdiff_t>(lost))) {
                    onset = {static_cast<double>(i) - static_cast<double>(lost),
                             static_cast<int>(c)};
                    break;
                }
            }
        }
        onsets.push_back(onset);
    }
    return onsets;
}

struct Figures {
    int clips = 0;
    int mismatched = 0;  // onsets that matched no clip, or not the one their grid step plays
    double meanMs = 0;   // signed: positive when onsets come late
    double medianMs = 0; // of absolute errors
    double worstMs = 0;
};

// Errors of the onsets after onsets[from], counted from it, against their nearest point of the
// 800 ms grid (the nearest, so that a clip lost or merged with its neighbour shows up as a
// mismatch rather than shifting every later clip by a step). The cycle plays left, right, both
// and a silent pause: grid step k plays clip k % 4.
Figures stepErrors(const std::vector<Onset>& onsets, std::size_t from, std::size_t count) {
    Figures figures;
    if (onsets.size() <= from) {
        return figures;
    }
    std::vector<double> errors;
    const double stepMs = std::chrono::duration<double, std::milli>(kStep).count();
    const Onset& first = onsets[from];
    const long firstStep = std::max(first.clip, 0);
    for (std::size_t n = from; n < std::min(onsets.size(), from + count); ++n) {
        const Onset& onset = onsets[n];
        const double elapsedMs = (onset.frame - first.frame) * 1000.0 / kRateHz;
        const long step = std::lround(elapsedMs / stepMs);
        ++figures.clips;
        const long played = (firstStep + step) % 4;
        figures.mismatched += onset.clip < 0 || played != onset.clip ? 1 : 0;
        if (n != from) {
            errors.push_back(elapsedMs - static_cast<double>(step) * stepMs);
        }
    }
    if (errors.empty()) {
        return figures;
    }
    double sum = 0;
    std::vector<double> absolute;
    for (const double e : errors) {
        sum += e;
        absolute.push_back(std::abs(e));
    }
    figures.meanMs = sum / static_cast<double>(errors.size());
    std::sort(absolute.begin(), absolute.end());
    const std::size_t n = absolute.size();
    figures.medianMs = n % 2 == 1 ? absolute[n / 2] : (absolute[n / 2 - 1] + absolute[n / 2]) / 2;
    figures.worstMs = absolute.back();
    return figures;
}

int stepsFor(int clips) {
    return (clips - 1) / 3 * 4 + (clips - 1) % 3 + 1;
}

// Waits until the monitor delivers, so nothing played afterwards is missed.
void awaitMonitor(const hc::testing::MonitorCapture& capture) {
    if (!hc::testing::eventually([&] { return capture.frames() > 0; }, 5s)) {
        std::fprintf(stderr, "the speakers' monitor delivers nothing (PULSE_SERVER?)\n");
        std::exit(1);
    }
}

std::vector<std::vector<std::int16_t>> recordProgram(const std::string& program, int clips) {
    hc::testing::MonitorCapture capture;
    awaitMonitor(capture);
    hc::test::ProgramOnScreen screen(program, {});
    const auto window = screen.waitForWindow("headset-check", 20s);
    if (!window) {
        std::fprintf(stderr, "%s: no window within 20 s\n", program.c_str());
        std::exit(1);
    }
    if (!hc::testing::eventually([&] { return capture.firstLoudAt() != Clock::time_point{}; },
                                 10s)) {
        std::fprintf(stderr, "%s: nothing heard within 10 s\n", program.c_str());
        std::exit(1);
    }
    std::this_thread::sleep_until(capture.firstLoudAt() + stepsFor(clips) * kStep + 400ms);
    screen.close(*window);
    if (!screen.waitForExit(10s)) {
        std::fprintf(stderr, "%s: did not exit after close\n", program.c_str());
    }
    capture.stop();
    return capture.channels();
}

class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/bench_steps.XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        path_ = pattern;
    }
    ~TempDir() {
        for (const auto& file : files_) {
            ::unlink(file.c_str());
        }
        ::rmdir(path_.c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string write(const std::string& name, std::span<const std::uint8_t> bytes) {
        std::string file = path_ + "/" + name;
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        files_.push_back(file);
        return file;
    }

private:
    std::string path_;
    std::vector<std::string> files_;
};

pid_t spawnPaplay(std::vector<std::string> arguments, bool wait) {
    arguments.insert(arguments.begin(), "paplay");
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, "paplay", nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start paplay\n");
        std::exit(1);
    }
    if (wait) {
        ::waitpid(pid, nullptr, 0);
    }
    return pid;
}

std::vector<std::vector<std::int16_t>> recordBaseline(const std::vector<ClipAsset>& clips,
                                                      int count) {
    TempDir dir;
    std::vector<std::string> files;
    files.reserve(clips.size());
    for (const ClipAsset& clip : clips) {
        files.push_back(dir.write(std::string(clip.name) + ".wav", clip.wav));
    }
    // The first paplay loads its libraries from disk: once, muted, before anything is timed.
    spawnPaplay({"--volume=0", files[0]}, true);
    hc::testing::MonitorCapture capture;
    awaitMonitor(capture);
    std::vector<pid_t> children;
    const auto start = Clock::now() + 200ms;
    for (int step = 0; step < stepsFor(count); ++step) {
        if (step % 4 == 3) {
            continue; // the pause
        }
        std::this_thread::sleep_until(start + step * kStep);
        children.push_back(spawnPaplay({files[static_cast<std::size_t>(step % 4)]}, false));
    }
    for (const pid_t pid : children) {
        ::waitpid(pid, nullptr, 0);
    }
    std::this_thread::sleep_for(300ms);
    capture.stop();
    return capture.channels();
}

void printRow(const char* what, const Figures& f) {
    std::printf("%-44s %6d %9.2f %9.2f %9.2f %9d\n", what, f.clips, f.meanMs, f.medianMs, f.worstMs,
                f.mismatched);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <headset-check> [clips, default 30]\n", argv[0]);
        return 2;
    }
    const int clips = argc > 2 ? std::max(4, std::atoi(argv[2])) : 30;
    const auto assets = loadClips();
    const auto count = static_cast<std::size_t>(clips);

    const auto baseline = findOnsets(recordBaseline(assets, clips), assets);
    const auto program = findOnsets(recordProgram(argv[1], clips), assets);

    std::printf("onset of each clip on the speakers' monitor against k x 800 ms from the first;\n"
                "%d clips over %d steps, resolution one frame (%.3f ms)\n",
                clips, stepsFor(clips), 1000.0 / kRateHz);
    std::printf("%-44s %6s %9s %9s %9s %9s\n", "", "clips", "mean ms", "median", "worst",
                "mismatch");
    std::printf("%-44s %6s %9s %9s %9s %9s\n", "", "", "(signed)", "|err| ms", "|err| ms", "");
    printRow("paplay at exact instants (baseline)", stepErrors(baseline, 0, count));
    printRow("headset-check", stepErrors(program, 0, count));
    // The first clip plays while the window is built, the others on timer ticks: counted from
    // the first tick, the start-up's share of the error drops out.
    printRow("headset-check, from its first tick", stepErrors(program, 1, count));
    return 0;
}
