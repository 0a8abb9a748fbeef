#pragma once
// What every handler of the program works with: the runtimes it calls and its state.
#include "state/app_state.h"

#include <functional>
#include <memory>
#include <string>

namespace hc {

class FormRuntime;
class SoundServer;
class MediaRuntime;
class WaveRecord;
enum class Verdict;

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
    // Told the path of each recording the record test has saved, before it is played back, and
    // whether it was cut short; the main window shows the recording's level with it. GUI thread.
    std::function<void(const std::string& path, bool cutShort)> recordingSaved;
    // Told the live level's verdict whenever it changes, on the capture thread; set before the
    // window is loaded. The window explains a verdict with the devices' state.
    std::function<void(Verdict)> verdictHeard;
};

} // namespace hc
