/*
 * Turns a snapshot of the sound setup and the verdict on the heard level into a list of causes,
 * each with translated text and, where a device change could help, that change and its label.
 * findCauses returns only NoServer when the server is unreachable; otherwise inputCauses and then
 * outputCauses append in a fixed order. Every cause's words come from kWords, a table indexed by
 * CauseCode whose order is checked at compile time. causesReportText and addCauseFields render the
 * same state and causes as text and as JSON fields.
 */
#include "monitor/causes.h"

#include "runtime/language/text.h"

#include <array>

namespace hc {

namespace {

// One cause's stable report key and its source texts; the texts are translated only when make
// builds a Cause.
struct CauseWords {
    CauseCode code;
    std::string_view key;
    SourceText text;
    SourceText fixText; // empty when no fix is offered
};

// Indexed by CauseCode.
constexpr std::array<CauseWords, 13> kWords = {{
    {CauseCode::InputMuted, "input-muted", HC_TR_NOOP("Causes", "麦克风已静音"),
     HC_TR_NOOP("Causes", "取消静音")},
    {CauseCode::InputVolumeLow, "input-volume-low", HC_TR_NOOP("Causes", "麦克风音量几乎为零"),
     HC_TR_NOOP("Causes", "音量调到100%")},
    {CauseCode::InputStreamLow, "input-stream-low",
     HC_TR_NOOP("Causes", "本程序的录音音量被调低或静音"), HC_TR_NOOP("Causes", "恢复录音音量")},
    {CauseCode::InputPortUnplugged, "input-port-unplugged",
     HC_TR_NOOP("Causes", "麦克风插孔显示未插入，请插好麦克风"), ""},
    {CauseCode::InputProfileWithoutMicrophone, "input-profile-without-microphone",
     HC_TR_NOOP("Causes", "耳机处于只能播放的模式，麦克风未启用"),
     HC_TR_NOOP("Causes", "切换到带麦克风的模式")},
    {CauseCode::InputCardOff, "input-card-off", HC_TR_NOOP("Causes", "带麦克风的声卡已关闭"),
     HC_TR_NOOP("Causes", "打开声卡")},
    {CauseCode::NoMicrophone, "no-microphone", HC_TR_NOOP("Causes", "没有找到麦克风，请插入一个"),
     ""},
    {CauseCode::MonitorAsDefault, "monitor-as-default",
     HC_TR_NOOP("Causes", "系统默认输入是扬声器的声音，不是麦克风"),
     HC_TR_NOOP("Causes", "改用麦克风")},
    {CauseCode::NoServer, "no-server",
     HC_TR_NOOP("Causes", "连接不上系统的声音服务，无法播放和录音"), ""},
    {CauseCode::OutputMuted, "output-muted", HC_TR_NOOP("Causes", "扬声器已静音"),
     HC_TR_NOOP("Causes", "取消静音")},
    {CauseCode::OutputVolumeLow, "output-volume-low", HC_TR_NOOP("Causes", "扬声器音量几乎为零"),
     HC_TR_NOOP("Causes", "音量调到100%")},
    {CauseCode::OutputPortUnplugged, "output-port-unplugged",
     HC_TR_NOOP("Causes", "耳机插孔显示未插入，请插好耳机"), ""},
    {CauseCode::OutputCardOff, "output-card-off",
     HC_TR_NOOP("Causes", "声卡已关闭，没有可用的输出"), HC_TR_NOOP("Causes", "打开声卡")},
}};

// Runs at compile time, so a row added out of order cannot give a code another cause's words; a
// code past the last row makes at() throw std::out_of_range at run time instead.
constexpr bool inCodeOrder() {
    for (std::size_t i = 0; i < kWords.size(); ++i) {
        if (static_cast<std::size_t>(kWords.at(i).code) != i) {
            return false;
        }
    }
    return true;
}
static_assert(inCodeOrder(), "kWords is looked up by CauseCode");

const CauseWords& wordsOf(CauseCode code) {
    return kWords.at(static_cast<std::size_t>(code));
}

// The fix label is translated only when a fix is passed, so a cause without a fix has an empty
// label; the four rows with no fix text are only ever made here without one.
Cause make(CauseCode code, std::optional<DeviceChange> fix = std::nullopt) {
    const CauseWords& words = wordsOf(code);
    Cause cause{code, translated(words.text), fix ? translated(words.fixText) : std::string(),
                std::move(fix)};
    return cause;
}

// Targets the device by both index and name, with no profile.
DeviceChange change(DeviceChange::Kind kind, const DeviceState& device) {
    return {kind, device.index, device.name, {}};
}

// Strictly below: a volume exactly at kLowVolumePercent is not low.
bool low(int volumePercent) {
    return volumePercent < kLowVolumePercent;
}

// A card whose active profile has neither outputs nor inputs: switched off.
bool isOff(const CardState& card) {
    // A card with no active profile is not counted as off.
    const CardProfile* active = card.active();
    return active != nullptr && active->sinks == 0 && active->sources == 0;
}

// Empty when no available profile has the wanted direction; otherwise the change names the profile
// that profileWith picks.
std::optional<DeviceChange> switchProfile(const CardState& card, bool wantSources) {
    const CardProfile* profile = profileWith(card, wantSources);
    if (profile == nullptr) {
        return std::nullopt;
    }
    return DeviceChange{DeviceChange::Kind::SetCardProfile, card.index, card.name, profile->name};
}

// The first switched-off card that a profile would give an input (or an output), with that fix.
std::optional<DeviceChange> cardOffFix(const SoundState& state, bool wantSources) {
    // Cards are tried in the snapshot's order; an off card with no suitable profile is passed over
    // rather than ending the search.
    for (const CardState& card : state.cards) {
        if (isOff(card)) {
            if (std::optional<DeviceChange> fix = switchProfile(card, wantSources)) {
                return fix;
            }
        }
    }
    return std::nullopt;
}

// The output's card plays without an input while one of its available profiles has one: a
// Bluetooth headset in its playback profile.
std::optional<DeviceChange> profileWithoutMicrophoneFix(const SoundState& state) {
    const CardState* card = state.output ? state.card(state.output->card) : nullptr;
    if (card == nullptr) {
        return std::nullopt;
    }
    const CardProfile* active = card->active();
    // Only a card that plays but records nothing qualifies: one that already has inputs, or has
    // only inputs, gets no fix.
    if (active == nullptr || active->sources > 0 || active->sinks == 0) {
        return std::nullopt;
    }
    return switchProfile(*card, true);
}

// Example: verdict NoMicrophone, no input, a default input that is not a monitor, and one
// switched-off card with a recording profile. The device checks are skipped, the card gives
// InputCardOff with its fix, and fixable keeps NoMicrophone out.
void inputCauses(const SoundState& state, Verdict verdict, std::vector<Cause>& out) {
    // A level that nothing explains better than the device's state: no sound at all, or too
    // little. "ok" and "clipping" are sound, and nothing about the device is then at fault.
    const bool faint = verdict == Verdict::Silent || verdict == Verdict::Quiet;
    // What a missing or wrong microphone explains: nothing to listen to, or silence from another
    // device than the one the user meant.
    const bool nothingHeard = verdict == Verdict::NoMicrophone || verdict == Verdict::Silent;
    const bool none = verdict == Verdict::NoMicrophone;

    // The checks are independent, so a muted microphone at a low volume yields both InputMuted and
    // InputVolumeLow; the stream check needs a capture entry in the snapshot, and an unplugged
    // port gets no fix.
    if (state.input && faint) {
        const DeviceState& input = *state.input;
        if (input.muted) {
            out.push_back(
                make(CauseCode::InputMuted, change(DeviceChange::Kind::UnmuteSource, input)));
        }
        if (low(input.volumePercent)) {
            out.push_back(make(CauseCode::InputVolumeLow,
                               change(DeviceChange::Kind::FullSourceVolume, input)));
        }
        if (state.capture && (state.capture->muted || low(state.capture->volumePercent))) {
            out.push_back(make(
                CauseCode::InputStreamLow,
                DeviceChange{
                    DeviceChange::Kind::UnmuteFullCaptureStream, state.capture->index, {}, {}}));
        }
        if (input.port == PortAvailability::No) {
            out.push_back(make(CauseCode::InputPortUnplugged));
        }
    }
    // Set when a profile or card fix was offered, so that the fix-less NoMicrophone is not listed
    // beside it.
    bool fixable = false;
    if (nothingHeard) {
        if (std::optional<DeviceChange> fix = profileWithoutMicrophoneFix(state)) {
            out.push_back(make(CauseCode::InputProfileWithoutMicrophone, std::move(fix)));
            fixable = true;
        }
        if (std::optional<DeviceChange> fix = cardOffFix(state, true)) {
            out.push_back(make(CauseCode::InputCardOff, std::move(fix)));
            fixable = true;
        }
    }
    if (none && !state.input) {
        // The default source is switched to the known microphone by name; without a name nothing
        // can be offered, and NoMicrophone follows unless a fix was already listed.
        if (state.defaultInputIsMonitor && !state.someMicrophone.empty()) {
            out.push_back(make(
                CauseCode::MonitorAsDefault,
                DeviceChange{DeviceChange::Kind::SetDefaultSource, 0, state.someMicrophone, {}}));
        } else if (!fixable) {
            // Only the user can act: no profile or card would give one.
            out.push_back(make(CauseCode::NoMicrophone));
        }
    }
}

void outputCauses(const SoundState& state, std::vector<Cause>& out) {
    if (state.output && !state.outputIsStandIn) {
        const DeviceState& output = *state.output;
        if (output.muted) {
            out.push_back(
                make(CauseCode::OutputMuted, change(DeviceChange::Kind::UnmuteSink, output)));
        }
        if (low(output.volumePercent)) {
            out.push_back(make(CauseCode::OutputVolumeLow,
                               change(DeviceChange::Kind::FullSinkVolume, output)));
        }
        if (output.port == PortAvailability::No) {
            out.push_back(make(CauseCode::OutputPortUnplugged));
        }
        return;
    }
    // Nothing real to play on. A card left off is a cause with a fix; without one, the output
    // itself is missing, which no setting explains.
    if (std::optional<DeviceChange> fix = cardOffFix(state, false)) {
        out.push_back(make(CauseCode::OutputCardOff, std::move(fix)));
    }
}

} // namespace

std::string_view causeKey(CauseCode code) {
    return wordsOf(code).key;
}

// Among available profiles with the wanted direction, one that also keeps the other direction
// beats one that does not, and then the higher priority wins; on equal terms the earlier profile
// stays. E.g. for inputs, a record-only profile at priority 50 loses to a play-and-record one at
// priority 10, so the card keeps playing.
const CardProfile* profileWith(const CardState& card, bool wantSources) {
    const CardProfile* best = nullptr;
    bool bestKeepsOther = false;
    for (const CardProfile& profile : card.profiles) {
        const bool has = wantSources ? profile.sources > 0 : profile.sinks > 0;
        if (!profile.available || !has) {
            continue;
        }
        const bool keepsOther = wantSources ? profile.sinks > 0 : profile.sources > 0;
        if (best == nullptr || (keepsOther && !bestKeepsOther) ||
            (keepsOther == bestKeepsOther && profile.priority > best->priority)) {
            best = &profile;
            bestKeepsOther = keepsOther;
        }
    }
    return best;
}

namespace {

// Builds one line of heading, name, mute word and volume percent, or the heading with a single
// word when the device is missing.
std::string textFacts(std::string_view heading, const std::optional<DeviceState>& device) {
    std::string line(heading);
    line += ": ";
    if (!device) {
        return line + "无\n";
    }
    return line + device->name + " " + (device->muted ? "已静音" : "未静音") + " 音量 " +
           std::to_string(device->volumePercent) + "%\n";
}

} // namespace

// Two device lines, input first, then one line per cause in list order: its translated text
// followed by its key in parentheses.
std::string causesReportText(const SoundState& state, const std::vector<Cause>& causes) {
    std::string out = textFacts("输入设备", state.input) + textFacts("输出设备", state.output);
    for (const Cause& cause : causes) {
        out += "原因: ";
        out += cause.text;
        out += " (";
        out += causeKey(cause.code);
        out += ")\n";
    }
    return out;
}

// A missing device gives null muted and volume fields rather than leaving them out; only the
// output's name is written here, and causes become an array of keys in list order.
void addCauseFields(JsonObject& report, const SoundState& state, const std::vector<Cause>& causes) {
    const auto device = [&report](std::string_view muted, std::string_view volume,
                                  const std::optional<DeviceState>& facts) {
        if (facts) {
            report.boolean(muted, facts->muted).number(volume, facts->volumePercent, 0);
        } else {
            report.null(muted).null(volume);
        }
    };
    device("input_muted", "input_volume_percent", state.input);
    if (state.output) {
        report.text("output", state.output->name);
    } else {
        report.null("output");
    }
    device("output_muted", "output_volume_percent", state.output);
    std::vector<std::string_view> codes;
    codes.reserve(causes.size());
    for (const Cause& cause : causes) {
        codes.push_back(causeKey(cause.code));
    }
    report.texts("causes", codes);
}

// An unreachable server short-circuits, so no device facts are checked and NoServer is the only
// cause; otherwise input causes always come before output causes.
std::vector<Cause> findCauses(const SoundState& state, Verdict verdict) {
    if (!state.serverReachable) {
        return {make(CauseCode::NoServer)};
    }
    std::vector<Cause> causes;
    inputCauses(state, verdict, causes);
    outputCauses(state, causes);
    return causes;
}

} // namespace hc
