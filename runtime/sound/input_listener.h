#pragma once
// Listening to one microphone for a set time, for the command-line check, in 16000 Hz mono
// 16-bit. Which microphone is for the caller to say, from the devices in use
// (SoundServer::snapshot); it is never the monitor of an output.
//
// Threads: listenToInput blocks the calling thread (never the connection's mainloop thread) until
// the samples are in or the time is up. `sink` runs on the mainloop thread with the lock held,
// one fragment at a time, and never after listenToInput has returned.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace hc {

class SoundServer;

struct ListenOutcome {
    enum class Status {
        Heard,     // the samples went to the sink (fewer than asked when the time ran out)
        NotOpened, // the microphone could not be listened to (gone, no server, no answer)
        Lost,      // the microphone or the server went away while listening
    };
    Status status = Status::NotOpened;
    std::size_t samples = 0; // samples handed to the sink
};

inline constexpr std::uint32_t kListenRateHz = 16000;

// Listens to `microphone` until `duration` of samples has arrived, handing each fragment to
// `sink` as little-endian 16-bit samples; gaps the server reports (samples it never had) are left
// out, and so is the stream's first 32 ms, in which a resampler may still be settling. Waits at
// most `duration` plus `slack` for them.
ListenOutcome listenToInput(SoundServer& server, const std::string& microphone,
                            std::chrono::milliseconds duration,
                            const std::function<void(std::span<const std::uint8_t>)>& sink,
                            std::chrono::milliseconds slack = std::chrono::milliseconds(3000));

} // namespace hc
