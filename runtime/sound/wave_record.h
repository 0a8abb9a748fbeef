#pragma once
// The recorder control: captures the microphone in use on the sound server connection
// (SoundServer::devicesInUse) in a chosen PCM format and saves what it collected as a WAV file.
// A recording stays with the microphone it started on (a new choice applies from the next one):
// when that one goes away, or the server does, the recording ends there (cut short), and nothing
// from another source enters it.
//
// Threads: the operations are called from one thread (the GUI thread); capture runs on the sound
// server connection's mainloop thread.
#include <cstdint>
#include <memory>
#include <string>

namespace hc {

class SoundServer;

class WaveRecord {
public:
    explicit WaveRecord(SoundServer& server);
    ~WaveRecord();
    WaveRecord(const WaveRecord&) = delete;
    WaveRecord& operator=(const WaveRecord&) = delete;

    // Channels 1 or 2, rate 8000, 11025, 22050 or 44100, bits 8 or 16; anything else refuses the
    // whole call and keeps the format. Takes effect at the next startRecording. Default 1,
    // 8000, 16.
    bool setFormat(std::int32_t channels, std::int32_t rate, std::int32_t bits);
    // Any pointer may be null.
    void getFormat(std::int32_t* channels, std::int32_t* rate, std::int32_t* bits) const;

    // Discards the earlier recording and starts capturing; false (the earlier recording kept) when
    // there is no microphone in use or it cannot be opened in the format.
    bool startRecording();
    // Whether the capture under way, or the last one, ended before it was closed because its
    // microphone or the server went away; what came before that is kept.
    bool cutShort() const;
    // Bytes captured since the start; -1 when no capture is open.
    std::int32_t getPosition() const;
    // Bytes per second of the capture under way, or of the last one made; of the chosen format
    // before any capture.
    std::int32_t bytesPerSecond() const;
    // Closes the capture and writes every frame since the last successful start as a WAV file,
    // replacing `path` atomically. False, and no file touched, when the file exists and
    // `overwrite` is false, or when the whole file could not be written.
    bool saveRecording(const std::string& path, bool overwrite);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace hc
