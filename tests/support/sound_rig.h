#pragma once
// Test support for the private sound server that the `pulse` fixture starts: what the program
// played is read back from the speakers' monitor, and known signals are fed into the microphone.
// Talks to the server through pacat/parec child processes, so tests need no sound-library
// headers. Every object here stops its child process when destroyed.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace hc::testing {

// The fixture's devices and their formats.
inline constexpr const char* kSpeakersMonitor = "speakers.monitor";
inline constexpr int kSpeakersRateHz = 44100;
inline constexpr int kSpeakersChannels = 2;
inline constexpr const char* kMicSink = "micsink";
inline constexpr int kMicRateHz = 16000;

using Clock = std::chrono::steady_clock;

// A child process with one end of a pipe: its stdout (reading) or its stdin (writing).
class ChildPipe {
public:
    enum class Direction { ReadStdout, WriteStdin };
    ChildPipe(const std::vector<std::string>& argv, Direction direction);
    ~ChildPipe();
    ChildPipe(const ChildPipe&) = delete;
    ChildPipe& operator=(const ChildPipe&) = delete;

    bool running() const { return pid_ > 0; }
    int fd() const { return fd_; }
    // Ends the child (by its id) and reaps it; our end of the pipe stays open, so a thread still
    // reading or writing it sees end of file or EPIPE rather than a closed descriptor.
    void terminate();
    // For a child that reads our stdin: closes our end, so the child sees end of file, and waits
    // until it has exited by itself. Only once no other thread uses fd().
    void finish();
    // terminate(), then closes our end. Only once no other thread uses fd().
    void stop();

private:
    int pid_ = -1;
    int fd_ = -1;
};

// Records the speakers' monitor (or the monitor `source` of another sink in the speakers'
// format) in the background from construction until stop(): 16-bit samples, one vector per
// channel. Notes when sound (any sample above a threshold) first and last arrived, for latency
// measurements.
class MonitorCapture {
public:
    explicit MonitorCapture(int loudThreshold = 1000, const std::string& source = kSpeakersMonitor);
    ~MonitorCapture();
    MonitorCapture(const MonitorCapture&) = delete;
    MonitorCapture& operator=(const MonitorCapture&) = delete;

    // Per-channel samples captured so far.
    std::vector<std::vector<std::int16_t>> channels() const;
    std::size_t frames() const;
    // Arrival times of the first and the most recent chunk holding a loud sample; time_point{}
    // when none yet.
    Clock::time_point firstLoudAt() const;
    Clock::time_point lastLoudAt() const;
    // Whether the most recent `span` of what was captured holds no loud sample. Counted in
    // frames, so a monitor that stalls never passes for a quiet one.
    bool quietFor(std::chrono::milliseconds span) const;
    // Forgets what was captured (and the loud times); capture goes on.
    void clear();
    void stop();

private:
    void readLoop();

    ChildPipe child_;
    int threshold_;
    mutable std::mutex mutex_;
    std::vector<std::int16_t> interleaved_;
    Clock::time_point firstLoud_{};
    Clock::time_point lastLoud_{};
    std::size_t quietSamples_ = 0; // since the last loud sample (or the last clear)
    std::thread reader_;
};

// A second listener on the microphone (16000 Hz mono s16), as any desktop may have, in the
// background from construction until destroyed: what the server delivered to a client other
// than the one under test, to tell the rig's own glitches from the program's.
class MicListener {
public:
    MicListener();
    ~MicListener();
    MicListener(const MicListener&) = delete;
    MicListener& operator=(const MicListener&) = delete;

    // Every sample heard so far.
    std::vector<std::int16_t> samples() const;
    std::size_t count() const;

private:
    ChildPipe child_;
    mutable std::mutex mutex_;
    std::vector<std::int16_t> heard_;
    std::thread reader_;
};

// Plays samples (16000 Hz mono s16) into the microphone's sink (or another sink of that format)
// in the background, once or looped, until finished or destroyed.
class MicFeed {
public:
    MicFeed(std::vector<std::int16_t> samples, bool loop, const char* sink = kMicSink);
    ~MicFeed();
    MicFeed(const MicFeed&) = delete;
    MicFeed& operator=(const MicFeed&) = delete;

    // Waits until every sample has been played into the sink: pacat drains its stream at end of
    // input before it exits (not for a looped feed).
    void waitPlayed();
    void stop();

private:
    ChildPipe child_;
    std::vector<std::int16_t> samples_;
    bool loop_;
    std::mutex mutex_;
    bool stopping_ = false;
    std::thread writer_;
};

// Points PULSE_SERVER at an address where no server listens for as long as the object lives, so
// that sound connections made meanwhile find none; the previous value comes back afterwards.
class NoServer {
public:
    NoServer();
    ~NoServer();
    NoServer(const NoServer&) = delete;
    NoServer& operator=(const NoServer&) = delete;

private:
    std::optional<std::string> saved_;
};

// Polls `done` every few milliseconds until it holds or `limit` has passed; returns done().
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit);

// The 16-bit value of every sample of little-endian PCM (8-bit unsigned samples are scaled to
// 16 bits), interleaved as stored.
std::vector<std::int16_t> pcmSamples(std::span<const std::uint8_t> data, int bitsPerSample);
// Every `channels`-th sample starting at `channel`.
std::vector<std::int16_t> channelOf(std::span<const std::int16_t> interleaved, int channels,
                                    int channel);

// A sine of `hz` at `amplitude` (full scale 32767), `count` samples at `rateHz`.
std::vector<std::int16_t> sine(double hz, double amplitude, int rateHz, std::size_t count);
// One second at the microphone's rate of a square wave between the two full-scale values, eight
// samples each way (1000 Hz).
std::vector<std::int16_t> fullScaleSquare();
// Root mean square of the samples.
double rms(std::span<const std::int16_t> samples);
// Amplitude of the component at `hz` (Goertzel), in the units of the samples.
double toneAmplitude(std::span<const std::int16_t> samples, double hz, int rateHz);

// One stretch of sound on the speakers, in frames of the speakers' monitor.
struct SpeakerClip {
    std::size_t firstFrame = 0; // first loud frame
    std::size_t lastFrame = 0;  // last loud frame
    double rmsLeft = 0;
    double rmsRight = 0;
    int peakLeft = 0;
    int peakRight = 0;
};
// The clips on the speakers' two channels, in order. A sample beyond 200 on either channel is
// sound, and 30 ms of quiet ends a clip: the program's voice clips have no quiet inside longer
// than a millisecond, and the channel test's steps leave at least 80 ms between them.
std::vector<SpeakerClip> clipsOn(const std::vector<std::vector<std::int16_t>>& speakers);

} // namespace hc::testing
