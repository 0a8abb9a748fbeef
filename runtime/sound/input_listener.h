#pragma once
// Listening to one microphone for a set time, for the command-line check: the default source or
// a source named by the user, never the monitor of an output, in 16000 Hz mono 16-bit.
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
#include <string_view>

namespace hc {

class SoundServer;

struct ListenOutcome {
    enum class Status {
        Heard,          // the samples went to the sink (fewer than asked when the time ran out)
        NoServer,       // no sound server reachable
        NoMicrophone,   // no default source, or the default is the monitor of an output
        NoSuchInput,    // no source by the given name
        NotAMicrophone, // the named source is the monitor of an output
        Lost,           // the source went away while listening
    };
    Status status = Status::NoServer;
    std::string input;       // the source's name, once known
    std::string description; // its description, as the desktop shows it
    std::size_t samples = 0; // samples handed to the sink
};

inline constexpr std::uint32_t kListenRateHz = 16000;

// Listens to `input` (empty: the default source) until `duration` of samples has arrived, handing
// each fragment to `sink` as little-endian 16-bit samples; gaps the server reports (samples it
// never had) are left out, and so is the stream's first 32 ms, in which a resampler may still be
// settling. Waits at most `duration` plus `slack` for them.
ListenOutcome listenToInput(SoundServer& server, std::string_view input,
                            std::chrono::milliseconds duration,
                            const std::function<void(std::span<const std::uint8_t>)>& sink,
                            std::chrono::milliseconds slack = std::chrono::milliseconds(3000));

} // namespace hc
