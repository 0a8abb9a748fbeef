#pragma once
// The speaker check in the window: an entry of the window's context menu starts it, it runs on a
// thread of its own while the window and the live displays go on, and its result stays in a part
// of the status bar of its own (added at the first run) until the next run.
//
// It never runs at the same time as the channel test or the record test: it refuses to start
// while either is under way (saying so in its part), and keeps both buttons disabled while it
// runs.
//
// Threads: everything here runs on the GUI thread but the run itself, whose result is posted
// back; the destructor cancels a run under way and waits for its thread.
#include "runtime/form/form_runtime.h"
#include "speakers/speaker_check.h"
#include "state/program.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace hc {

// The menu entry's text, and the part's texts before a result.
inline constexpr SourceText kSpeakerCheckEntryText =
    HC_TR_NOOP("Speakers", "检查扬声器（用麦克风听左右声道）");
inline constexpr SourceText kSpeakerCheckRunningText =
    HC_TR_NOOP("Speakers", "扬声器检查中，请保持安静…");
inline constexpr SourceText kSpeakerCheckBusyText =
    HC_TR_NOOP("Speakers", "扬声器检查: 请先停止声道测试或录音测试");

// The status part that shows a run's result, from the first run on.
inline constexpr std::string_view kSpeakerResultPart = "speakers";

class SpeakerCheckAction {
public:
    SpeakerCheckAction(Program& program, std::string_view statusBar);
    ~SpeakerCheckAction();
    SpeakerCheckAction(const SpeakerCheckAction&) = delete;
    SpeakerCheckAction& operator=(const SpeakerCheckAction&) = delete;

    // The context menu's entry that starts a run (checked while one is under way).
    MenuEntry menuEntry();
    // Starts a run, unless one is under way or the channel test or the record test runs.
    void start();
    bool running() const { return running_; }

private:
    void finish(const std::string& text);
    bool otherTestRunning() const;
    void showInPart(const std::string& text);

    Program& program_;
    std::string statusBar_;
    bool partAdded_ = false;
    bool running_ = false;
    std::atomic<bool> cancel_{false};
    std::thread worker_;
    // Work posted from the run's thread checks this before it touches the object.
    std::shared_ptr<SpeakerCheckAction*> self_;
};

} // namespace hc
