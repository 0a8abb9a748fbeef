#pragma once
// Plays a stereo signal on the output in use while recording the microphone in use, and tells
// where in the recording the playback started, by the sound server's own timing of both streams.
// For the speaker check; the live capture and other sounds go on meanwhile.
//
// Timing: both streams ask the server for timing updates. Each time the recording delivers, the
// moment its sample 0 was captured (now minus the stream's capture position, which counts what
// still waits in the source) and the moment the playback's sample 0 was taken from the program's
// stream for the output (now minus the play position, minus the output's latency still queued
// after it) are noted; the medians of those instants, an instant apart per delivery, put the
// playback's start on the recording's sample grid. Holes in the recording keep their place as
// silence, so the grid stays whole.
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
};

// Plays `stereo` (interleaved 16-bit at `rateHz`) on the output in use and records the microphone
// in use at the same rate in mono, until `recordFrames` frames after the playback's start are in.
ProbeRun playAndRecord(SoundServer& server, std::span<const std::int16_t> stereo,
                       std::uint32_t rateHz, std::size_t recordFrames,
                       const std::atomic<bool>* cancel = nullptr);

} // namespace hc
