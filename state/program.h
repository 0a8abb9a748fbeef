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
};

} // namespace hc
