#include "runtime/form/status_layout.h"

#include <algorithm>
#include <numeric>

namespace hc {

std::vector<int> layOutStatusParts(std::span<const StatusPartNeed> parts, int room, int gap) {
    const std::size_t count = parts.size();
    std::vector<bool> shown(count, true);
    const auto leastTotal = [&] {
        int total = 0;
        int visible = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (shown[i]) {
                total += std::max(parts[i].least, 0);
                ++visible;
            }
        }
        return total + gap * std::max(visible - 1, 0);
    };
    // Leave out the lowest priority (the last such part on a tie) until the rest fits.
    while (leastTotal() > room) {
        std::size_t drop = count;
        for (std::size_t i = 0; i < count; ++i) {
            if (shown[i] && (drop == count || parts[i].priority <= parts[drop].priority)) {
                drop = i;
            }
        }
        if (drop == count) {
            break;
        }
        shown[drop] = false;
    }

    std::vector<int> width(count, 0);
    std::vector<int> want(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        if (shown[i]) {
            width[i] = std::max(parts[i].least, 0);
            want[i] = std::max(parts[i].whole - width[i], 0);
        }
    }
    int left = room - leastTotal();
    // Share the room by weight; parts satisfied drop out and their unused room is shared again.
    while (left > 0) {
        int shares = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (shown[i] && want[i] > 0) {
                shares += std::max(parts[i].share, 0);
            }
        }
        if (shares == 0) {
            break;
        }
        bool satisfied = false;
        for (std::size_t i = 0; i < count; ++i) {
            const int share = std::max(parts[i].share, 0);
            if (shown[i] && want[i] > 0 && share > 0 && want[i] * shares <= left * share) {
                width[i] += want[i];
                left -= want[i];
                want[i] = 0;
                satisfied = true;
            }
        }
        if (satisfied) {
            continue;
        }
        // Nobody is satisfied by a share: each takes its share, rounded down.
        const int before = left;
        for (std::size_t i = 0; i < count; ++i) {
            const int share = std::max(parts[i].share, 0);
            if (shown[i] && want[i] > 0 && share > 0) {
                const int portion = before * share / shares;
                width[i] += portion;
                want[i] -= portion;
                left -= portion;
            }
        }
        break;
    }
    // What is left over widens the first part shown (the bar's own, which stretches).
    for (std::size_t i = 0; i < count; ++i) {
        if (shown[i]) {
            width[i] += std::max(left, 0);
            break;
        }
    }
    return width;
}

} // namespace hc
