/*
 * Runs one speaker check: plays the probe signal while recording, copies the run's status and
 * device names into the outcome, and analyses the recording only when the run finished;
 * speakerCheckProblem words any other status.
 */
#include "speakers/speaker_run.h"

#include <vector>

namespace hc {

SpeakerCheckOutcome checkSpeakers(SoundServer& sound, const std::atomic<bool>* cancel) {
    const std::vector<std::int16_t> signal = probeSignal();
    ProbeRun run = playAndRecord(sound, signal, kProbeRateHz, probeRecordFrames(), cancel);
    SpeakerCheckOutcome outcome;
    outcome.status = run.status;
    outcome.output = run.output;
    outcome.input = run.input;
    if (run.status == ProbeRun::Status::Done) {
        // Each play step becomes a shift; the recording holds spans over this vector and
        // run.samples, both alive until analyseProbe returns.
        std::vector<ProbeRecording::Shift> shifts;
        for (const PlayStep& step : run.playSteps) {
            shifts.push_back({step.frame, step.frames});
        }
        // Default seed and thresholds, as for probeSignal above, so the bursts searched for are
        // the ones played.
        outcome.result = analyseProbe({run.samples, run.playStart, run.timed, shifts});
    }
    return outcome;
}

std::string speakerCheckProblem(ProbeRun::Status status) {
    using Status = ProbeRun::Status;
    switch (status) {
    case Status::Done:
        return {};
    case Status::NoServer:
        return HC_TR("Speakers", "扬声器检查: 没有可用的声音服务");
    case Status::NoOutput:
        return HC_TR("Speakers", "扬声器检查: 没有输出设备");
    case Status::NoMicrophone:
        return HC_TR("Speakers", "扬声器检查: 没有麦克风");
    case Status::Failed:
        return HC_TR("Speakers", "扬声器检查: 播放或录音失败");
    case Status::Cancelled:
        return HC_TR("Speakers", "扬声器检查: 已取消");
    }
    return {};
}

} // namespace hc
