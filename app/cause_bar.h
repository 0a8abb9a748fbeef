#pragma once
// Why there is no sound, in the window: a part of the status bar of its own, beside the level,
// names the first cause that the devices' state gives for what the microphone hears ("麦克风已
// 静音") and, where the server can put it right, what a click does ("取消静音"). A click applies
// that fix; the context menu offers every fix there is. Nothing is changed without a click.
// The part takes no room while nothing is wrong.
//
// Threads: the GUI thread. The sound server's state notices and the live level's verdicts reach
// it through FormRuntime::post.
#include "monitor/causes.h"
#include "runtime/form/form_runtime.h"
#include "runtime/language/text.h"
#include "runtime/sound/sound_server.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hc {

inline constexpr SourceText kCauseMenuHeading = HC_TR_NOOP("CauseBar", "为什么没有声音");
// Said in the part after a fix the server refused: the cause, then the server's reason.
inline constexpr SourceText kFixRefusedText = HC_TR_NOOP("CauseBar", "%1 无法更改: %2");

// The part's text for `causes`: the first cause and its fix's words; empty when there is none.
std::string causeLineText(const std::vector<Cause>& causes);

class CauseBar {
public:
    CauseBar(FormRuntime& form, SoundServer& sound);
    ~CauseBar();
    CauseBar(const CauseBar&) = delete;
    CauseBar& operator=(const CauseBar&) = delete;

    // Before the live capture starts: what it hears, from any thread (the capture's).
    std::function<void(Verdict)> verdictListener();
    // Once the main window exists: adds the part to `statusBar` and follows the server's state.
    void attach(std::string_view statusBar);

    // The causes as they stand now.
    const std::vector<Cause>& causes() const { return causes_; }
    // Applies the fix of the first cause that has one; false when there is none or the server
    // refused (the part then says why).
    bool fixFirst();
    // The menu's lines: a heading and one item per fix, or nothing while nothing is wrong.
    std::vector<MenuEntry> menu();

private:
    void heard(Verdict verdict);
    void stateChanged(SoundState state);
    void update();
    bool apply(const Cause& cause);

    FormRuntime& form_;
    SoundServer& sound_;
    std::string statusBar_;
    bool attached_ = false;
    SoundState state_;
    std::optional<Verdict> verdict_;
    std::vector<Cause> causes_;
    std::string refusal_; // the last fix the server refused, until the causes change
    // Work posted from other threads checks this before it touches the object.
    std::shared_ptr<CauseBar*> self_;
};

} // namespace hc
