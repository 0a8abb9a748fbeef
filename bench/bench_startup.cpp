// Start-up time of the real program: from launch to its main window mapped on the screen, over
// several runs, beside the same measurement for a bare Qt window in the same run (the floor any
// Qt program pays). Needs DISPLAY (scripts/bench starts a private screen and sound server).
#include "tests/support/screen.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double medianMs(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::vector<double> launchTimes(const std::string& program, const std::string& title, int runs) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        hc::test::ProgramOnScreen screen(program, {});
        const auto window = screen.waitForWindow(title, std::chrono::seconds(20));
        if (!window) {
            std::fprintf(stderr, "%s: no window within 20 s\n", program.c_str());
            std::exit(1);
        }
        times.push_back(
            std::chrono::duration<double, std::milli>(screen.mappedAt() - screen.startedAt())
                .count());
        screen.close(*window);
        if (!screen.waitForExit(std::chrono::seconds(10))) {
            std::fprintf(stderr, "%s: did not exit after close\n", program.c_str());
        }
    }
    return times;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <headset-check> <bare-qt-window> [runs]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 3 ? std::atoi(argv[3]) : 10;
    const double program = medianMs(launchTimes(argv[1], "headset-check", runs));
    const double floor = medianMs(launchTimes(argv[2], "bare window", runs));
    std::printf("%-40s %10s %10s\n", "start-up, launch to window shown", "median ms", "ratio");
    std::printf("%-40s %10.1f %10s\n", "bare Qt window (baseline)", floor, "1.00");
    std::printf("%-40s %10.1f %10.2f\n", "headset-check", program, program / floor);
    return 0;
}
