// How long the real program's window stays on screen after the user closes it, in the states a
// user closes it in: the channel test cycling at start-up, the live monitor alone, a clip just
// started from the picture, the microphone just pulled out, a record test just over. ROUNDS runs
// go round these states, each with a fresh program on the private screen and sound server and a
// 440 Hz tone in the microphone; each closes the window as its close button does and times, from
// the request to the window no longer shown, polled through the X server every millisecond.
// Prints each close, then the median and the worst, overall and per state. Needs DISPLAY and the
// PULSE_* variables of a private server whose microphone is the fixture's `mic`
// (scripts/measure-close sets them up).
// Usage: bench_close PROGRAM [ROUNDS]
#include "tests/support/main_window_on_screen.h"
#include "tests/support/pulse_fixture.h"
#include "tests/support/sound_rig.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using hc::testing::Clock;

namespace {

struct State {
    const char* name;
    // Brings the window into the state just before the close; what it returns lives until the
    // program has exited (a microphone kept pulled out).
    std::function<std::shared_ptr<void>(hc::test::MainWindowOnScreen&)> enter;
};

const State kStates[] = {
    {"channel test cycling",
     [](hc::test::MainWindowOnScreen&) {
         std::this_thread::sleep_for(1500ms);
         return nullptr;
     }},
    {"live monitor alone",
     [](hc::test::MainWindowOnScreen& window) {
         window.click("按钮2");
         std::this_thread::sleep_for(1000ms);
         return nullptr;
     }},
    {"clip just started",
     [](hc::test::MainWindowOnScreen& window) {
         window.click("按钮2");
         std::this_thread::sleep_for(1000ms);
         window.click("透明标签3");
         std::this_thread::sleep_for(100ms);
         return nullptr;
     }},
    {"microphone just pulled out",
     [](hc::test::MainWindowOnScreen&) {
         std::this_thread::sleep_for(1000ms);
         auto out = std::make_shared<hc::testing::UnpluggedMicrophone>();
         std::this_thread::sleep_for(100ms);
         return std::shared_ptr<void>(out);
     }},
    {"record test just over",
     [](hc::test::MainWindowOnScreen& window) {
         window.click("按钮2");
         window.click("录音按钮");
         // Two seconds of recording and two of the blocking wait over the playback.
         std::this_thread::sleep_for(4500ms);
         return nullptr;
     }},
};

void report(const char* what, std::vector<double> ms) {
    if (ms.empty()) {
        std::printf("%-30s no measurement\n", what);
        return;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-30s median %7.1f ms   worst %7.1f ms   (%zu closes)\n", what,
                ms[(ms.size() - 1) / 2], ms.back(), ms.size());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ROUNDS]\n", argv[0]);
        return 2;
    }
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 20;
    hc::testing::MicFeed tone(hc::testing::sine(440.0, 8000.0, hc::testing::kMicRateHz, 16000),
                              true);
    std::vector<double> all;
    std::map<std::string, std::vector<double>> byState;
    int failures = 0;
    for (int round = 0; round < rounds; ++round) {
        const State& state = kStates[round % std::size(kStates)];
        hc::test::MainWindowOnScreen window(argv[1], {});
        if (!window.shown()) {
            std::fprintf(stderr, "round %d: no main window\n", round + 1);
            ++failures;
            continue;
        }
        const std::shared_ptr<void> kept = state.enter(window);
        const auto asked = Clock::now();
        window.close();
        if (!window.program().waitForWindowGone(window.id(), 20s)) {
            std::fprintf(stderr, "round %d (%s): the window stayed 20 s\n", round + 1, state.name);
            ++failures;
            continue;
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
        const auto exitCode = window.program().waitForExit(20s);
        const double exitMs =
            std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
        std::printf("close %2d  %-28s gone after %7.1f ms, exited after %7.1f ms (code %d)\n",
                    round + 1, state.name, ms, exitMs, exitCode.value_or(-1));
        std::fflush(stdout);
        all.push_back(ms);
        byState[state.name].push_back(ms);
    }
    std::printf("\nclose to window gone:\n");
    report("all states", all);
    for (const State& state : kStates) {
        report(state.name, byState[state.name]);
    }
    return failures == 0 ? 0 : 1;
}
