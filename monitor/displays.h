#pragma once
// Both live displays for one captured block, in the order the canvases are updated, then the
// live level when the state has one.
#include "state/app_state.h"

#include <cstdint>
#include <span>

namespace hc {

// The trace, then the spectrum, then the level. Capture thread.
void drawBlock(AppState& state, std::span<const std::uint8_t> block);

} // namespace hc
