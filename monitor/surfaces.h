#pragma once
// Making and releasing the drawing surfaces of the two live displays: for each canvas a window
// context over its front buffer and a memory context with a bitmap of the canvas's size, plus the
// trace pen, the gradient the bars are cut from, the background brush and the clearing
// rectangle both displays share.
#include "runtime/draw/gdi.h"
#include "state/app_state.h"

namespace hc {

inline constexpr Color kTraceColor = rgb(255, 255, 0);
inline constexpr Color kBackgroundColor = rgb(68, 143, 170);

// Builds state.surfaces for the trace canvas (width tw, height th) and the spectrum canvas, and
// sets the clearing rectangle to the trace canvas's size. state.surfaces.gradientPicture must
// exist (buildAppState makes it); it is loaded with the bar gradient here. A window without a
// canvas leaves null contexts and bitmaps behind, which the displays then draw nothing with.
// GUI thread, before capture starts.
void buildDrawSurfaces(AppState& state, gdi::WindowHandle trace, int tw, int th,
                       gdi::WindowHandle spectrum, int sw, int sh);

// Deletes what buildDrawSurfaces made except the gradient picture, which lives until the state
// is released. GUI thread, after capture has stopped.
void releaseDrawSurfaces(AppState& state);

} // namespace hc
