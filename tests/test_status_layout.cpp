// How a status bar shares its width: each row's comment derives the widths from the rule (least
// widths first, the room above them by shares, a satisfied part's rest shared again, leftovers to
// the first part, and parts left out lowest priority first when even the least do not fit).
#include "runtime/form/status_layout.h"

#include <gtest/gtest.h>
#include <numeric>
#include <vector>

namespace {

using hc::StatusPartNeed;

struct Row {
    const char* what;
    std::vector<StatusPartNeed> parts;
    int room;
    std::vector<int> widths;
};

TEST(StatusLayout, SharesTheRoomAndNeverOverlaps) {
    constexpr int kGap = 10;
    const Row rows[] = {
        // 100 + 10 + 50 + 10 + 50 = 220 of 300: everyone whole, the 80 left to the first part.
        {"all fit", {{100, 100, 0, 0}, {50, 50, 1, 2}, {50, 50, 1, 2}}, 300, {180, 50, 50}},
        // Least 100 + 40 + 40 + gaps 20 = 200; 100 left, two names wanting 200 each at one share:
        // 50 each.
        {"two long names share alike",
         {{100, 100, 0, 0}, {40, 240, 1, 2}, {40, 240, 1, 2}},
         300,
         {100, 90, 90}},
        // The short name wants 10 of its 50: it takes them, the long one gets the other 90.
        {"a short name leaves its room to a long one",
         {{100, 100, 0, 0}, {40, 50, 1, 2}, {40, 240, 1, 2}},
         300,
         {100, 50, 130}},
        // Shares 1:1:2 of 100 with nobody satisfied: 25, 25, 50.
        {"the verdict's part has two shares",
         {{100, 100, 0, 0}, {40, 240, 1, 2}, {40, 240, 1, 2}, {30, 300, 2, 3}},
         340,
         {100, 65, 65, 80}},
        // Least 100 + 60 + 60 + 60 + 3 gaps = 310 > 250: the first part (priority 0) goes; then
        // 60 * 3 + 2 gaps = 200, and the 50 left widens the first part shown.
        {"the lowest priority goes first when the least do not fit",
         {{100, 100, 0, 0}, {60, 60, 1, 2}, {60, 60, 1, 2}, {60, 60, 2, 3}},
         250,
         {0, 110, 60, 60}},
        // Only the verdict fits: 60 of 70.
        {"the verdict stays last",
         {{100, 100, 0, 0}, {60, 60, 1, 2}, {60, 60, 1, 2}, {60, 60, 2, 3}},
         70,
         {0, 0, 0, 70}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<int> widths = hc::layOutStatusParts(row.parts, row.room, kGap);
        EXPECT_EQ(widths, row.widths);
        int shown = 0;
        int used = 0;
        for (std::size_t i = 0; i < widths.size(); ++i) {
            if (widths[i] > 0) {
                EXPECT_GE(widths[i], row.parts[i].least) << i;
                used += widths[i];
                ++shown;
            }
        }
        EXPECT_LE(used + kGap * std::max(shown - 1, 0), row.room) << "parts overlap";
    }
}

} // namespace
