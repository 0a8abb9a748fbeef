#pragma once
// The oscilloscope trace of the live monitor: one captured block drawn as a yellow line of 256
// segments through the means of neighbouring sample pairs, zero on row 64, on the trace's memory
// surface, then handed whole to the canvas.
#include "state/app_state.h"

#include <cstdint>
#include <span>

namespace hc {

inline constexpr int kTraceZeroRow = 64;
inline constexpr int kTraceSegments = 256;
inline constexpr int kTraceCopyWidth = 256;
inline constexpr int kTraceCopyHeight = 127;

// Draws with state.surfaces and state.scaleDivisor. A block shorter than kBlockBytes, or a
// divisor of 0 (no block has been filled yet), draws nothing. Capture thread.
void drawTrace(AppState& state, std::span<const std::uint8_t> block);

} // namespace hc
