#pragma once
// One run of the speaker check on the devices in use: the known signal played, the microphone
// recorded, the recording judged. The window and the command line share it.
//
// Threads: blocks the calling thread (never the sound server's mainloop thread) for about three
// seconds; `cancel`, set from another thread, ends it early.
#include "runtime/sound/speaker_probe.h"
#include "speakers/speaker_check.h"

#include <atomic>
#include <string>

namespace hc {

class SoundServer;

struct SpeakerCheckOutcome {
    ProbeRun::Status status = ProbeRun::Status::NoServer;
    std::string output; // the devices used, by name
    std::string input;
    SpeakerResult result; // when status is Done
};

SpeakerCheckOutcome checkSpeakers(SoundServer& sound, const std::atomic<bool>* cancel = nullptr);

// What went wrong in words, for a run that did not get to the judgement (status not Done).
std::string speakerCheckProblem(ProbeRun::Status status);

} // namespace hc
