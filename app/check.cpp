#include "app/check.h"

#include "app/command_options.h"
#include "app/device_names.h"
#include "app/speaker_command.h"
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

namespace hc {

namespace {

constexpr std::size_t kMaxDecimals = 3; // the listening time is kept in milliseconds

// What the check listens to, once the server has answered: the microphone in use for this run.
struct Target {
    int failure = -1; // an exit status when there is nothing to listen to
    SoundDevice microphone;
};

Target findMicrophone(SoundServer& sound, const CommandLine& line, bool json) {
    // The check's choice goes through the same rule as the window's: the named input while the
    // server has it as a microphone, else the default one.
    sound.chooseOutput(line.value("output"));
    sound.chooseInput(line.value("input"));
    const SoundServer::Snapshot now = sound.snapshot();
    if (now.reply != ServerReply::Answered) {
        printMistake(noServerText(now.reply));
        if (json) {
            std::fputs(noMicrophoneReportJson({}).c_str(), stdout);
        }
        return {kExitNoServer, {}};
    }
    if (!namedDevicesOffered(line, now.offered)) {
        // An input the server has, but not as a microphone, leaves nothing to listen to; a
        // script reading the object hears that as it would of a monitor as the default.
        const DeviceKind named = kindOf(now.offered, line.value("input"));
        if (json && (named == DeviceKind::Monitor || named == DeviceKind::Output)) {
            std::fputs(noMicrophoneReportJson({}).c_str(), stdout);
        }
        return {kExitUsage, {}};
    }
    if (now.inUse.input.name.empty()) {
        // The default source is a monitor, or there is no source at all.
        printMistake(HC_TR("CommandLine", "no microphone to listen to."));
        if (json) {
            std::fputs(noMicrophoneReportJson({}).c_str(), stdout);
        }
        return {kExitUsage, {}};
    }
    return {-1, now.inUse.input};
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
    const Target target = findMicrophone(sound, line, json);
    if (target.failure >= 0) {
        return target.failure;
    }
    const std::string& name = target.microphone.name;

    LevelMeter meter(kListenRateHz, std::chrono::milliseconds{0});
    const auto duration = std::chrono::milliseconds(std::llround(seconds * 1000.0));
    // The sink runs on the sound thread until listenToInput returns, and the meter is read only
    // after that.
    const ListenOutcome heard =
        listenToInput(sound, name, duration,
                      [&meter](std::span<const std::uint8_t> bytes) { meter.addBytes(bytes); });
    if (heard.status != ListenOutcome::Status::Heard) {
        printMistake(
            withArgs(heard.status == ListenOutcome::Status::Lost
                         ? HC_TR("CommandLine", "the microphone \"%1\" went away.")
                         : HC_TR("CommandLine", "the microphone \"%1\" could not be listened to."),
                     {name}));
        if (json) {
            std::fputs(noMicrophoneReportJson(name).c_str(), stdout);
        }
        return sound.connected() ? kExitUsage : kExitNoServer;
    }

    const LevelFigures figures = meter.figures();
    const std::string report = json ? levelReportJson(name, figures)
                                    : levelReportText(name, target.microphone.description, figures);
    std::fputs(report.c_str(), stdout);
    if (heard.samples * 1000 < static_cast<std::size_t>(duration.count()) * kListenRateHz) {
        printMistake(withArgs(
            HC_TR("CommandLine", "the microphone delivered only %1 samples in the time allowed."),
            {std::to_string(heard.samples)}));
    }
    return figures.verdict == Verdict::Ok ? kExitOk : kExitNotOk;
}

} // namespace hc
