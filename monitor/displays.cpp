#include "monitor/displays.h"

#include "monitor/spectrum.h"
#include "monitor/trace.h"

namespace hc {

void drawBlock(AppState& state, std::span<const std::uint8_t> block) {
    drawTrace(state, block);
    drawSpectrum(state, block);
}

} // namespace hc
