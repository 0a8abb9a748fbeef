#pragma once
// How a status bar shares its width among its parts. Pure arithmetic on widths in pixels, so the
// rules are tested without a screen.
//
// Every part has a least width (what must show for it to say anything: a verdict, a device's
// label and the start of its name) and a whole width (its whole text). The parts never overlap:
// each gets a width of its own and shortens its text within it. When even the least widths do not
// fit, parts are left out whole, the lowest priority first, rather than drawn over one another.
// The room left above the least widths goes to the parts that want more, by their shares: a
// part that wants less than its share takes what it wants and the rest is shared again, so a
// short name leaves its room to a long one. What nobody wants goes to the first part.
#include <span>
#include <vector>

namespace hc {

struct StatusPartNeed {
    int least = 0;
    int whole = 0;
    int share = 1;    // weight in the sharing of the room above the least widths; 0: none
    int priority = 0; // when the least widths do not fit, the lowest is left out first
};

// The width of each part, 0 for one left out; `gap` pixels lie between two shown parts.
std::vector<int> layOutStatusParts(std::span<const StatusPartNeed> parts, int room, int gap);

} // namespace hc
