#pragma once
// Where the main window's controls are, in the window's client coordinates, taken from the
// definition the program is built from: children of group boxes and canvases are placed relative
// to their parent's top-left corner.
#include "tests/support/screen.h"

#include <string_view>

namespace hc::test {

// Throws std::logic_error for a name the definition does not have.
ScreenRect clientRectOf(std::string_view control);

} // namespace hc::test
