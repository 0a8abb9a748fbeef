// The spectrum display: band levels, the bar and marker rules driven with levels directly, and
// whole blocks drawn into offscreen canvases and compared pixel for pixel with pictures painted
// here from the expected bar and marker rows.
#include "assets/assets.h"
#include "monitor/band_bars.h"
#include "monitor/capture_block.h"
#include "monitor/offscreen.h"
#include "monitor/surfaces.h"
#include "runtime/draw/picture.h"
#include "tests/support/bars_at_rest.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

using namespace hc;

namespace {

// Fill colour for pixels nothing may draw on: the offscreen canvases start in it and paint leaves
// rows 64..71 in it, so any stray write shows as a mismatch.
constexpr Color kUntouched = rgb(1, 2, 3);
// Where each bar and marker starts, and where the expected tables below show them coming back to.
constexpr int kRestBar = 63;
constexpr int kRestPeak = 61;

// Little-endian 16-bit PCM: each value is cut to int16 first, so -1 gives FF FF and 32767 gives FF
// 7F.
std::vector<std::uint8_t> blockOf(const std::vector<std::int32_t>& samples) {
    std::vector<std::uint8_t> bytes;
    for (const std::int32_t sample : samples) {
        const auto value = static_cast<std::uint16_t>(static_cast<std::int16_t>(sample));
        bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    return bytes;
}

std::vector<std::uint8_t> constant(std::int32_t value) {
    return blockOf(std::vector<std::int32_t>(kBlockSamples, value));
}

// A cosine that completes `bin` periods in the block: all its energy falls on that one bin.
std::vector<std::uint8_t> tone(int bin, double amplitude) {
    std::vector<std::int32_t> samples;
    for (std::size_t n = 0; n < kBlockSamples; ++n) {
        // The period is taken over 512 samples, so bin 11 steps the phase by 2π·11/512 and eleven
        // whole cycles fit in 512 samples.
        const double phase = 2.0 * std::numbers::pi * bin * static_cast<double>(n) / 512.0;
        samples.push_back(static_cast<std::int32_t>(std::lround(amplitude * std::cos(phase))));
    }
    return blockOf(samples);
}

struct Band {
    int barTop = kRestBar;
    int peakRow = kRestPeak;
};
using Bands = std::array<Band, kBandCount>;

Bands allAtRest() {
    return Bands{};
}

// Bands count from 1, so band 1 goes to index 0 and band 64 to index 63; a later pair for the same
// band overwrites an earlier one.
Bands withBands(std::initializer_list<std::pair<int, Band>> changed) {
    Bands bands = allAtRest();
    for (const auto& [band, state] : changed) {
        bands[static_cast<std::size_t>(band - 1)] = state;
    }
    return bands;
}

// The canvas as it should look: background, each band's bar cut from the gradient's row colours
// down to row 63, its marker over it, nothing below row 63 touched.
Image paint(const Bands& bands) {
    const auto gradient = decodePicture(assets::barGradient);
    EXPECT_TRUE(gradient.has_value());
    // 72 rows like the spectrum canvas; only rows 0..63 get the background below, so rows 64..71
    // keep kUntouched.
    Image image(256, 72, kUntouched);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 256; ++x) {
            image.at(x, y) = kBackgroundColor;
        }
    }
    for (int j = 1; j <= kBandCount; ++j) {
        const Band& band = bands[static_cast<std::size_t>(j - 1)];
        for (int x = 4 * j - 3; x <= 4 * j - 1; ++x) {
            // A negative top is clamped to row 0, and a top of 64 draws no bar.
            for (int y = std::max(band.barTop, 0); y < 64; ++y) {
                // The colour depends only on the row, from column 1 of the gradient, so a short
                // bar shows just the gradient's lower rows.
                image.at(x, y) = gradient->at(1, y);
            }
            // Markers outside rows 0..63, such as the row 65 a falling marker reaches, are not
            // drawn.
            if (band.peakRow >= 0 && band.peakRow < 64) {
                image.at(x, band.peakRow) = rgb(255, 255, 255);
            }
        }
    }
    return image;
}

struct Display {
    std::unique_ptr<AppState> state = buildAppState();
    OffscreenCanvases canvases{kUntouched};

    // Every Display starts with all bars at rest and its own surfaces; copies are deleted so the
    // destructor's release runs once per state.
    Display() {
        setBarsAtRest(*state);
        canvases.buildSurfaces(*state);
    }
    ~Display() { releaseDrawSurfaces(*state); }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    Image canvas() const {
        Image out;
        // Read from the spectrum canvas, not the memory surface drawing goes through.
        canvases.spectrum.canvas->copyFrame(out);
        return out;
    }
};

void expectSameImage(const Image& got, const Image& want) {
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    int wrong = 0;
    for (int y = 0; y < want.height; ++y) {
        for (int x = 0; x < want.width; ++x) {
            // Only the first five mismatches are reported, but the count goes on and the final
            // check fails on any.
            if (got.at(x, y) != want.at(x, y) && ++wrong <= 5) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << got.at(x, y)
                              << ", expected " << want.at(x, y);
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

} // namespace

TEST(SpectrumLevels, FromMeanMagnitude) {
    struct Case {
        double mean;
        std::int32_t level;
    };
    const Case cases[] = {
        {1.0, 135},   {std::numbers::e, 134},
        {4842.0, 63}, {4844.0, 62},
        {1.0e5, 2},   {1.1e5, 0},
        {2.0e5, 0},   {2.4e6, 0}, // below 0 shows as 0
        {0.5, 135},   {1.0e-4, 135},
        {0.0, 135}, // means below 1 rest at the offset
    };
    for (const Case& c : cases) {
        // bandLevel is given seven times the mean, the sum over seven bins. The level is 135 minus
        // the squared log of the mean, truncated: mean 4842 gives 135 - 72.0 = 63, and 4844 gives
        // 62.99, shown as 62.
        EXPECT_EQ(bandLevel(c.mean * 7.0, 135), c.level) << "mean " << c.mean;
    }
}

TEST(SpectrumBars, SequencesOverFortyBlocks) {
    struct Case {
        std::string name;
        std::vector<std::int32_t> levels; // the last one repeats to 40 blocks
        std::vector<std::int32_t> barTops;
        std::vector<std::int32_t> peakRows;
    };
    const std::vector<Case> cases = {
        {"one block of level 10, then quiet",
         {10, 100},
         {10, 13, 16, 19, 22, 25, 28, 31, 34, 37, 40, 43, 46, 49, 52, 55, 58, 61, 64, 63,
          63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63},
         {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 11, 12, 13, 14, 15, 17, 19,
          21, 23, 26, 29, 32, 36, 40, 44, 49, 54, 59, 65, 61, 61, 61, 61, 61, 61, 61, 61}},
        // Equal levels do not hold: the bar sinks every other block, the marker after its hold.
        {"steady level 30",
         {30},
         {30, 33, 30, 33, 30, 33, 30, 33, 30, 33, 30, 33, 30, 33, 30, 33, 30, 33, 30, 33,
          30, 33, 30, 33, 30, 33, 30, 33, 30, 33, 30, 33, 30, 33, 30, 33, 30, 33, 30, 33},
         {30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 31, 30, 30, 30, 30, 30, 30,
          30, 30, 30, 30, 30, 30, 30, 31, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BarState bar{kRestBar, kRestPeak, 0};
        std::vector<std::int32_t> tops;
        std::vector<std::int32_t> peaks;
        for (std::size_t block = 0; block < 40; ++block) {
            // Blocks past the list reuse its last level: {10, 100} means one block of 10, then 39
            // of 100.
            const std::int32_t level = c.levels[std::min(block, c.levels.size() - 1)];
            // In the first case the bar sinks 3 rows a block to 64, then rests at 63; the marker
            // holds 12 blocks, falls by growing steps to 65, then rests at 61.
            updateBand(bar, level, kRestBar, kRestPeak);
            tops.push_back(bar.barTop);
            peaks.push_back(bar.peakRow);
        }
        EXPECT_EQ(tops, c.barTops);
        EXPECT_EQ(peaks, c.peakRows);
    }
}

TEST(Spectrum, BlocksDrawnPixelForPixel) {
    struct Case {
        std::string name;
        std::vector<std::vector<std::uint8_t>> blocks;
        Bands expected;
    };
    const std::vector<Case> cases = {
        // Every bin 0: each band's mean counts as 1, the level is the offset, nothing rises.
        {"silence rests", {constant(0), constant(0)}, allAtRest()},
        {"quiet noise rests", {tone(37, 3.0), tone(101, 2.0)}, allAtRest()},
        // Bin 10 is the last bin of band 2 and lies inside band 3.
        {"a tone on a shared bin raises both bands",
         {tone(10, 10000.0)},
         withBands({{2, {0, 0}}, {3, {0, 0}}})},
        {"a tone on a band's centre bin raises that band alone",
         {tone(11, 10000.0)},
         withBands({{3, {0, 0}}})},
        // Mean 256000 / 7: level 135 - ln(36571)^2 = 24.6, truncated.
        {"a moderate tone stands at its level", {tone(11, 1000.0)}, withBands({{3, {24, 24}}})},
        // Full-scale constant: bin 0 of band 1, level 135 - 215.8 shows as 0.
        {"a level below 0 shows the full bar", {constant(32767)}, withBands({{1, {0, 0}}})},
        {"bars sink, markers hold",
         {tone(10, 10000.0), constant(0), constant(0)},
         withBands({{2, {6, 0}}, {3, {6, 0}}})},
        // The top band holds bins 252..258; for a real input 257 mirrors 255, so the tone counts
        // twice.
        {"the top band reaches past the middle bin",
         {tone(255, 10000.0)},
         withBands({{64, {0, 0}}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Display per case, so bars left by one case do not carry into the next.
        Display display;
        for (const auto& block : c.blocks) {
            // Blocks share one state in order: in the sink-and-hold case the tone lifts bands 2
            // and 3 to 0, then two silent blocks lower their bars by 3 each to 6 while the markers
            // stay at 0.
            drawSpectrum(*display.state, block);
        }
        for (int j = 1; j <= kBandCount; ++j) {
            // The bar state is checked as well as the pixels, so a fault in the rules shows apart
            // from one in drawing.
            const BarState& got = (*display.state->bars)[static_cast<std::size_t>(j - 1)];
            const Band& want = c.expected[static_cast<std::size_t>(j - 1)];
            EXPECT_EQ(got.barTop, want.barTop) << "band " << j;
            EXPECT_EQ(got.peakRow, want.peakRow) << "band " << j;
        }
        expectSameImage(display.canvas(), paint(c.expected));
    }
}

TEST(Spectrum, SurfaceClearedWithTheTraceRectangleClipped) {
    Display display;
    // The clear rectangle is 256 by 110, taller than the 72-row spectrum surface it is clipped to.
    EXPECT_EQ(display.state->surfaces.clearRect->right, 256);
    EXPECT_EQ(display.state->surfaces.clearRect->bottom, 110);
    drawSpectrum(*display.state, constant(0));
    // Rows 64..71 of the memory surface are cleared but never copied to the canvas.
    const Image& surface = display.state->surfaces.spectrumBitmap->image();
    ASSERT_EQ(surface.height, 72);
    // Rows 0..63 are covered by the pixel comparison; the rows below can only be checked on the
    // surface itself.
    for (int y = 64; y < 72; ++y) {
        for (int x = 0; x < 256; ++x) {
            ASSERT_EQ(surface.at(x, y), kBackgroundColor) << x << ", " << y;
        }
    }
}

TEST(Surfaces, BuiltAtRestAndReleasedButTheGradient) {
    Display display;
    const AppState& state = *display.state;
    hc::test::expectSpectrumAtRest(state);
    const DrawSurfaces& s = state.surfaces;
    ASSERT_TRUE(s.traceDC && s.spectrumDC && s.gradientDC && s.traceWindowDC && s.spectrumWindowDC);
    EXPECT_EQ(s.traceDC->bitmap(), s.traceBitmap.get());
    EXPECT_EQ(s.traceDC->pen().color, kTraceColor);
    EXPECT_EQ(s.spectrumDC->bitmap(), s.spectrumBitmap.get());
    ASSERT_NE(s.gradientDC->bitmap(), nullptr);
    EXPECT_EQ(s.gradientDC->bitmap(), s.gradientPicture->handle());
    // 10 wide and 64 high: one gradient row for each bar row 0..63, which paint reads at column 1.
    EXPECT_EQ(s.gradientDC->bitmap()->image().width, 10);
    EXPECT_EQ(s.gradientDC->bitmap()->image().height, 64);
    EXPECT_EQ(s.backgroundBrush->color, kBackgroundColor);

    // Released while the Display still lives, so its destructor releases a second time; release
    // must bear that.
    releaseDrawSurfaces(*display.state);
    EXPECT_FALSE(s.traceDC || s.spectrumDC || s.gradientDC || s.traceWindowDC ||
                 s.spectrumWindowDC || s.traceBitmap || s.spectrumBitmap || s.tracePen ||
                 s.backgroundBrush);
    // The gradient picture keeps its handle through release, unlike every other surface checked
    // above.
    EXPECT_NE(s.gradientPicture->handle(), nullptr);
}

TEST(Surfaces, WindowsWithoutCanvasDrawNothingAndDoNotFail) {
    auto state = buildAppState();
    setBarsAtRest(*state);
    gdi::NativeWindow bare;
    // The bare window is passed as the trace window and nullptr as the spectrum one; building
    // leaves the trace window context and spectrum bitmap null.
    buildDrawSurfaces(*state, &bare, 256, 110, nullptr, 256, 72);
    EXPECT_EQ(state->surfaces.traceWindowDC, nullptr);
    EXPECT_EQ(state->surfaces.spectrumBitmap, nullptr);
    // With no spectrum surface drawing still applies the bar rules: a silent block leaves band 1
    // at rest.
    drawSpectrum(*state, constant(0));
    EXPECT_EQ((*state->bars)[0].barTop, 63);
    releaseDrawSurfaces(*state);
}
