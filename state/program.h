#pragma once
// What every handler of the program works with: the runtimes it calls and its state.
#include "state/app_state.h"

#include <memory>

namespace hc {

class FormRuntime;
class SoundServer;
class MediaRuntime;
class WaveRecord;

struct Program {
    FormRuntime& form;
    SoundServer& sound;
    MediaRuntime& media;
    WaveRecord& recorder; // the recorder control 录音控件
    std::unique_ptr<AppState> state;
    // The live capture's notification routine; null for the monitor's own. A measuring build of
    // the program, or a test, puts one here that also watches every block; the capture only
    // reads it when it starts.
    WaveInProc captureNotice = nullptr;
};

} // namespace hc
