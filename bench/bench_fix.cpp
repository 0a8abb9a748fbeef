// How fast the window's level follows a fix of the microphone. The main window runs in-process on
// the offscreen platform against the private sound server, wired as the program's entry wires it,
// with a 1 kHz tone in the microphone. ROUNDS times, the microphone is muted with pactl; once the
// cause's part names it and the level no longer says the tone is fine, the fix is applied as a
// click on the part applies it, and the time is taken from just before that call to the level's
// part showing the tone's verdict again ("正常"). The level's part is polled every millisecond
// between events. Prints each round, the median and the worst. Needs the PULSE_* variables of a
// private server whose microphone is the fixture's `mic` (scripts/measure-fix sets them up).
// Usage: bench_fix [ROUNDS]
#include "app/cause_bar.h"
#include "app/main_window.h"
#include "tests/support/program_in_process.h"
#include "tests/support/pulse_fixture.h"
#include "tests/support/sound_rig.h"

#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using hc::testing::Clock;

namespace {

namespace rig = hc::testing;

constexpr std::string_view kStatusBar = "状态条1";

class FixedWindow : public hc::test::ProgramInProcess {
public:
    FixedWindow() {
        program.verdictHeard = causes.verdictListener();
        hc::loadMainWindow(program);
        causes.attach(kStatusBar);
    }
    FixedWindow(const FixedWindow&) = delete;
    FixedWindow& operator=(const FixedWindow&) = delete;
    ~FixedWindow() {
        // Closed before the program's parts go: its destroyed event stops the live capture.
        if (form.windowAlive()) {
            static_cast<QWidget*>(form.nativeObject("画板1"))->window()->close();
        }
    }

    bool toneOk() const { return form.statusPartText(kStatusBar, "level").ends_with("正常"); }
    bool muteShown() const {
        return !causes.causes().empty() &&
               causes.causes().front().code == hc::CauseCode::InputMuted;
    }
    // Handles events until `done` holds; the time it took from `from`, or nothing after `limit`.
    template <typename Done>
    std::optional<double> msUntil(Clock::time_point from, std::chrono::milliseconds limit,
                                  Done done) {
        while (!done()) {
            if (Clock::now() - from > limit) {
                return std::nullopt;
            }
            form.delayWithEvents(1);
        }
        return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
    }

    hc::CauseBar causes{form, sound};
};

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    if (!rig::pactl("info")) {
        std::fprintf(stderr, "bench_fix: no private sound server (see scripts/measure-fix)\n");
        return 1;
    }
    rig::pactl("set-source-mute mic 0");
    const rig::MicFeed tone(rig::sine(1000.0, 8200.0, rig::kMicRateHz, rig::kMicRateHz), true);
    FixedWindow window;
    if (!window.msUntil(Clock::now(), 10s, [&window] { return window.toneOk(); })) {
        std::fprintf(stderr, "bench_fix: the level never heard the tone\n");
        return 1;
    }
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        rig::pactl("set-source-mute mic 1");
        const bool spoilt =
            window
                .msUntil(Clock::now(), 10s,
                         [&window] { return window.muteShown() && !window.toneOk(); })
                .has_value();
        const Clock::time_point clicked = Clock::now();
        const bool fixed = spoilt && window.causes.fixFirst();
        const std::optional<double> ms =
            fixed ? window.msUntil(clicked, 10s, [&window] { return window.toneOk(); })
                  : std::nullopt;
        if (ms) {
            times.push_back(*ms);
            std::printf("round %2d: %6.0f ms\n", round + 1, *ms);
        } else {
            std::printf("round %2d: %s\n", round + 1,
                        !spoilt ? "the mute was never shown"
                                : (fixed ? "the tone was not heard again within 10 s"
                                         : "the fix was refused"));
        }
        // The level's second of silence has to pass before the next mute is seen as one.
        window.form.delayWithEvents(300);
    }
    rig::pactl("set-source-mute mic 0");
    if (times.empty()) {
        std::printf("fix to the tone's verdict: no measurement\n");
        return 1;
    }
    std::sort(times.begin(), times.end());
    std::printf("fix to the tone's verdict: median %.0f ms, worst %.0f ms (%zu of %d rounds)\n",
                times[times.size() / 2], times.back(), times.size(), rounds);
    return times.size() == static_cast<std::size_t>(rounds) ? 0 : 1;
}
