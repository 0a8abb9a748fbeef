#pragma once
// The program's one connection to the sound server (PulseAudio, or PipeWire's pulse server).
// Every sound operation of the program goes through it: playback, the recorder, the live capture.
//
// (Thread rules are stated here by the class's author: what runs on the mainloop thread, what
// must hold the lock, what is posted to the GUI thread.)
#include <memory>

namespace hc {

class SoundServer {
public:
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
