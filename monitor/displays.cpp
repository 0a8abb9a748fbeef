#include "monitor/displays.h"

#include "monitor/band_bars.h"
#include "monitor/live_level.h"
#include "monitor/trace.h"
#include "runtime/draw/gdi.h"

namespace hc {

void drawBlock(AppState& state, std::span<const std::uint8_t> block) {
    {
        // Both displays of one block reach the screen in one repaint rather than one each.
        const gdi::RepaintBatch batch;
        drawTrace(state, block);
        drawSpectrum(state, block);
    }
    // Once the displays' repaint is on its way, so the level never holds it up.
    if (state.liveLevel) {
        measureBlock(*state.liveLevel, block);
    }
}

} // namespace hc
