/*
 * Draws one captured block as a line through the means of sample pairs on the trace's memory
 * bitmap. It then copies that bitmap onto the canvas through the window context.
 */
#include "monitor/trace.h"

#include "monitor/capture_block.h"

namespace hc {

void drawTrace(AppState& state, std::span<const std::uint8_t> block) {
    const std::int32_t divisor = state.scaleDivisor;
    if (block.size() < kBlockBytes || divisor == 0) {
        return;
    }
    DrawSurfaces& surfaces = state.surfaces;
    gdi::DeviceContext* dc = surfaces.traceDC.get();
    if (surfaces.clearRect) {
        gdi::FillRect(dc, *surfaces.clearRect, surfaces.backgroundBrush.get());
    }
    // The line's start uses sample 0 alone, not a mean.
    gdi::MoveToEx(dc, 0, kTraceZeroRow + sampleAt(block, 0) / divisor);
    for (int i = 1; i <= kTraceSegments; ++i) {
        // With n = 2i, segment i ends at the mean of samples 2i-2 and 2i-1. For example, i = 1
        // averages samples 0 and 1.
        const auto n = 2 * static_cast<std::size_t>(i);
        // Mean and quotient are kept as 16-bit values; with the divisor of 256 both always fit.
        const auto mean =
            static_cast<std::int16_t>((sampleAt(block, n - 2) + sampleAt(block, n - 1)) / 2);
        const auto offset = static_cast<std::int16_t>(mean / divisor);
        gdi::LineTo(dc, i, kTraceZeroRow + offset);
    }
    gdi::BitBlt(surfaces.traceWindowDC.get(), 0, 0, kTraceCopyWidth, kTraceCopyHeight, dc, 0, 0);
}

} // namespace hc
