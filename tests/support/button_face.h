#pragma once
// A push button as the toolkit the program is built on draws it, for comparing with what the
// screen shows: drawn in this process on the same display, so with the same style, fonts and
// scale as the program's own buttons. Needs DISPLAY; starts the toolkit on first use.
#include "runtime/draw/image.h"

#include <string_view>

namespace hc::test {

// A button of the main window's kind (no default frame, on a window whose background is the
// button face colour) reading `caption`, neither hovered nor focused.
Image drawnButton(std::string_view caption, int width, int height, bool enabled);

// Pixels inside a 3-pixel margin that differ by more than a rounding step between two faces of
// one size (the margin holds the frame, which focus and hovering recolour); -1 for different
// sizes.
int facePixelsApart(const Image& a, const Image& b);
// The same on the 3-pixel margin alone: where the focus shows.
int framePixelsApart(const Image& a, const Image& b);

} // namespace hc::test
