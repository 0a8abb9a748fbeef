#include "app/speaker_command.h"

#include "app/check.h"
#include "app/command_options.h"
#include "app/device_names.h"
#include "runtime/files/headless_run.h"
#include "runtime/language/text.h"
#include "runtime/sound/sound_server.h"
#include "speakers/speaker_run.h"

#include <cstdio>
#include <string>

namespace hc {

int runSpeakerCheck(int& argc, char** argv, const CommandLine& line) {
    const HeadlessRun run(argc, argv);
    SoundServer sound;
    const SoundServer::Snapshot now = sound.snapshot();
    if (now.reply != ServerReply::Answered) {
        printMistake(noServerText(now.reply));
        return kExitNoServer;
    }
    // Both are checked, so one run reports every wrong name.
    if (!namedDevicesOffered(line, now.offered)) {
        return kExitUsage;
    }
    sound.chooseOutput(line.value("output"));
    sound.chooseInput(line.value("input"));

    const SpeakerCheckOutcome outcome = checkSpeakers(sound);
    using Status = ProbeRun::Status;
    if (outcome.status != Status::Done) {
        printMistake(speakerCheckProblem(outcome.status));
        // Without a microphone nothing could be judged: a mistake of the set-up, as in the
        // microphone check; without a server, the status of its own; a run that broke off
        // judged nothing either way.
        return outcome.status == Status::NoServer       ? kExitNoServer
               : outcome.status == Status::NoMicrophone ? kExitUsage
                                                        : kExitNotOk;
    }
    const SpeakerResult& result = outcome.result;
    const std::string report =
        line.has("json") ? speakerResultJson(outcome.output, outcome.input, result)
                         : withArgs(HC_TR("CommandLine", "output: %1"), {outcome.output}) + "\n" +
                               withArgs(HC_TR("CommandLine", "input: %1"), {outcome.input}) + "\n" +
                               speakerResultText(result) + "\n";
    std::fputs(report.c_str(), stdout);
    return result.bothHeard() ? kExitOk : kExitNotOk;
}

} // namespace hc
