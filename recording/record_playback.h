#pragma once
// The record-and-playback test: one click records about two seconds with the recorder control,
// saves it as abc.wav in the temporary folder and plays it back; a timer shows the running count
// in the status bar; the format boxes choose the recorder's format for the next test.
#include "state/program.h"

namespace hc {

inline constexpr int kRecordMs = 2000;
inline constexpr int kPlayBackMs = 2000;
inline constexpr int kElapsedPeriodMs = 100;

// Click on 录音按钮. Stops the channel test, records, saves, plays back and returns to idle. If
// recording cannot start (no microphone, or only a monitor as the default source) or the file
// cannot be written the user is told and the test comes back to idle without playing anything;
// if the microphone went away part-way, the user is told that the recording was cut short before
// what came before it is played; if the window is closed while the test waits, the test ends
// there without touching the window or the recorder.
void recordAndPlayBack(Program& program);
// Periodic event of 时间时钟: the seconds recorded so far, in part 0 of 状态条1.
void showElapsed(Program& program);
// Selection in 组合框1, 组合框2 or 组合框3: the recorder's format for the next recording. A box
// without a selection makes the recorder refuse the whole choice.
void applyFormatChoice(Program& program);

} // namespace hc
