// Delay from a sound entering the microphone to the live monitor showing it. The real program runs
// on the private screen and sound server with a silent microphone; again and again a burst of
// 440 Hz is played into it, and three moments are taken:
//   - when the burst reaches the source: a listener of our own reads the microphone 1 ms at a
//     time (the start of every delay below);
//   - when a plain capture in the program's block size (1024 bytes, 32 ms) holds a whole block
//     with the burst in it: the baseline, what any reader of whole blocks must wait for;
//   - when the program's trace canvas (画板1) first differs on screen from its picture of
//     silence: polled through the X server every millisecond.
// The burst starts at a random point of the block grid each time, so the figures cover every
// phase. Needs DISPLAY and the PULSE_* variables of a private server (scripts/bench sets them
// up). Usage: bench_mic_to_screen PROGRAM [BURSTS]
#include "tests/support/screen.h"
#include "tests/support/sound_rig.h"
#include "tests/support/window_view.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using hc::testing::Clock;

namespace {

constexpr int kRateHz = 16000;
constexpr std::uint32_t kBlockBytes = 1024;
constexpr std::uint32_t kFineBytes = 32; // 1 ms
constexpr int kLoud = 1000;              // the burst's amplitude is 8000; silence is all zeros

// Reads the microphone in chunks of `chunkBytes` and notes when a chunk first holds a loud
// sample after each arm().
class Listener {
public:
    Listener(const char* name, std::uint32_t chunkBytes) : chunkBytes_(chunkBytes) {
        const pa_sample_spec spec{PA_SAMPLE_S16LE, kRateHz, 1};
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.fragsize = chunkBytes;
        int error = 0;
        stream_ = pa_simple_new(nullptr, "hc bench mic-to-screen", PA_STREAM_RECORD, nullptr, name,
                                &spec, nullptr, &attr, &error);
        if (stream_ == nullptr) {
            std::fprintf(stderr, "cannot record the microphone: %s\n", pa_strerror(error));
            std::exit(1);
        }
        reader_ = std::thread([this] { run(); });
    }
    ~Listener() {
        stop_ = true;
        reader_.join();
        pa_simple_free(stream_);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    void arm() {
        heardAt_ = Clock::time_point{};
        armed_ = true;
    }
    std::optional<Clock::time_point> heardAt() const {
        if (armed_) {
            return std::nullopt;
        }
        return heardAt_;
    }

private:
    void run() {
        std::vector<std::int16_t> chunk(chunkBytes_ / 2);
        while (!stop_) {
            int error = 0;
            if (pa_simple_read(stream_, chunk.data(), chunkBytes_, &error) < 0) {
                std::fprintf(stderr, "reading the microphone failed: %s\n", pa_strerror(error));
                std::exit(1);
            }
            const auto now = Clock::now();
            const bool loud = std::any_of(chunk.begin(), chunk.end(),
                                          [](std::int16_t s) { return std::abs(s) > kLoud; });
            if (loud && armed_) {
                heardAt_ = now;
                armed_ = false;
            }
        }
    }

    pa_simple* stream_ = nullptr;
    const std::uint32_t chunkBytes_;
    std::atomic<bool> armed_{false};
    std::atomic<bool> stop_{false};
    Clock::time_point heardAt_{}; // written before armed_ falls, read after
    std::thread reader_;
};

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Figures {
    double median = 0;
    double worst = 0;
};

Figures figuresOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.back()};
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [BURSTS]\n", argv[0]);
        return 2;
    }
    const int bursts = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;

    Listener source("source, 1 ms reads", kFineBytes);
    Listener plain("plain capture, 1024-byte blocks", kBlockBytes);

    hc::test::ProgramOnScreen screen(argv[1], {});
    const auto window = screen.waitForWindow("headset-check", 20s);
    if (!window) {
        std::fprintf(stderr, "%s: no window within 20 s\n", argv[1]);
        return 1;
    }
    const hc::test::ScreenRect trace = hc::test::onScreen(screen.clientRect(*window), "画板1");
    // The monitor runs from start-up; its picture of silence is the flat line once it settles.
    std::this_thread::sleep_for(1500ms);
    const hc::Image silent = screen.grab(trace);

    const auto burst = hc::testing::sine(440.0, 8000.0, kRateHz, kRateHz / 5);
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> phaseUs(0, 32000);
    std::vector<double> program;
    std::vector<double> baseline;
    for (int i = 0; i < bursts; ++i) {
        // Back to silence on screen before the next burst.
        if (!hc::testing::eventually([&] { return screen.grab(trace).pixels == silent.pixels; },
                                     5s)) {
            std::fprintf(stderr, "burst %d: the trace did not come back to silence\n", i + 1);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(phaseUs(random)));
        source.arm();
        plain.arm();
        hc::testing::MicFeed feed(burst, false);
        std::optional<Clock::time_point> shownAt;
        const auto deadline = Clock::now() + 3s;
        while (!shownAt && Clock::now() < deadline) {
            if (screen.grab(trace).pixels != silent.pixels) {
                shownAt = Clock::now();
            } else {
                std::this_thread::sleep_for(1ms);
            }
        }
        feed.waitPlayed();
        if (!hc::testing::eventually([&] { return source.heardAt() && plain.heardAt(); }, 2s) ||
            !shownAt) {
            std::fprintf(stderr, "burst %d: not heard or not shown\n", i + 1);
            return 1;
        }
        program.push_back(ms(*shownAt - *source.heardAt()));
        baseline.push_back(ms(*plain.heardAt() - *source.heardAt()));
    }
    screen.close(*window);
    if (!screen.waitForExit(10s)) {
        std::fprintf(stderr, "%s: did not exit after close\n", argv[1]);
    }

    const Figures shown = figuresOf(program);
    const Figures blocks = figuresOf(baseline);
    std::printf("mic to screen over %d bursts (ms from the burst reaching the source)\n", bursts);
    std::printf("  %-40s median %6.1f   worst %6.1f\n", "plain capture, whole 1024-byte block",
                blocks.median, blocks.worst);
    std::printf("  %-40s median %6.1f   worst %6.1f   (ratio of medians %.2f)\n",
                "headset-check, trace changed on screen", shown.median, shown.worst,
                shown.median / blocks.median);
    return 0;
}
