#pragma once
// Playback of whole sounds on the output in use (the one chosen on the sound server connection,
// else the default): every call is its own stream, mixed by the sound server, so sounds overlap;
// stopAudio cuts them all at once. Sounds under way follow a new choice at once.
//
// Threads: GUI thread (or any one thread at a time). Calls return at once; the streams run on the
// sound server connection's mainloop thread.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace hc {

class SoundServer;

class MediaRuntime {
public:
    explicit MediaRuntime(SoundServer& server);
    ~MediaRuntime();
    MediaRuntime(const MediaRuntime&) = delete;
    MediaRuntime& operator=(const MediaRuntime&) = delete;

    // RIFF/WAVE bytes with a "fmt " and a non-empty "data" chunk, in either order. The bytes are
    // copied; the call returns at once. False, and nothing plays, for anything else or when no
    // server is reachable.
    bool playAudio(std::span<const std::uint8_t> wav);
    // The same for a file, read whole at the call. An empty name, a missing, unreadable or empty
    // file: false.
    bool playAudioFile(const std::string& fileName);

    // Every playing sound is cut (flushed, not drained). Returns at once.
    void stopAudio();

    // Sounds not yet finished (queued or playing), and those of them the server has started to
    // play. For tests and measurements; finished sounds are released shortly after their end.
    int activeCount() const;
    int startedCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace hc
