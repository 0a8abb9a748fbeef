#include "app/check.h"

#include "app/speaker_command.h"
#include "monitor/causes.h"
#include "monitor/level.h"
#include "runtime/files/command_line.h"
#include "runtime/sound/input_listener.h"
#include "runtime/sound/sound_server.h"

#include <QCoreApplication>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>

namespace hc {

namespace {

void complain(const std::string& message) {
    std::fprintf(stderr, "headset-check: %s\n", message.c_str());
}

// A positive number of seconds, up to an hour; nullopt for anything else.
std::optional<double> secondsFrom(const std::string& text) {
    try {
        std::size_t used = 0;
        const double seconds = std::stod(text, &used);
        if (used == text.size() && std::isfinite(seconds) && seconds > 0.0 &&
            seconds <= kMaxCheckSeconds) {
            return seconds;
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// What a script reads when there was nothing to listen to: the same fields, without figures.
std::string noMicrophoneJson(const std::string& input, const std::string& moreFields) {
    LevelFigures none;
    none.verdict = Verdict::NoMicrophone;
    std::string json = levelReportJson(input, none, moreFields);
    // Figures of nothing are not numbers.
    for (const char* field : {"\"peak_dbfs\":", "\"rms_dbfs\":", "\"noise_floor_dbfs\":",
                              "\"clipped_percent\":", "\"seconds\":"}) {
        const std::size_t at = json.find(field);
        const std::size_t start = at + std::char_traits<char>::length(field);
        const std::size_t end = json.find(',', start);
        json.replace(start, end - start, "null");
    }
    return json;
}

struct Listened {
    ListenOutcome heard;
    LevelFigures figures;
    Verdict verdict() const {
        return heard.status == ListenOutcome::Status::Heard ? figures.verdict
                                                            : Verdict::NoMicrophone;
    }
};

Listened listen(SoundServer& sound, const std::string& input, std::chrono::milliseconds duration) {
    LevelMeter meter(kListenRateHz, std::chrono::milliseconds{0});
    // The sink runs on the sound thread until listenToInput returns, and the meter is read only
    // after that.
    Listened out{
        listenToInput(sound, input, duration,
                      [&meter](std::span<const std::uint8_t> bytes) { meter.addBytes(bytes); }),
        {}};
    out.figures = meter.figures();
    return out;
}

int report(const Listened& listened, const std::string& input, bool json,
           std::chrono::milliseconds duration, const SoundState& state,
           const std::vector<Cause>& causes) {
    const ListenOutcome& heard = listened.heard;
    using Status = ListenOutcome::Status;
    switch (heard.status) {
    case Status::Heard:
        break;
    case Status::NoSuchInput:
        complain("no input named '" + input + "'; see --list-devices.");
        return kCheckExitUnusable;
    case Status::NoServer:
    case Status::NoMicrophone:
    case Status::NotAMicrophone:
    case Status::Lost: {
        const std::string name = heard.input.empty() ? input : heard.input;
        complain(heard.status == Status::NoServer ? "no sound server to listen through"
                 : heard.status == Status::NotAMicrophone
                     ? "\"" + name + "\" is the monitor of an output, not a microphone"
                 : heard.status == Status::Lost ? "the microphone \"" + name + "\" went away"
                                                : "no microphone");
        if (json) {
            std::fputs(noMicrophoneJson(name, causesJsonFields(state, causes)).c_str(), stdout);
        } else {
            std::fputs(causesReportText(state, causes).c_str(), stdout);
        }
        return kCheckExitUnusable;
    }
    }

    const LevelFigures& figures = listened.figures;
    const std::string out =
        json ? levelReportJson(heard.input, figures, causesJsonFields(state, causes))
             : levelReportText(heard.input, heard.description, figures) +
                   causesReportText(state, causes);
    std::fputs(out.c_str(), stdout);
    if (heard.samples * 1000 < static_cast<std::size_t>(duration.count()) * kListenRateHz) {
        complain("the microphone delivered only " + std::to_string(heard.samples) +
                 " samples in the time allowed");
    }
    return figures.verdict == Verdict::Ok ? kCheckExitOk : kCheckExitNotOk;
}

} // namespace

int runCheck(int& argc, char** argv, const CommandLine& line) {
    if (line.has("speakers")) {
        return runSpeakerCheck(argc, argv, line);
    }
    // The core application only: no screen is opened, and a run without one works.
    const QCoreApplication application(argc, argv);
    double seconds = kDefaultCheckSeconds;
    if (line.has("seconds")) {
        const std::string text = line.value("seconds");
        const std::optional<double> parsed = secondsFrom(text);
        if (!parsed) {
            complain("--seconds wants a number of seconds above 0 and at most 3600, not \"" + text +
                     "\"");
            return kCheckExitUnusable;
        }
        seconds = *parsed;
    }
    const std::string input = line.value("input");
    const bool json = line.has("json");

    SoundServer sound;
    const auto duration = std::chrono::milliseconds(std::llround(seconds * 1000.0));
    Listened listened = listen(sound, input, duration);
    SoundState state = sound.deviceState();
    std::vector<Cause> causes = findCauses(state, listened.verdict());
    if (line.has("fix")) {
        bool changed = false;
        for (const Cause& cause : causes) {
            if (!cause.fix) {
                continue;
            }
            const ChangeResult result = sound.apply(*cause.fix);
            if (!result.done) {
                // Nothing else is changed after a refusal: the user sees where it stopped.
                complain("could not put right \"" + std::string(cause.text) + "\" (" +
                         std::string(causeKey(cause.code)) + "): " + result.error);
                return kCheckExitUnusable;
            }
            std::fprintf(stdout, "已修复: %s (%s): %s\n", std::string(cause.text).c_str(),
                         std::string(causeKey(cause.code)).c_str(),
                         std::string(cause.fixText).c_str());
            changed = true;
        }
        if (changed) {
            std::fflush(stdout);
            listened = listen(sound, input, duration);
            state = sound.deviceState();
            causes = findCauses(state, listened.verdict());
        }
    }
    return report(listened, input, json, duration, state, causes);
}

} // namespace hc
