// How fast the live monitor follows its microphone coming and going. The real program runs on the
// private screen and sound server with a 440 Hz tone in the microphone; ROUNDS times, the
// microphone is pulled out and plugged in again (its remap source unloaded and loaded with pactl),
// and two delays are taken from the screen, polled through the X server:
//   - pulled out: from just before the unload to the displays at rest (a flat trace, the tone's
//     bands down);
//   - plugged in: from just before the load to the first block of the tone on screen (the trace
//     no longer flat).
// Each starts before pactl does, so it includes starting pactl (a few milliseconds). Prints the
// median and the worst of each. Needs DISPLAY and the PULSE_* variables of a private server whose
// microphone is the fixture's `mic` (scripts/measure-mic sets them up).
// Usage: bench_mic_hotplug PROGRAM [ROUNDS]
#include "tests/support/main_window_on_screen.h"
#include "tests/support/pulse_fixture.h"
#include "tests/support/sound_rig.h"
#include "tests/support/window_view.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using hc::testing::Clock;

namespace {

bool toneBandsLow(const hc::test::MainWindowOnScreen& window) {
    const hc::Image shot = window.look("画板2");
    return hc::test::barTop(shot, 3) >= hc::test::kLowBarTop &&
           hc::test::barTop(shot, 4) >= hc::test::kLowBarTop;
}

// Polls the screen until `done` holds; the time from `from`, or nothing after 10 s.
template <typename Done> std::optional<double> msUntil(Clock::time_point from, Done done) {
    while (Clock::now() - from < 10s) {
        if (done()) {
            return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
        }
    }
    return std::nullopt;
}

void report(const char* what, std::vector<double> ms, int rounds) {
    if (ms.empty()) {
        std::printf("%-44s no measurement\n", what);
        return;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s median %6.0f ms   worst %6.0f ms   (%zu of %d)\n", what, ms[ms.size() / 2],
                ms.back(), ms.size(), rounds);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ROUNDS]\n", argv[0]);
        return 2;
    }
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 10;
    hc::testing::MicFeed tone(hc::testing::sine(440.0, 8000.0, hc::testing::kMicRateHz, 16000),
                              true);
    hc::test::MainWindowOnScreen window(argv[1], {});
    if (!window.shown()) {
        std::fprintf(stderr, "no main window\n");
        return 1;
    }
    if (!msUntil(Clock::now(), [&] { return window.traceRows() > 2; })) {
        std::fprintf(stderr, "the tone never reached the screen\n");
        return 1;
    }

    std::vector<double> toRest;
    std::vector<double> toFirstBlock;
    hc::testing::UnpluggedMicrophone microphone; // pulled out here; plugged in again at the end
    microphone.plugIn();
    msUntil(Clock::now(), [&] { return window.traceRows() > 2; });
    for (int i = 0; i < rounds; ++i) {
        const auto unplugged = Clock::now();
        microphone.unplug();
        if (const auto ms = msUntil(
                unplugged, [&] { return window.traceRows() <= 2 && toneBandsLow(window); })) {
            toRest.push_back(*ms);
        }
        const auto plugged = Clock::now();
        microphone.plugIn();
        if (const auto ms = msUntil(plugged, [&] { return window.traceRows() > 2; })) {
            toFirstBlock.push_back(*ms);
        }
    }
    report("pulled out -> displays at rest", toRest, rounds);
    report("plugged in -> first block of it on screen", toFirstBlock, rounds);
    window.close();
    return window.program().waitForExit(20s) == 0 ? 0 : 1;
}
