#pragma once
// The spectrum's fields of the state as start-up leaves them: the offsets and floors the drawing
// works from, and every band's bar and peak marker resting on their floors.
#include "state/app_state.h"

#include <gtest/gtest.h>

namespace hc::test {

inline void expectSpectrumAtRest(const AppState& state) {
    EXPECT_EQ(state.levelOffset, 135);
    EXPECT_EQ(state.spectrumHeight, 64);
    EXPECT_EQ(state.barFloor, 63);
    EXPECT_EQ(state.peakFloor, 61);
    ASSERT_TRUE(state.bars);
    for (const BarState& bar : *state.bars) {
        EXPECT_EQ(bar.barTop, 63);
        EXPECT_EQ(bar.peakRow, 61);
        EXPECT_EQ(bar.fallCount, 0);
    }
}

} // namespace hc::test
