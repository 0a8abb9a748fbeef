/*
 * Owns two front buffers, filled with the background colour and sized like the trace and spectrum
 * canvases, and builds the drawing surfaces over them.
 */
#include "monitor/offscreen.h"

#include "monitor/surfaces.h"

namespace hc {

OffscreenCanvases::OffscreenCanvases(Color background)
    : trace{std::make_shared<gdi::FrontBuffer>(kTraceWidth, kTraceHeight, background)},
      spectrum{std::make_shared<gdi::FrontBuffer>(kSpectrumWidth, kSpectrumHeight, background)} {}

void OffscreenCanvases::buildSurfaces(AppState& state) {
    // Each width and height must go with its own window, because the bitmaps are made at these
    // sizes.
    buildDrawSurfaces(state, &trace, kTraceWidth, kTraceHeight, &spectrum, kSpectrumWidth,
                      kSpectrumHeight);
}

} // namespace hc
