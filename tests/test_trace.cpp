// The waveform trace: blocks drawn into offscreen canvases and compared pixel for pixel with
// pictures worked out from the drawing rules.
#include "monitor/capture_block.h"
#include "monitor/offscreen.h"
#include "monitor/surfaces.h"
#include "monitor/trace.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace hc;

namespace {

// Never drawn by the trace, so any pixel of it left on the canvas shows a row the copy missed.
constexpr Color kUntouched = rgb(1, 2, 3);

using Pixels = std::set<std::pair<int, int>>;

std::vector<std::uint8_t> blockOf(const std::vector<std::int16_t>& samples) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t n = 0; n < kBlockSamples; ++n) {
        const auto value = static_cast<std::uint16_t>(samples[n % samples.size()]);
        bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    return bytes;
}

// Segments between points at most one row apart ink exactly their start pixel, so such a trace
// is one pixel per column: column 0 on the start row, column x on the row of pair x - 1.
Pixels onePerColumn(int startRow, const std::vector<int>& pairRows) {
    Pixels out;
    for (int x = 0; x < 256; ++x) {
        const int row =
            x == 0 ? startRow : pairRows[static_cast<std::size_t>(x - 1) % pairRows.size()];
        if (row >= 0 && row < 110) {
            out.insert({x, row});
        }
    }
    return out;
}

struct Rendered {
    Image canvas;
    Image surface;
};

Rendered render(const std::vector<std::uint8_t>& block) {
    auto state = buildAppState();
    OffscreenCanvases canvases(kUntouched);
    canvases.buildSurfaces(*state);
    state->scaleDivisor = 256;
    drawTrace(*state, block);
    Rendered out;
    canvases.trace.canvas->copyFrame(out.canvas);
    out.surface = state->surfaces.traceBitmap->image();
    releaseDrawSurfaces(*state);
    return out;
}

void expectPicture(const Image& canvas, const Pixels& yellow) {
    ASSERT_EQ(canvas.width, 256);
    ASSERT_EQ(canvas.height, 110);
    int wrong = 0;
    for (int y = 0; y < canvas.height; ++y) {
        for (int x = 0; x < canvas.width; ++x) {
            const Color want = yellow.contains({x, y}) ? kTraceColor : kBackgroundColor;
            if (canvas.at(x, y) != want && ++wrong <= 5) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex
                              << canvas.at(x, y) << ", expected " << want;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

} // namespace

TEST(Trace, BlocksDrawnPixelForPixel) {
    struct Case {
        std::string name;
        std::vector<std::int16_t> samples; // repeated to fill the block
        Pixels yellow;
    };
    // The full-scale jump: 128 pairs at 32767 (row 191), then 128 at -32768 (row -64). The one
    // steep segment from (128, 191) to (129, -64) splits at its midpoint between the columns.
    std::vector<std::int16_t> jump(256, 32767);
    jump.resize(512, -32768);
    Pixels jumpPixels;
    for (int y = 0; y < 110; ++y) {
        jumpPixels.insert({y >= 64 ? 128 : 129, y});
    }

    const std::vector<Case> cases = {
        {"silence", {0}, onePerColumn(64, {64})},
        // Pair means -255..255 all vanish in the division by 256.
        {"small signals vanish",
         {-255, -255, 255, 255, -1, 0, 1, 2, 200, 100, -128, -127, -2, -1},
         onePerColumn(64, {64})},
        {"300 and -300 leave row 64",
         {0, 0, 300, 300, 0, 0, -300, -300, -300, -300, 0, 0},
         onePerColumn(64, {64, 65, 64, 63, 63, 64})},
        // 512 + 511 = 1023 gives the mean 511 (row 65), not 512 (row 66); -512 - 511 gives -511
        // (row 63), not -512 (row 62); -256 * 2 + 1 = -511 divided by 256 gives -1, not -2.
        {"odd pair sums and quotients truncate toward zero",
         {0, 0, 512, 511, 0, 0, -512, -511, 0, 0, -511, -511, 0, 0, 511, 511},
         onePerColumn(64, {64, 65, 64, 63, 64, 63, 64, 65})},
        {"the start point uses the first sample alone", {300, -300, 0, 0}, onePerColumn(65, {64})},
        {"full scale positive lies below the canvas", {32767}, {}},
        {"full scale negative lies above the canvas", {-32768}, {}},
        {"full scale both ways crosses the whole canvas", jump, jumpPixels},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rendered r = render(blockOf(c.samples));
        expectPicture(r.canvas, c.yellow);
    }
}

TEST(Trace, EveryColumnAndEveryRowOfTheCanvasIsShown) {
    // A zigzag one row per column: down from row 0 to the canvas's last row 109, up to row 0,
    // down again to row 37 in the last column 255; the point beyond (x = 256) is not drawn.
    const auto rowAt = [](int x) {
        return x <= 109 ? x : (x <= 218 ? 218 - x : x - 218);
    };
    std::vector<std::int16_t> samples;
    for (int x = 1; x <= 256; ++x) {
        const auto mean = static_cast<std::int16_t>((rowAt(x) - 64) * 256);
        samples.push_back(mean);
        samples.push_back(mean);
    }
    // The start point is the first sample alone (row 0); its pair keeps the mean of row 1.
    samples[0] = -64 * 256;
    samples[1] = 2 * (-63 * 256) + 64 * 256;
    Pixels yellow;
    for (int x = 0; x < 256; ++x) {
        yellow.insert({x, rowAt(x)});
    }
    expectPicture(render(blockOf(samples)).canvas, yellow);
}

TEST(Trace, ShortBlockOrNoDivisorDrawsNothing) {
    auto state = buildAppState();
    OffscreenCanvases canvases(kUntouched);
    canvases.buildSurfaces(*state);
    const std::vector<std::uint8_t> whole(kBlockBytes, 0);
    const std::vector<std::uint8_t> shortBlock(kBlockBytes - 1, 0);

    state->scaleDivisor = 256;
    drawTrace(*state, shortBlock);
    state->scaleDivisor = 0;
    drawTrace(*state, whole);
    EXPECT_EQ(canvases.trace.canvas->frameCount(), 0u);
}
