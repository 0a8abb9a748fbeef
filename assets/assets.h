#pragma once
// The media the program carries inside itself. Each is one complete file, exactly as committed
// under assets/; the arrays live for the whole run and are never changed.
#include <cstdint>
#include <span>

namespace hc::assets {

// Colour ramp of the spectrum bars: 32-bit BMP, 10 x 64, red at the top to yellow at the bottom.
extern const std::span<const std::uint8_t> barGradient;

} // namespace hc::assets
