// Start-up time of the real program: from launch to its main window mapped on the screen, over
// several runs, beside the same measurement for a bare Qt window in the same run (the floor any
// Qt program pays); the program in the C locale (its texts as written), in English and in
// Chinese, the runs of each taken in turn so that a change of the machine's load falls on all.
// Needs DISPLAY (scripts/bench starts a private screen and sound server).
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

double launchTime(const std::string& program, const std::string& title,
                  const std::vector<std::string>& environment) {
    hc::test::ProgramOnScreen screen(program, environment);
    const auto window = screen.waitForWindow(title, std::chrono::seconds(20));
    if (!window) {
        std::fprintf(stderr, "%s: no window within 20 s\n", program.c_str());
        std::exit(1);
    }
    const double ms =
        std::chrono::duration<double, std::milli>(screen.mappedAt() - screen.startedAt()).count();
    screen.close(*window);
    if (!screen.waitForExit(std::chrono::seconds(10))) {
        std::fprintf(stderr, "%s: did not exit after close\n", program.c_str());
    }
    return ms;
}

std::vector<double> launchTimes(const std::string& program, const std::string& title, int runs) {
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(std::max(runs, 0)));
    for (int run = 0; run < runs; ++run) {
        times.push_back(launchTime(program, title, {}));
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
    const struct {
        const char* name;
        std::vector<std::string> environment;
    } locales[] = {
        {"headset-check, C locale (as written)", {"LANGUAGE=", "LC_ALL=C.UTF-8"}},
        {"headset-check, English (en_US)", {"LANGUAGE=", "LC_ALL=", "LANG=en_US.UTF-8"}},
        {"headset-check, Chinese (zh_CN)", {"LANGUAGE=", "LC_ALL=", "LANG=zh_CN.UTF-8"}},
    };
    std::vector<std::vector<double>> times(std::size(locales));
    for (int run = 0; run < runs; ++run) {
        for (std::size_t i = 0; i < std::size(locales); ++i) {
            times[i].push_back(launchTime(argv[1], "headset-check", locales[i].environment));
        }
    }
    const double floor = medianMs(launchTimes(argv[2], "bare window", runs));
    std::printf("%-40s %10s %10s\n", "start-up, launch to window shown", "median ms", "ratio");
    std::printf("%-40s %10.1f %10s\n", "bare Qt window (baseline)", floor, "1.00");
    for (std::size_t i = 0; i < std::size(locales); ++i) {
        const double program = medianMs(times[i]);
        std::printf("%-40s %10.1f %10.2f\n", locales[i].name, program, program / floor);
    }
    return 0;
}
