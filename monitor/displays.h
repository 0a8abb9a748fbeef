#pragma once
// Both live displays for one captured block, in the order the canvases are updated.
#include "state/app_state.h"

#include <cstdint>
#include <span>

namespace hc {

// The trace, then the spectrum. Capture thread.
void drawBlock(AppState& state, std::span<const std::uint8_t> block);

} // namespace hc
