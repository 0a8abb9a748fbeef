// The live monitor of the real program on the virtual screen, with a steady 440 Hz tone as the
// microphone: the spectrum canvas shows the two bands around 440 Hz standing high while bands far
// from it rest, and the trace canvas shows a wave spread over many rows.
#include "runtime/draw/image.h"
#include "tests/support/screen.h"
#include "tests/support/sound_rig.h"

#include <chrono>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace hc::test {
namespace {

using namespace std::chrono_literals;

constexpr Color kBackground = rgb(68, 143, 170);
constexpr Color kMarker = rgb(255, 255, 255);
constexpr Color kTraceLine = rgb(255, 255, 0);

// Canvases in window client coordinates (group-box children sit inside their group box).
constexpr ScreenRect kSpectrumCanvas{16, 27, 256, 72};
constexpr ScreenRect kTraceCanvas{16, 111, 256, 110};
// 标签1 covers the top rows of the trace canvas.
constexpr int kTraceHiddenRows = 23;

constexpr int kBarFloor = 63;
constexpr int kPeakFloor = 61;

// 440 Hz is bin 14.08 of the 512-point transform at 16000 Hz; band j covers bins 4j-4 to 4j+2,
// so bands 3 and 4 hold it. At this amplitude both bands' means lie far above the level at which
// a bar reaches the top, while the leakage into bands from 12 on stays well below the level at
// which a bar leaves its floor.
constexpr double kToneHz = 440.0;
constexpr double kToneAmplitude = 3000.0;
constexpr int kToneBands[] = {3, 4};
constexpr int kFirstFarBand = 12;

bool isGradient(Color c) { // the bar colours: red at the top shading to yellow, no blue
    return c != kMarker && redOf(c) >= 250 && blueOf(c) <= 8;
}

// What one band of the spectrum canvas shows.
struct BandView {
    int barTop = 64; // first row of gradient colour in all three columns; 64 when none
    int markerRow = -1;
    bool restsExactly = false; // background, marker on row 61, background, gradient on row 63
};

BandView viewBand(const Image& spectrum, int band) {
    BandView view;
    view.restsExactly = true;
    for (int x = 4 * band - 3; x <= 4 * band - 1; ++x) {
        for (int y = 0; y <= kBarFloor; ++y) {
            const Color c = spectrum.at(x, y);
            if (c == kMarker && view.markerRow < 0) {
                view.markerRow = y;
            }
            if (isGradient(c) && y < view.barTop) {
                view.barTop = y;
            }
            const bool restingPixel = y == kPeakFloor  ? c == kMarker
                                      : y == kBarFloor ? isGradient(c)
                                                       : c == kBackground;
            view.restsExactly = view.restsExactly && restingPixel;
        }
    }
    return view;
}

struct TraceView {
    std::size_t lineRows = 0;
    std::size_t lineColumns = 0;
};

TraceView viewTrace(const Image& trace) {
    std::set<int> rows;
    std::set<int> columns;
    for (int y = kTraceHiddenRows; y < trace.height; ++y) {
        for (int x = 0; x < trace.width; ++x) {
            if (trace.at(x, y) == kTraceLine) {
                rows.insert(y);
                columns.insert(x);
            }
        }
    }
    return {rows.size(), columns.size()};
}

ScreenRect onScreen(const ScreenRect& client, const ScreenRect& canvas) {
    return {client.x + canvas.x, client.y + canvas.y, canvas.width, canvas.height};
}

// One look at both canvases: what they show, and whether that is the tone's picture.
struct Look {
    bool matches = false;
    std::string report;
};

Look look(const ProgramOnScreen& program, const ScreenRect& client) {
    const Image spectrum = program.grab(onScreen(client, kSpectrumCanvas));
    const Image trace = program.grab(onScreen(client, kTraceCanvas));
    std::ostringstream report;
    bool matches = true;
    for (const int band : kToneBands) {
        const BandView view = viewBand(spectrum, band);
        report << "band " << band << ": bar top " << view.barTop << ", marker " << view.markerRow
               << "; ";
        matches = matches && view.barTop <= 5 && view.markerRow >= 0 && view.markerRow <= 5;
    }
    std::vector<int> restless;
    for (int band = kFirstFarBand; band <= 64; ++band) {
        if (!viewBand(spectrum, band).restsExactly) {
            restless.push_back(band);
        }
    }
    report << restless.size() << " far bands not at rest";
    if (!restless.empty()) {
        report << " (first " << restless.front() << ": bar top "
               << viewBand(spectrum, restless.front()).barTop << ", marker "
               << viewBand(spectrum, restless.front()).markerRow << ")";
    }
    matches = matches && restless.empty();
    const TraceView wave = viewTrace(trace);
    report << "; trace line on " << wave.lineRows << " rows, " << wave.lineColumns << " columns";
    // The tone swings the trace about 11 rows either side of row 64.
    matches = matches && wave.lineRows >= 15 && wave.lineColumns >= 200;
    return {matches, report.str()};
}

TEST(MonitorOnScreen, ToneStandsInItsBandsAndWavesOnTheTrace) {
    // One second holds exactly 440 periods, so the loop joins without a click.
    hc::testing::MicFeed tone(
        hc::testing::sine(kToneHz, kToneAmplitude, hc::testing::kMicRateHz, 16000), true);
    ProgramOnScreen program(HC_PROGRAM_PATH, {});
    const auto window = program.waitForWindow("headset-check", 20s);
    ASSERT_TRUE(window) << "no main window";
    const ScreenRect client = program.clientRect(*window);

    // The tone needs a moment to reach the microphone, and a marker raised by a stray click at
    // the start holds for a second; the picture must settle well within the limit.
    Look last;
    const auto limit = std::chrono::steady_clock::now() + 15s;
    while (std::chrono::steady_clock::now() < limit) {
        last = look(program, client);
        if (last.matches) {
            break;
        }
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(last.matches) << last.report;

    program.close(*window);
    EXPECT_EQ(program.waitForExit(10s), 0);
}

} // namespace
} // namespace hc::test
