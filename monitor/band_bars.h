#pragma once
// The 64-band spectrum of the live monitor: a 512-point transform of each captured block, one
// 3-pixel bar per band cut out of the gradient picture, and a white peak marker that holds and
// then falls faster and faster.
#include "state/app_state.h"

#include <cstdint>
#include <span>

namespace hc {

inline constexpr std::int32_t kLevelOffset = 135;
inline constexpr std::int32_t kSpectrumHeight = 64;
inline constexpr int kBinsPerBand = 7;
inline constexpr int kBinStepPerBand = 4; // neighbouring bands share 3 bins
inline constexpr int kBarWidth = 3;
inline constexpr int kBarFallRows = 3;
inline constexpr double kPeakFallRate = 0.08; // the marker drops (fallCount * rate)^2 rows
inline constexpr int kGradientColumn = 1;
inline constexpr int kSpectrumCopyWidth = 256;
inline constexpr Color kPeakColor = rgb(255, 255, 255);

// Sets the display constants (level offset, height, bar and marker floors) and puts every band at
// rest: bar top on the bar floor, marker on the marker floor, no fall under way. GUI thread before
// capture starts, or the capture thread while it runs.
void setBarsAtRest(AppState& state);

// A band's level from the sum of its bins' magnitudes: levelOffset - ln(mean)^2, truncated, never
// below 0. Lower levels stand higher on the display. A mean below 1 counts as 1, so that digital
// silence (all bins 0) rests at the offset instead of driving the bar to the top.
std::int32_t bandLevel(double magnitudeSum, std::int32_t levelOffset);

// Moves one band's bar and marker for a block of the given level. Bars jump up to the level at
// once and otherwise sink kBarFallRows per block until they reach the floor; markers jump up too,
// hold, then fall by (fallCount * kPeakFallRate)^2 rows per block.
void updateBand(BarState& bar, std::int32_t level, std::int32_t barFloor, std::int32_t peakFloor);

// Transforms the block (through state.fftRe / fftIm), updates state.bars and draws the display
// with state.surfaces. A block shorter than kBlockBytes draws nothing. Capture thread.
void drawSpectrum(AppState& state, std::span<const std::uint8_t> block);

} // namespace hc
