#include "app/cause_bar.h"

#include "app/posted.h"
#include "runtime/sound/sound_log.h"

#include <utility>

namespace hc {

namespace {

constexpr std::string_view kCausePart = "cause";
// The cause leads and is kept whole; the fix's words follow it. A high priority: when the bar is
// short of room, what explains the silence stays.
const StatusPartOptions kCausePartOptions{
    .label = {}, .elideMiddle = false, .keepHead = false, .leastEms = 6, .share = 2, .priority = 3};

std::string lineOf(const Cause& cause) {
    std::string line(cause.text);
    if (!cause.fixText.empty()) {
        line += " [" + cause.fixText + "]";
    }
    return line;
}

} // namespace

std::string causeLineText(const std::vector<Cause>& causes) {
    return causes.empty() ? std::string() : lineOf(causes.front());
}

CauseBar::CauseBar(FormRuntime& form, SoundServer& sound)
    : form_(form), sound_(sound), self_(std::make_shared<CauseBar*>(this)) {}

CauseBar::~CauseBar() {
    // Once this returns the sound server's thread never calls the listener again; work posted
    // before, and verdicts the capture hands on later, find the object gone.
    sound_.setStateListener({});
    self_.reset();
}

std::function<void(Verdict)> CauseBar::verdictListener() {
    return postedWhileAlive(form_, self_,
                            [](CauseBar& bar, Verdict verdict) { bar.heard(verdict); });
}

void CauseBar::attach(std::string_view statusBar) {
    statusBar_ = std::string(statusBar);
    // At the right-hand end, beside the level whose verdict it explains.
    attached_ = form_.addStatusPart(statusBar_, kCausePart, kCausePartOptions);
    form_.setStatusPartClick(statusBar_, kCausePart, [this] { fixFirst(); });
    sound_.setStateListener(postedWhileAlive(
        form_, self_, [](CauseBar& bar, const SoundState& state) { bar.stateChanged(state); }));
    stateChanged(sound_.deviceState());
}

void CauseBar::heard(Verdict verdict) {
    verdict_ = verdict;
    update();
}

void CauseBar::stateChanged(SoundState state) {
    state_ = std::move(state);
    update();
}

void CauseBar::update() {
    // Without a microphone in use there is nothing to listen to, whatever the capture said last;
    // before its first verdict nothing about the microphone is explained.
    const Verdict verdict = !state_.input ? Verdict::NoMicrophone : verdict_.value_or(Verdict::Ok);
    std::vector<Cause> causes = findCauses(state_, verdict);
    const auto codes = [](const std::vector<Cause>& list) {
        std::vector<CauseCode> out;
        out.reserve(list.size());
        for (const Cause& cause : list) {
            out.push_back(cause.code);
        }
        return out;
    };
    if (codes(causes) != codes(causes_)) {
        refusal_.clear();
        // For a report, and for a long run to count: every change of what the bar explains.
        std::string keys;
        for (const Cause& cause : causes) {
            keys += (keys.empty() ? "" : " ") + std::string(causeKey(cause.code));
        }
        noteSound("causes of silence now: " + (keys.empty() ? std::string("none") : keys), {});
    }
    causes_ = std::move(causes);
    if (attached_) {
        form_.setStatusPartText(statusBar_, kCausePart,
                                refusal_.empty() ? causeLineText(causes_) : refusal_);
    }
}

bool CauseBar::apply(const Cause& cause) {
    if (!cause.fix) {
        return false;
    }
    const ChangeResult result = sound_.apply(*cause.fix);
    if (!result.done) {
        refusal_ = withArgs(translated(kFixRefusedText), {cause.text, result.error});
    }
    update();
    return result.done;
}

bool CauseBar::fixFirst() {
    for (const Cause& cause : causes_) {
        if (cause.fix) {
            // A copy: applying it brings a new list.
            const Cause chosen = cause;
            return apply(chosen);
        }
    }
    return false;
}

std::vector<MenuEntry> CauseBar::menu() {
    std::vector<MenuEntry> lines;
    for (const Cause& cause : causes_) {
        if (!cause.fix) {
            continue;
        }
        if (lines.empty()) {
            lines.push_back({MenuEntry::Kind::Heading, translated(kCauseMenuHeading)});
        }
        MenuEntry item{MenuEntry::Kind::Item, lineOf(cause)};
        item.chosen = [this, cause] {
            apply(cause);
        };
        lines.push_back(std::move(item));
    }
    return lines;
}

} // namespace hc
