/*
 * Implements the sound rig by driving parec and pacat as child processes through ChildPipe.
 * MonitorCapture and MicListener each run a reader thread that decodes the child's stdout with
 * readSamples into mutex-guarded buffers. MicFeed runs a writer thread that pushes its samples
 * into pacat's stdin. Every class shuts down in the same order: terminate the child so a blocked
 * read or write returns, join the thread, then close the pipe with stop(). The free functions
 * decode PCM, build test signals, measure them and cut a two-channel capture into clips.
 */
#include "tests/support/sound_rig.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <numbers>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawnp, so each child inherits this process's environment as it is at spawn
// time, including a PULSE_SERVER that NoServer has set.
extern char** environ;

namespace hc::testing {
namespace {

// Records `source` in the speakers' rate and channel count, matching what MonitorCapture decodes
// and splits into channels.
std::vector<std::string> parecMonitor(const std::string& source) {
    return {"parec",
            "--device=" + source,
            "--raw",
            "--format=s16le",
            "--rate=" + std::to_string(kSpeakersRateHz),
            "--channels=" + std::to_string(kSpeakersChannels),
            "--latency-msec=10",
            "--client-name=hc test monitor"};
}

// A looped feed is a steady signal whose start nobody times: it gets a deep buffer, so that a
// test machine busy with other work does not let it run dry, which the microphone would hear as a
// step to silence. A feed played once is timed by its tests and keeps a short one.
std::vector<std::string> pacatMic(const char* sink, bool loop) {
    return {"pacat",
            "--playback",
            std::string("--device=") + sink,
            "--raw",
            "--format=s16le",
            "--rate=" + std::to_string(kMicRateHz),
            "--channels=1",
            loop ? "--latency-msec=400" : "--latency-msec=50",
            "--client-name=hc test feed"};
}

// Reads 16-bit little-endian samples from `fd` until end of file or an error, handing each read's
// whole samples to `take` (an odd byte waits for the next read).
void readSamples(int fd, const std::function<void(std::span<const std::int16_t>)>& take) {
    // After an odd-length read, the leftover byte sits at chunk[0], and the next read lands right
    // after it.
    std::array<std::uint8_t, 4096> chunk{};
    std::vector<std::int16_t> samples;
    std::size_t carry = 0;
    for (;;) {
        const ssize_t n = ::read(fd, chunk.data() + carry, chunk.size() - carry);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // End of file or a real error ends the loop; a byte still carried then is dropped.
        if (n <= 0) {
            return;
        }
        const std::size_t have = carry + static_cast<std::size_t>(n);
        // Example: carry 1 and n 6 gives have 7, three samples, and carry 1, so chunk[6] moves to
        // chunk[0].
        samples.resize(have / 2);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // Low byte first: bytes 0x00,0x80 form 0x8000, which converts to -32768.
            samples[i] = static_cast<std::int16_t>(chunk[2 * i] | (chunk[2 * i + 1] << 8));
        }
        take(samples);
        carry = have % 2;
        if (carry != 0) {
            chunk[0] = chunk[have - 1];
        }
    }
}

} // namespace

ChildPipe::ChildPipe(const std::vector<std::string>& argv, Direction direction) {
    int ends[2];
    // On failure pid_ and fd_ stay -1, so running() is false and no thread is started on it.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return;
    }
    const bool reading = direction == Direction::ReadStdout;
    const int childEnd = reading ? ends[1] : ends[0];
    const int ourEnd = reading ? ends[0] : ends[1];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate made in the child has no close-on-exec flag, so it survives the exec while
    // both original ends are closed.
    posix_spawn_file_actions_adddup2(&actions, childEnd, reading ? STDOUT_FILENO : STDIN_FILENO);
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(childEnd);
    if (rc != 0) {
        ::close(ourEnd);
        return;
    }
    pid_ = pid;
    fd_ = ourEnd;
}

ChildPipe::~ChildPipe() {
    stop();
}

// pid_ becomes -1 after reaping, so later calls through stop() or the destructor do nothing more.
void ChildPipe::terminate() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
}

// Closing first is what lets pacat see end of input, drain and exit; waiting before closing would
// block forever.
void ChildPipe::finish() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (pid_ > 0) {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
}

void ChildPipe::stop() {
    terminate();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

MonitorCapture::MonitorCapture(int loudThreshold, const std::string& source)
    : child_(parecMonitor(source), ChildPipe::Direction::ReadStdout), threshold_(loudThreshold) {
    // If parec could not start, no thread runs and every query reports an empty capture.
    if (child_.running()) {
        reader_ = std::thread([this] { readLoop(); });
    }
}

MonitorCapture::~MonitorCapture() {
    stop();
}

void MonitorCapture::readLoop() {
    readSamples(child_.fd(), [this](std::span<const std::int16_t> samples) {
        // Taken once per chunk before locking, so the loud times have the resolution of one read.
        const auto now = Clock::now();
        std::lock_guard guard(mutex_);
        bool loud = false;
        for (const std::int16_t v : samples) {
            interleaved_.push_back(v);
            // With the default threshold 1000, -1001 counts as loud and 1000 does not.
            if (std::abs(static_cast<int>(v)) > threshold_) {
                loud = true;
                // Counts samples of both channels, so one frame adds two.
                quietSamples_ = 0;
            } else {
                ++quietSamples_;
            }
        }
        if (loud) {
            // time_point{} stands for "none yet", which clear() restores.
            if (firstLoud_ == Clock::time_point{}) {
                firstLoud_ = now;
            }
            lastLoud_ = now;
        }
    });
}

std::vector<std::vector<std::int16_t>> MonitorCapture::channels() const {
    std::lock_guard guard(mutex_);
    // Even indices go to channel 0 and odd ones to channel 1.
    std::vector<std::vector<std::int16_t>> out(kSpeakersChannels);
    for (std::size_t i = 0; i < interleaved_.size(); ++i) {
        out[i % kSpeakersChannels].push_back(interleaved_[i]);
    }
    return out;
}

std::size_t MonitorCapture::frames() const {
    std::lock_guard guard(mutex_);
    return interleaved_.size() / kSpeakersChannels;
}

Clock::time_point MonitorCapture::firstLoudAt() const {
    std::lock_guard guard(mutex_);
    return firstLoud_;
}

Clock::time_point MonitorCapture::lastLoudAt() const {
    std::lock_guard guard(mutex_);
    return lastLoud_;
}

bool MonitorCapture::quietFor(std::chrono::milliseconds span) const {
    // 100 ms needs 100*44100/1000*2 = 8820 quiet samples; 1 ms rounds down to 44 frames, or 88
    // samples.
    const auto needed = static_cast<std::size_t>(span.count()) * kSpeakersRateHz / 1000 *
                        static_cast<std::size_t>(kSpeakersChannels);
    std::lock_guard guard(mutex_);
    return quietSamples_ >= needed;
}

void MonitorCapture::clear() {
    std::lock_guard guard(mutex_);
    // Keep the frame alignment: drop whole frames only.
    interleaved_.erase(interleaved_.begin(),
                       interleaved_.begin() +
                           static_cast<std::ptrdiff_t>(interleaved_.size() / kSpeakersChannels *
                                                       kSpeakersChannels));
    // With 7 samples held, 6 are erased and the unpaired one stays, so the next sample still lands
    // on channel 1.
    firstLoud_ = {};
    lastLoud_ = {};
    quietSamples_ = 0;
}

void MonitorCapture::stop() {
    // Ending parec first gives the reader end of file; only after the join may stop() close the
    // descriptor it was reading.
    child_.terminate();
    if (reader_.joinable()) {
        reader_.join();
    }
    child_.stop();
}

// Reads the "mic" source at the microphone's rate and mono, the same format MicFeed writes.
MicListener::MicListener()
    : child_({"parec", "--device=mic", "--raw", "--format=s16le",
              "--rate=" + std::to_string(kMicRateHz), "--channels=1", "--latency-msec=20",
              "--client-name=hc second listener"},
             ChildPipe::Direction::ReadStdout) {
    if (!child_.running()) {
        return;
    }
    reader_ = std::thread([this] {
        readSamples(child_.fd(), [this](std::span<const std::int16_t> samples) {
            std::lock_guard guard(mutex_);
            heard_.insert(heard_.end(), samples.begin(), samples.end());
        });
    });
}

MicListener::~MicListener() {
    child_.terminate();
    if (reader_.joinable()) {
        reader_.join();
    }
    child_.stop();
}

std::vector<std::int16_t> MicListener::samples() const {
    std::lock_guard guard(mutex_);
    return heard_;
}

std::size_t MicListener::count() const {
    std::lock_guard guard(mutex_);
    return heard_.size();
}

MicFeed::MicFeed(std::vector<std::int16_t> samples, bool loop, const char* sink)
    : child_(pacatMic(sink, loop), ChildPipe::Direction::WriteStdin), samples_(std::move(samples)),
      loop_(loop) {
    // Writing to a child that has gone must fail with EPIPE, not end the test process.
    std::signal(SIGPIPE, SIG_IGN);
    // With nothing to play no writer starts, and waitPlayed() then only closes the pipe and reaps
    // pacat.
    if (!child_.running() || samples_.empty()) {
        return;
    }
    writer_ = std::thread([this] {
        // The samples are written as they lie in memory, in the format pacat was told.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples_.data());
        const std::size_t total = samples_.size() * sizeof(std::int16_t);
        std::size_t pos = 0;
        for (;;) {
            {
                std::lock_guard guard(mutex_);
                // Checked before every write, so stop() takes effect within one 2048-byte write.
                if (stopping_) {
                    return;
                }
            }
            // Small writes: the pipe's back-pressure paces the loop, and stop() is noticed soon.
            const std::size_t count = std::min<std::size_t>(total - pos, 2048);
            const ssize_t n = ::write(child_.fd(), bytes + pos, count);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // A zero write or an error such as EPIPE after the child died ends the thread.
            if (n <= 0) {
                return;
            }
            pos += static_cast<std::size_t>(n);
            // A looped feed rewinds to the first sample; a single feed ends here and leaves the
            // pipe to finish().
            if (pos == total) {
                if (!loop_) {
                    return;
                }
                pos = 0;
            }
        }
    });
}

MicFeed::~MicFeed() {
    stop();
}

void MicFeed::waitPlayed() {
    // A looped feed never ends on its own, so this returns at once without waiting.
    if (loop_) {
        return;
    }
    if (writer_.joinable()) {
        writer_.join();
    }
    // Only after the join, because finish() closes the descriptor the writer used.
    child_.finish();
}

void MicFeed::stop() {
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
    }
    // Ending the child makes a blocked write fail with EPIPE; the pipe is closed only after the
    // writer has left.
    child_.terminate();
    // stop() runs again from the destructor; the flag, the joinable check and the child's reset
    // fields make that repeat harmless.
    if (writer_.joinable()) {
        writer_.join();
    }
    child_.stop();
}

NoServer::NoServer() {
    // Copied before setenv, which may invalidate the pointer getenv returned.
    if (const char* old = std::getenv("PULSE_SERVER")) {
        saved_ = old;
    }
    // This code creates nothing at that path, so a connection attempt finds no listening socket.
    const auto nowhere = std::filesystem::temp_directory_path() / "hc-no-such-server" / "native";
    ::setenv("PULSE_SERVER", ("unix:" + nowhere.string()).c_str(), 1);
}

NoServer::~NoServer() {
    if (saved_) {
        ::setenv("PULSE_SERVER", saved_->c_str(), 1);
    } else {
        ::unsetenv("PULSE_SERVER");
    }
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    // Polls every 5 ms. After the deadline, done() gets one last check, so a condition that came
    // true during the final sleep still passes.
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline) {
            return done();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::vector<std::int16_t> pcmSamples(std::span<const std::uint8_t> data, int bitsPerSample) {
    std::vector<std::int16_t> out;
    // 0 becomes -32768, 128 becomes 0, 255 becomes 32512. Any width other than 8 is read as
    // 16-bit, and a trailing odd byte is ignored.
    if (bitsPerSample == 8) {
        for (const auto b : data) {
            out.push_back(static_cast<std::int16_t>((b - 128) * 256));
        }
    } else {
        for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
            out.push_back(static_cast<std::int16_t>(data[i] | (data[i + 1] << 8)));
        }
    }
    return out;
}

std::vector<std::int16_t> channelOf(std::span<const std::int16_t> interleaved, int channels,
                                    int channel) {
    std::vector<std::int16_t> out;
    // With 2 channels and channel 1, [L0,R0,L1,R1] yields R0,R1.
    for (std::size_t i = static_cast<std::size_t>(channel); i < interleaved.size();
         i += static_cast<std::size_t>(channels)) {
        out.push_back(interleaved[i]);
    }
    return out;
}

std::vector<std::int16_t> sine(double hz, double amplitude, int rateHz, std::size_t count) {
    std::vector<std::int16_t> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Example: 1000 Hz at 16000 Hz puts sample 4 at phase π/2, so it takes the full amplitude.
        const double phase = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / rateHz;
        out[i] = static_cast<std::int16_t>(std::lround(amplitude * std::sin(phase)));
    }
    return out;
}

std::vector<std::int16_t> fullScaleSquare() {
    std::vector<std::int16_t> out;
    out.reserve(kMicRateHz);
    for (int n = 0; n < kMicRateHz; ++n) {
        // Eight samples up and eight down make a 16-sample period; at 16000 Hz that is 1000 Hz,
        // over 16000 samples.
        out.push_back(static_cast<std::int16_t>((n / 8) % 2 == 0 ? 32767 : -32768));
    }
    return out;
}

double rms(std::span<const std::int16_t> samples) {
    // Returns 0 for no samples rather than dividing by zero.
    if (samples.empty()) {
        return 0.0;
    }
    double sum = 0.0;
    for (const auto s : samples) {
        sum += static_cast<double>(s) * s;
    }
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

double toneAmplitude(std::span<const std::int16_t> samples, double hz, int rateHz) {
    if (samples.empty()) {
        return 0.0;
    }
    // Goertzel recurrence at the bin for `hz`; s1 and s2 keep the last two filter outputs.
    const double w = 2.0 * std::numbers::pi * hz / rateHz;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0.0;
    double s2 = 0.0;
    for (const auto x : samples) {
        const double s0 = x + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // The squared magnitude of the DFT term at `hz`; max() keeps rounding from going below zero.
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    // A sine of amplitude A over N samples gives a magnitude of about A·N/2, so 2·sqrt(power)/N
    // recovers A.
    return 2.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(samples.size());
}

std::vector<SpeakerClip> clipsOn(const std::vector<std::vector<std::int16_t>>& speakers) {
    constexpr int kLoud = 200;
    // 44100*30/1000 = 1323 frames of quiet end a clip.
    constexpr std::size_t kGapFrames = kSpeakersRateHz * 30 / 1000;
    // at() throws if fewer than two channels are given.
    const std::span<const std::int16_t> left = speakers.at(0);
    const std::span<const std::int16_t> right = speakers.at(1);
    const auto peak = [](std::span<const std::int16_t> samples) {
        int most = 0;
        for (const auto s : samples) {
            most = std::max(most, std::abs(int(s)));
        }
        return most;
    };
    std::vector<SpeakerClip> clips;
    // Statistics span first through last inclusive, the loud frames only, so the quiet that ended
    // the clip is left out.
    const auto close = [&](std::size_t first, std::size_t last) {
        const std::size_t count = last - first + 1;
        clips.push_back({first, last, rms(left.subspan(first, count)),
                         rms(right.subspan(first, count)), peak(left.subspan(first, count)),
                         peak(right.subspan(first, count))});
    };
    // Frames past the shorter channel's end are ignored.
    const std::size_t frames = std::min(left.size(), right.size());
    // A flag rather than std::optional: GCC 12 at -O3 warns, wrongly, that the optional may be
    // read uninitialised.
    bool inClip = false;
    std::size_t start = 0;
    std::size_t lastLoud = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        if (std::abs(int(left[i])) > kLoud || std::abs(int(right[i])) > kLoud) {
            if (!inClip) {
                inClip = true;
                start = i;
            }
            lastLoud = i;
        } else if (inClip && i - lastLoud > kGapFrames) {
            close(start, lastLoud);
            inClip = false;
        }
    }
    // A clip still loud, or in its quiet gap, at the end of the capture is kept.
    if (inClip) {
        close(start, lastLoud);
    }
    return clips;
}

} // namespace hc::testing
