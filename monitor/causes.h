#pragma once
// Why there is no sound: the devices' own state, as the sound server reports it, turned into
// causes a person can act on, each with a stable code for scripts, a plain sentence and, where
// the server can put it right in one call, a fix. Pure: no widget, no sound server; the window
// and the command-line check share it.
//
// A cause is reported only where it explains what is measured. The microphone's causes need the
// level's verdict to say so (a muted source with a silent verdict; a low volume with a silent or
// quiet one), so a healthy device, or a device whose jack detection is wrong while it works,
// never shows one. The output is not measured by listening: what the program plays is judged by
// the user's ears, and a muted or turned-down output makes every test sound inaudible, so its
// causes stand on the server's facts alone.
//
// Nothing here changes anything: a fix is a description that the caller carries out on the
// user's request.
#include "monitor/level.h"
#include "runtime/files/json.h"
#include "runtime/sound/device_state.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hc {

// In the order the list reports them: the microphone's own state, its profile and card, its
// absence, then the output's.
enum class CauseCode {
    InputMuted,
    InputVolumeLow,
    InputStreamLow,
    InputPortUnplugged,
    InputProfileWithoutMicrophone,
    InputCardOff,
    NoMicrophone,
    MonitorAsDefault,
    NoServer,
    OutputMuted,
    OutputVolumeLow,
    OutputPortUnplugged,
    OutputCardOff,
};

// Below this share of the server's 100 % a volume cannot be meant for a working device. The
// servers' volume scale is cubic: 10 % is 0.1³ of the amplitude, −60 dB, at which a shout at
// −6 dBFS reaches the program at −66 dBFS, under the verdict's silence line (−60 dBFS), and a
// voice clip played on the output is as faint as the room's own noise. Above it a volume may be
// a choice (a loud microphone turned down), so it is left alone.
inline constexpr int kLowVolumePercent = 10;

struct Cause {
    CauseCode code = CauseCode::NoServer;
    std::string text;    // the plain sentence, as the window says it, in the user's language
    std::string fixText; // what the fix's button says; empty when there is no fix
    std::optional<DeviceChange> fix;
};

// "input-muted", "output-volume-low", ...: stable, for scripts.
std::string_view causeKey(CauseCode code);

// The causes that the server's facts give for what was measured, in the order of CauseCode.
// Without a server only NoServer is given: nothing else is known.
std::vector<Cause> findCauses(const SoundState& state, Verdict verdict);

// For the command-line check's reports: the facts of the devices in use and the causes' codes,
// as lines for a person and as fields of a script's JSON object (input_muted,
// input_volume_percent, output, output_muted, output_volume_percent, causes). A fact the server
// did not give (no output, no microphone) is null.
std::string causesReportText(const SoundState& state, const std::vector<Cause>& causes);
void addCauseFields(JsonObject& report, const SoundState& state, const std::vector<Cause>& causes);

// The profile of `card` a fix switches to so that it has an input (`wantSources`) or an output:
// among the available profiles that have it, those that keep the other direction too (a
// headset profile keeps the headphones playing while it adds their microphone), and of those
// the one the server prefers (highest priority, the first of equals). Null when none has it.
const CardProfile* profileWith(const CardState& card, bool wantSources);

} // namespace hc
