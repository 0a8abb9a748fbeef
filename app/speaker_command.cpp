#include "app/speaker_command.h"

#include "app/check.h"
#include "runtime/language/text.h"
#include "runtime/sound/sound_server.h"
#include "speakers/speaker_run.h"

#include <QCoreApplication>
#include <cstdio>
#include <string>

namespace hc {

namespace {

void complain(const std::string& message) {
    std::fprintf(stderr, "headset-check: %s\n", message.c_str());
}

// One --output or --input against what the server offers; a mistake names the device.
bool offered(const CommandLine& line, std::string_view option,
             const std::vector<SoundDevice>& list) {
    if (!line.has(option) || findDevice(list, line.value(option)) != nullptr) {
        return true;
    }
    complain(withArgs(option == "input"
                          ? HC_TR("CommandLine", "no input named '%1' (a monitor of an output "
                                                 "is not an input); see --list-devices.")
                          : HC_TR("CommandLine", "no output named '%1'; see --list-devices."),
                      {line.value(option)}));
    return false;
}

} // namespace

int runSpeakerCheck(int& argc, char** argv, const CommandLine& line) {
    const QCoreApplication application(argc, argv);
    if (line.has("seconds")) {
        complain(HC_TR("CommandLine",
                       "--seconds does not go with --speakers: the speaker check takes its own "
                       "time."));
        return kCheckExitUnusable;
    }
    SoundServer sound;
    const std::optional<SoundDevices> devices = sound.devices();
    if (!devices) {
        complain(HC_TR("CommandLine", "no sound server to play and listen through"));
        return kCheckExitUnusable;
    }
    // Both are checked, so one run reports every wrong name.
    const bool outputOk = offered(line, "output", devices->outputs);
    const bool inputOk = offered(line, "input", devices->inputs);
    if (!outputOk || !inputOk) {
        return kCheckExitUnusable;
    }
    sound.chooseOutput(line.value("output"));
    sound.chooseInput(line.value("input"));

    const SpeakerCheckOutcome outcome = checkSpeakers(sound);
    using Status = ProbeRun::Status;
    if (outcome.status != Status::Done) {
        complain(speakerCheckProblem(outcome.status));
        // Without a microphone (or a server) nothing could be judged: a mistake of the set-up,
        // as in the microphone check; a run that broke off judged nothing either way.
        return outcome.status == Status::NoMicrophone || outcome.status == Status::NoServer
                   ? kCheckExitUnusable
                   : kCheckExitNotOk;
    }
    const SpeakerResult& result = outcome.result;
    const std::string report =
        line.has("json") ? speakerResultJson(outcome.output, outcome.input, result)
                         : withArgs(HC_TR("CommandLine", "output: %1"), {outcome.output}) + "\n" +
                               withArgs(HC_TR("CommandLine", "input: %1"), {outcome.input}) + "\n" +
                               speakerResultText(result) + "\n";
    std::fputs(report.c_str(), stdout);
    return result.bothHeard() ? kCheckExitOk : kCheckExitNotOk;
}

} // namespace hc
