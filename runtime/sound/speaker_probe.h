#pragma once
// Plays a stereo signal on the output in use while recording the microphone in use, and tells
// where in the recording the playback started, by the sound server's own timing of both streams.
// For the speaker check; the live capture and other sounds go on meanwhile.
//
// Timing: after each delivery of the microphone, the server is asked for a snapshot of each
// stream's timing (no automatic updates, no interpolation): its clock when it answered, the
// stream's index, and the device's latency. Each snapshot places the stream's sample 0 on the
// server's clock, and both streams' snapshots use the same clock:
//  - the playback's sample 0 leaves the output at  stamp − read index + output latency
//    (the read index less what the output still holds, as the server reports it);
//  - the recording's sample 0 was captured at  stamp − write index − microphone latency
//    (+ the monitored output's latency, for a monitor).
// The median over the snapshots of each stream gives the two instants; their difference puts
// the playback's start on the recording's sample grid (`playStart`). Frames the server lost from
// the recording (a stalled graph) show as a lasting step of its snapshots and are put back as
// silence (mendRecording), as holes are, so the grid stays whole; a stall of the playback shows
// the same way in its snapshots and is told in `playSteps`, so that what played after it is
// looked for that much later.
//
// So the round trip measured from `playStart` is: from the moment the server says the first
// sample leaves the output, to the moment the microphone captured it by the server's account.
// It holds what neither device reports to the server (for Bluetooth, most of the codec and the
// radio; for a loop cable or the air, the path itself) and any error in what they do report.
// It does not hold the program's own queue, the server's buffer before the output, or the
// latencies the output and the microphone report.
//
// Threads: playAndRecord blocks the calling thread, never the connection's mainloop thread, for
// the signal's length plus the recording's wait; `cancel`, when set from another thread, ends it
// within one delivery of the microphone.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace hc {

class SoundServer;

// Where the playback fell behind the server's clock after it started (a stalled graph): from
// play frame `frame` on, the signal left the output `frames` frames later than the start says
// (less than 0: earlier).
struct PlayStep {
    std::size_t frame = 0;
    double frames = 0.0;
};

struct ProbeRun {
    enum class Status {
        Done,         // played and recorded to the end
        NoServer,     // no sound server reachable
        NoOutput,     // no output to play on
        NoMicrophone, // no microphone in use (none chosen, the default a monitor, or none at all)
        Failed,       // a stream could not be made, or failed or went away before the end
        Cancelled,
    };
    Status status = Status::NoServer;
    std::string output; // the devices used, by name, once known
    std::string input;
    std::vector<std::int16_t> samples; // the microphone, mono 16-bit at the signal's rate
    // Where the playback's first sample started its way out, as a fractional index into
    // `samples`; valid when `timed`.
    double playStart = 0.0;
    bool timed = false;
    // Where the playback fell behind after its start, in the order they came; valid when `timed`.
    std::vector<PlayStep> playSteps;
};

// One timing snapshot of a stream: for the recording, how many frames the server had captured
// for it (its write index) and the instant (µs of the server's clock) its sample 0 was captured
// by that snapshot; for the playback, the frame then leaving the output, and the instant its
// sample 0 left it.
struct StreamTiming {
    std::size_t frames = 0;
    double originUs = 0.0;
};

// Puts back, as silence, frames that the server lost from a recording between two snapshots
// (a stalled graph drops them without a hole), and takes out any it added, so that sample k of
// `samples` is again captured k frames after sample 0. A loss shows as a lasting step in the
// snapshots' origins: time went on while the write index did not. A lone late snapshot (the
// server answered late) is no step. `timings` are in the order they came. Returns the instant
// sample 0 was captured: the median origin, each taken back by the steps before it.
double mendRecording(std::vector<std::int16_t>& samples, std::span<const StreamTiming> timings,
                     std::uint32_t rateHz);
// The same steps found in the playback's snapshots, put in `steps`; returns the instant its
// sample 0 left the output, before any step.
double timePlayback(std::span<const StreamTiming> timings, std::uint32_t rateHz,
                    std::vector<PlayStep>& steps);

// Plays `stereo` (interleaved 16-bit at `rateHz`) on the output in use and records the microphone
// in use at the same rate in mono, until `recordFrames` frames after the playback's start are in.
ProbeRun playAndRecord(SoundServer& server, std::span<const std::int16_t> stereo,
                       std::uint32_t rateHz, std::size_t recordFrames,
                       const std::atomic<bool>* cancel = nullptr);

} // namespace hc
