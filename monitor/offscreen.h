#pragma once
// Stand-ins for the two monitor canvases when there is no window: front buffers of the canvases'
// sizes, reached through window handles as the form runtime would hand them out. Tests and
// benchmarks draw through these exactly as the program draws through its canvases.
#include "runtime/draw/gdi.h"
#include "state/app_state.h"

#include <memory>

namespace hc {

struct OffscreenCanvases {
    // The sizes the window definition gives the trace and spectrum canvases.
    static constexpr int kTraceWidth = 256;
    static constexpr int kTraceHeight = 110;
    static constexpr int kSpectrumWidth = 256;
    static constexpr int kSpectrumHeight = 72;

    explicit OffscreenCanvases(Color background);

    // buildDrawSurfaces over these canvases.
    void buildSurfaces(AppState& state);

    gdi::NativeWindow trace;
    gdi::NativeWindow spectrum;
};

} // namespace hc
