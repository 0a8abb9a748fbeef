#include "app/check.h"

#include "app/speaker_command.h"
#include "monitor/level.h"
#include "runtime/files/command_line.h"
#include "runtime/language/text.h"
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
std::string noMicrophoneJson(const std::string& input) {
    LevelFigures none;
    none.verdict = Verdict::NoMicrophone;
    std::string json = levelReportJson(input, none);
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
            complain(
                withArgs(HC_TR("CommandLine", "--seconds wants a number of seconds above 0 and "
                                              "at most 3600, not \"%1\""),
                         {text}));
            return kCheckExitUnusable;
        }
        seconds = *parsed;
    }
    const std::string input = line.value("input");
    const bool json = line.has("json");

    SoundServer sound;
    LevelMeter meter(kListenRateHz, std::chrono::milliseconds{0});
    const auto duration = std::chrono::milliseconds(std::llround(seconds * 1000.0));
    // The sink runs on the sound thread until listenToInput returns, and the meter is read only
    // after that.
    const ListenOutcome heard =
        listenToInput(sound, input, duration,
                      [&meter](std::span<const std::uint8_t> bytes) { meter.addBytes(bytes); });

    using Status = ListenOutcome::Status;
    switch (heard.status) {
    case Status::Heard:
        break;
    case Status::NoSuchInput:
        complain(
            withArgs(HC_TR("CommandLine", "no input named '%1'; see --list-devices."), {input}));
        return kCheckExitUnusable;
    case Status::NoServer:
    case Status::NoMicrophone:
    case Status::NotAMicrophone:
    case Status::Lost: {
        const std::string name = heard.input.empty() ? input : heard.input;
        complain(heard.status == Status::NoServer
                     ? HC_TR("CommandLine", "no sound server to listen through")
                 : heard.status == Status::NotAMicrophone
                     ? withArgs(HC_TR("CommandLine",
                                      "\"%1\" is the monitor of an output, not a microphone"),
                                {name})
                 : heard.status == Status::Lost
                     ? withArgs(HC_TR("CommandLine", "the microphone \"%1\" went away"), {name})
                     : HC_TR("CommandLine", "no microphone"));
        if (json) {
            std::fputs(noMicrophoneJson(name).c_str(), stdout);
        }
        return kCheckExitUnusable;
    }
    }

    const LevelFigures figures = meter.figures();
    const std::string report = json ? levelReportJson(heard.input, figures)
                                    : levelReportText(heard.input, heard.description, figures);
    std::fputs(report.c_str(), stdout);
    if (heard.samples * 1000 < static_cast<std::size_t>(duration.count()) * kListenRateHz) {
        complain(withArgs(
            HC_TR("CommandLine", "the microphone delivered only %1 samples in the time allowed"),
            {std::to_string(heard.samples)}));
    }
    return figures.verdict == Verdict::Ok ? kCheckExitOk : kCheckExitNotOk;
}

} // namespace hc
