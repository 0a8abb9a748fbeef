/*
 * Fills state.surfaces with the contexts, bitmaps, pen and brush that the trace and spectrum
 * displays draw with, and releases them again. Building makes each bitmap from its window context
 * and selects it into a memory context. Releasing resets those memory contexts before the bitmaps
 * they select.
 */
#include "monitor/surfaces.h"

#include "assets/assets.h"

namespace hc {

void buildDrawSurfaces(AppState& state, gdi::WindowHandle trace, int tw, int th,
                       gdi::WindowHandle spectrum, int sw, int sh) {
    DrawSurfaces& s = state.surfaces;

    s.traceWindowDC = gdi::GetDC(trace);
    s.traceDC = gdi::CreateCompatibleDC(s.traceWindowDC.get());
    // Made from the window context: a canvas-less window gives a null window context and so a null
    // bitmap, and the select below then does nothing.
    s.traceBitmap = gdi::CreateCompatibleBitmap(s.traceWindowDC.get(), tw, th);
    gdi::SelectObject(s.traceDC.get(), s.traceBitmap.get());
    s.tracePen = gdi::CreatePen(1, kTraceColor);
    gdi::SelectObject(s.traceDC.get(), s.tracePen.get());

    s.spectrumWindowDC = gdi::GetDC(spectrum);
    s.spectrumDC = gdi::CreateCompatibleDC(s.spectrumWindowDC.get());
    s.gradientDC = gdi::CreateCompatibleDC(s.spectrumWindowDC.get());
    s.spectrumBitmap = gdi::CreateCompatibleBitmap(s.spectrumWindowDC.get(), sw, sh);
    gdi::SelectObject(s.spectrumDC.get(), s.spectrumBitmap.get());

    // Without a gradient picture, the gradient context is left with no bitmap selected.
    if (s.gradientPicture) {
        s.gradientPicture->load(assets::barGradient);
        gdi::SelectObject(s.gradientDC.get(), s.gradientPicture->handle());
    }

    s.backgroundBrush = gdi::CreateSolidBrush(kBackgroundColor);

    if (s.clearRect) {
        *s.clearRect = gdi::Rect{0, 0, tw, th};
    }
}

void releaseDrawSurfaces(AppState& state) {
    DrawSurfaces& s = state.surfaces;
    // Contexts go before the bitmaps they point to.
    s.traceDC.reset();
    s.spectrumDC.reset();
    s.gradientDC.reset();
    s.tracePen.reset();
    s.traceBitmap.reset();
    s.backgroundBrush.reset();
    s.spectrumBitmap.reset();
    s.traceWindowDC.reset();
    s.spectrumWindowDC.reset();
}

} // namespace hc
