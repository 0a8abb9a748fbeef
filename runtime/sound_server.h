#pragma once
// The program's one connection to the sound server (PulseAudio, or PipeWire's pulse server).
// Every sound operation of the program goes through it: playback, the recorder, the live capture.
//
// Thread rules:
// - The connection owns one mainloop thread ("hc-sound"). Every callback of the sound library,
//   and every wave-in notification routine, runs on that thread with the mainloop lock held.
//   Code running there must never wait for the mainloop (it would wait for itself) and must not
//   block for long: while it runs, no other sound event of the program is handled.
// - Any other thread touches sound-library objects only while holding the lock (Impl::lock(),
//   usable with std::lock_guard). Waiting for an answer from the server is done with the lock
//   held, through Impl::waitFor(), which releases it while asleep and is always bounded in time.
// - Nothing is posted to the GUI thread from here: the public operations of MediaRuntime,
//   WaveRecord and the wave-in layer are called from the GUI thread and return results directly;
//   what the mainloop thread produces (filled capture blocks, recorded bytes) is handed over
//   under the lock.
// - Objects built on the connection (MediaRuntime, WaveRecord, wave-in devices) must be gone
//   before the SoundServer is destroyed.
//
// Connecting never starts a sound server; with none reachable within kConnectTimeoutMs the
// object stays usable and every operation fails fast.
#include <memory>

namespace hc {

class SoundServer {
public:
    static constexpr int kConnectTimeoutMs = 2000;

    // Connects at once; waits a bounded time for the server. Without a reachable server the object
    // stays usable: connected() is false, nothing plays and no recording device is counted.
    SoundServer();
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    bool connected() const;
    // Sources that are not the monitor of an output; 0 without a server.
    int recordingDeviceCount();

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace hc
