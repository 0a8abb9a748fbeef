#include "speakers/speaker_action.h"

#include "runtime/sound/sound_server.h"
#include "speakers/speaker_run.h"

namespace hc {

namespace {

// The other tests' controls: the channel test's cycle timer and play button, the record test's
// button (disabled while it records and plays back).
constexpr std::string_view kChannelTimer = "时钟1";
constexpr std::string_view kChannelButton = "按钮1";
constexpr std::string_view kRecordButton = "录音按钮";
// The result's part, added at the bar's right-hand end by the first run. A long result is
// shortened within its share, with the whole of it as the part's tool tip; it gives way before
// the level's verdict and the devices when the bar is short of room.
const StatusPartOptions kResultPartOptions{.leastEms = 4, .share = 2, .priority = 1};

} // namespace

SpeakerCheckAction::SpeakerCheckAction(Program& program, std::string_view statusBar)
    : program_(program), statusBar_(statusBar), self_(std::make_shared<SpeakerCheckAction*>(this)) {
}

SpeakerCheckAction::~SpeakerCheckAction() {
    cancel_ = true;
    if (worker_.joinable()) {
        worker_.join();
    }
}

MenuEntry SpeakerCheckAction::menuEntry() {
    MenuEntry entry{MenuEntry::Kind::Item, translated(kSpeakerCheckEntryText), running_};
    entry.chosen = [this] {
        start();
    };
    return entry;
}

bool SpeakerCheckAction::otherTestRunning() const {
    FormRuntime& form = program_.form;
    const PropertyValue recordDisabled = form.readProperty(kRecordButton, property::kDisabled);
    const bool* recording = std::get_if<bool>(&recordDisabled);
    return propertyInt(form.readProperty(kChannelTimer, property::kTimerPeriod)) > 0 ||
           (recording != nullptr && *recording);
}

void SpeakerCheckAction::showInPart(const std::string& text) {
    FormRuntime& form = program_.form;
    if (!partAdded_) {
        partAdded_ = form.addStatusPart(statusBar_, kSpeakerResultPart, kResultPartOptions);
    }
    form.setStatusPartText(statusBar_, kSpeakerResultPart, text);
}

void SpeakerCheckAction::start() {
    FormRuntime& form = program_.form;
    if (running_ || !form.windowAlive()) {
        return;
    }
    if (otherTestRunning()) {
        showInPart(translated(kSpeakerCheckBusyText));
        return;
    }
    if (worker_.joinable()) {
        worker_.join(); // the last run's thread, which has posted its result already
    }
    running_ = true;
    cancel_ = false;
    form.setDisabled(kChannelButton, true);
    form.setDisabled(kRecordButton, true);
    showInPart(translated(kSpeakerCheckRunningText));
    const std::weak_ptr<SpeakerCheckAction*> self = self_;
    SoundServer* sound = &program_.sound;
    worker_ = std::thread([this, self, sound, &form] {
        const SpeakerCheckOutcome outcome = checkSpeakers(*sound, &cancel_);
        const std::string text = outcome.status == ProbeRun::Status::Done
                                     ? speakerResultText(outcome.result)
                                     : speakerCheckProblem(outcome.status);
        // The object outlives this thread (its destructor joins it), so `cancel_` above is safe;
        // the posted work may run after the object is gone and checks first.
        form.post([self, text] {
            if (const auto alive = self.lock()) {
                (*alive)->finish(text);
            }
        });
    });
}

void SpeakerCheckAction::finish(const std::string& text) {
    running_ = false;
    FormRuntime& form = program_.form;
    if (!form.windowAlive()) {
        return;
    }
    form.setDisabled(kChannelButton, false);
    form.setDisabled(kRecordButton, false);
    showInPart(text);
}

} // namespace hc
