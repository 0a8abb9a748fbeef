/*
 * Finds a control by name in the main window definition and adds up the offsets of its parents to
 * give its rectangle in client coordinates.
 */
#include "tests/support/window_layout.h"

#include "app/window_definition.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace hc::test {

ScreenRect clientRectOf(std::string_view control) {
    const auto& controls = mainWindowDefinition().controls;
    const auto find = [&](std::string_view wanted) {
        const auto it = std::find_if(controls.begin(), controls.end(),
                                     [&](const auto& c) { return c.name == wanted; });
        if (it == controls.end()) {
            throw std::logic_error("no control " + std::string(wanted));
        }
        return *it;
    };
    const auto def = find(control);
    ScreenRect rect{def.x, def.y, def.width, def.height};
    // Each enclosing control adds its own position: a button at (10, 20) in a group box at (100,
    // 50) ends at (110, 70). A parent name the definition lacks throws like a missing control.
    for (auto parent = def.parent; !parent.empty();) {
        const auto outer = find(parent);
        rect.x += outer.x;
        rect.y += outer.y;
        parent = outer.parent;
    }
    return rect;
}

} // namespace hc::test
