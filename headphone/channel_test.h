#pragma once
// The headphone channel test: a timed cycle of left, right, both and a pause, each step showing
// its picture and playing its voice clip on that channel only; buttons to start and stop the
// cycle; and three click areas on the picture that play one clip on demand.
#include "state/program.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace hc {

inline constexpr int kChannelStepMs = 800;

enum class TestChannel { Left, Right, Both };

struct ChannelMedia {
    std::string_view label; // the click area over this part of the picture
    std::span<const std::uint8_t> picture;
    std::span<const std::uint8_t> clip;
};

// The clip is in the voice of the program's language.
ChannelMedia channelMedia(TestChannel channel);

// Periodic event of 时钟1; also the first step at window creation and on start.
void channelTestTick(Program& program);
// Click on 按钮1: the cycle starts again at the left step.
void startChannelTest(Program& program);
// Click on 按钮2: no more steps; the idle picture; 按钮1 enabled again.
void stopChannelTest(Program& program);
// Release over a click area: that clip, and its picture for one step's time.
void playSingleTest(Program& program, TestChannel channel);

} // namespace hc
