#include "app/check.h"

#include "app/command_options.h"
#include "app/device_names.h"
#include "app/speaker_command.h"
#include "monitor/causes.h"
#include "monitor/level.h"
#include "runtime/files/command_line.h"
#include "runtime/files/headless_run.h"
#include "runtime/language/text.h"
#include "runtime/sound/input_listener.h"
#include "runtime/sound/sound_server.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace hc {

namespace {

constexpr std::size_t kMaxDecimals = 3; // the listening time is kept in milliseconds

// One listen to the microphone in use for this run, or why there was none: nothing is printed
// yet, so that the causes can be told beside it.
struct Listened {
    int failure = -1;    // an exit status when there was nothing to listen to
    std::string mistake; // said when there was nothing; empty when the names were said already
    bool objectOnFailure = true; // a script still gets the object (figures null)
    SoundDevice microphone;
    LevelFigures figures;
    std::size_t samples = 0;

    Verdict verdict() const { return failure >= 0 ? Verdict::NoMicrophone : figures.verdict; }
};

Listened listen(SoundServer& sound, const CommandLine& line, std::chrono::milliseconds duration) {
    Listened out;
    // The check's choice goes through the same rule as the window's: the named input while the
    // server has it as a microphone, else the default one.
    sound.chooseOutput(line.value("output"));
    sound.chooseInput(line.value("input"));
    const SoundServer::Snapshot now = sound.snapshot();
    if (now.reply != ServerReply::Answered) {
        out.failure = kExitNoServer;
        out.mistake = noServerText(now.reply);
        return out;
    }
    if (!namedDevicesOffered(line, now.offered)) {
        // An input the server has, but not as a microphone, leaves nothing to listen to; a
        // script reading the object hears that as it would of a monitor as the default.
        const DeviceKind named = kindOf(now.offered, line.value("input"));
        out.failure = kExitUsage;
        out.objectOnFailure = named == DeviceKind::Monitor || named == DeviceKind::Output;
        return out;
    }
    if (now.inUse.input.name.empty()) {
        // The default source is a monitor, or there is no source at all.
        out.failure = kExitUsage;
        out.mistake = HC_TR("CommandLine", "no microphone to listen to.");
        return out;
    }
    out.microphone = now.inUse.input;
    const std::string& name = out.microphone.name;
    LevelMeter meter(kListenRateHz, std::chrono::milliseconds{0});
    // The sink runs on the sound thread until listenToInput returns, and the meter is read only
    // after that.
    const ListenOutcome heard =
        listenToInput(sound, name, duration,
                      [&meter](std::span<const std::uint8_t> bytes) { meter.addBytes(bytes); });
    if (heard.status != ListenOutcome::Status::Heard) {
        out.failure = sound.connected() ? kExitUsage : kExitNoServer;
        out.mistake =
            heard.status == ListenOutcome::Status::Lost
                ? withArgs(HC_TR("CommandLine", "the microphone \"%1\" went away."), {name})
                : withArgs(HC_TR("CommandLine", "the microphone \"%1\" could not be listened to."),
                           {name});
        return out;
    }
    out.figures = meter.figures();
    out.samples = heard.samples;
    return out;
}

// Applies the fix of every cause that has one, saying each change; false at the first the server
// refuses, after which nothing else is changed. `changed` tells whether anything was.
bool applyFixes(SoundServer& sound, const std::vector<Cause>& causes, bool& changed) {
    for (const Cause& cause : causes) {
        if (!cause.fix) {
            continue;
        }
        const ChangeResult result = sound.apply(*cause.fix);
        if (!result.done) {
            printMistake(withArgs(HC_TR("CommandLine", "could not put right \"%1\" (%2): %3."),
                                  {cause.text, causeKey(cause.code), result.error}));
            return false;
        }
        //: A line of the command-line check: a cause, its code, what was done about it.
        const std::string done = withArgs(HC_TR("CommandLine", "已修复: %1 (%2): %3"),
                                          {cause.text, causeKey(cause.code), cause.fixText});
        std::fprintf(stdout, "%s\n", done.c_str());
        std::fflush(stdout);
        changed = true;
    }
    return true;
}

int report(const Listened& listened, bool json, std::chrono::milliseconds duration,
           const SoundState& state, const std::vector<Cause>& causes) {
    if (listened.failure >= 0) {
        if (!listened.mistake.empty()) {
            printMistake(listened.mistake);
        }
        if (json && listened.objectOnFailure) {
            JsonObject object = noMicrophoneReportObject(listened.microphone.name);
            addCauseFields(object, state, causes);
            std::fputs(object.line().c_str(), stdout);
        } else if (!json && !listened.mistake.empty()) {
            // Beside the mistake, what explains it and can be put right (a monitor as the
            // default input, a card switched off); the server's absence is the mistake itself.
            for (const Cause& cause : causes) {
                if (cause.code != CauseCode::NoServer) {
                    const std::string line = withArgs(HC_TR("CommandLine", "原因: %1 (%2)"),
                                                      {cause.text, causeKey(cause.code)});
                    std::fprintf(stdout, "%s\n", line.c_str());
                }
            }
        }
        return listened.failure;
    }
    const std::string& name = listened.microphone.name;
    std::string out;
    if (json) {
        JsonObject object = levelReportObject(name, listened.figures);
        addCauseFields(object, state, causes);
        out = object.line();
    } else {
        out = levelReportText(name, listened.microphone.description, listened.figures) +
              causesReportText(state, causes);
    }
    std::fputs(out.c_str(), stdout);
    if (listened.samples * 1000 < static_cast<std::size_t>(duration.count()) * kListenRateHz) {
        printMistake(withArgs(
            HC_TR("CommandLine", "the microphone delivered only %1 samples in the time allowed."),
            {std::to_string(listened.samples)}));
    }
    return listened.figures.verdict == Verdict::Ok ? kExitOk : kExitNotOk;
}

} // namespace

std::optional<double> checkSeconds(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    const auto digits = [](std::string_view part) {
        return part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (whole.empty() || !digits(whole) || !digits(fraction) || fraction.size() > kMaxDecimals ||
        (point != std::string_view::npos && fraction.empty()) || whole.size() > 9) {
        return std::nullopt;
    }
    const double seconds = std::stod(std::string(text));
    if (seconds < kMinCheckSeconds || seconds > kMaxCheckSeconds) {
        return std::nullopt;
    }
    return seconds;
}

int runCheck(int& argc, char** argv, const CommandLine& line) {
    if (line.has("speakers")) {
        return runSpeakerCheck(argc, argv, line);
    }
    double seconds = kDefaultCheckSeconds;
    if (line.has("seconds")) {
        const std::string text = line.value("seconds");
        const std::optional<double> parsed = checkSeconds(text);
        if (!parsed) {
            printMistake(withArgs(HC_TR("CommandLine", "--seconds wants a plain number of "
                                                       "seconds from 0.5 to 3600, not \"%1\". "
                                                       "See --help."),
                                  {text}));
            return kExitUsage;
        }
        seconds = *parsed;
    }
    // The toolkit's core only: no screen is opened, and a run without one works.
    const HeadlessRun run(argc, argv);
    const bool json = line.has("json");

    SoundServer sound;
    const auto duration = std::chrono::milliseconds(std::llround(seconds * 1000.0));
    Listened listened = listen(sound, line, duration);
    SoundState state = sound.deviceState();
    std::vector<Cause> causes = findCauses(state, listened.verdict());
    if (line.has("fix") && (listened.failure < 0 || listened.objectOnFailure)) {
        bool changed = false;
        if (!applyFixes(sound, causes, changed)) {
            // The report of what was heard, with the causes still there.
            return report(listened, json, duration, state, causes);
        }
        if (changed) {
            listened = listen(sound, line, duration);
            state = sound.deviceState();
            causes = findCauses(state, listened.verdict());
        }
    }
    return report(listened, json, duration, state, causes);
}

} // namespace hc
