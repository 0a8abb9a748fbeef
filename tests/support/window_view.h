#pragma once
// What the real program's window shows, read from screen pixels: the bars of the spectrum canvas
// and which picture the channel canvas holds. Places come from the window definition.
#include "runtime/draw/image.h"
#include "tests/support/canvas_picture.h"
#include "tests/support/screen.h"

#include <string_view>
#include <utility>
#include <vector>

namespace hc::test {

// Centre of a control, in window client coordinates (what ProgramOnScreen::click takes).
std::pair<int, int> centreOf(std::string_view control);
// A control's rectangle in screen coordinates, for a window whose client area is `client`.
ScreenRect onScreen(const ScreenRect& client, std::string_view control);

// The spectrum canvas (画板2) has 64 bands, three columns each; a band's bar rises from row 63
// towards row 0 in red-to-yellow. The first row of bar colour in all three columns of `band`
// (1-based); 64 when the band shows no bar at all.
int barTop(const Image& spectrum, int band);
// A bar this high or higher stands for a loud band; this low or lower for a quiet one.
inline constexpr int kHighBarTop = 8;
inline constexpr int kLowBarTop = 40;

// Which picture the channel canvas (画板3) shows. The canvas tiles its picture unscaled, so a
// match is exact; the buttons lying on the canvas are left out of the comparison.
class CanvasView {
public:
    CanvasView(); // decodes the pictures the program is built with
    CanvasPicture classify(const Image& canvas) const;

private:
    std::vector<ScreenRect> covered_; // relative to the canvas
    std::vector<std::pair<CanvasPicture, Image>> expected_;
};

} // namespace hc::test
