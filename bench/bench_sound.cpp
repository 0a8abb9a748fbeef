// Delays of playback and stop against the private sound server: from playAudio to the stream
// running and to the first sound on the speakers' monitor, and from stopAudio to silence there.
// Beside them, in the same run, the same measurements for a bare stream of the sound library
// (connect, write, trigger; cork and flush), which is the floor the server itself sets.
// Needs the private sound server (scripts/bench starts one).
#include "runtime/files/wav.h"
#include "runtime/sound/media_runtime.h"
#include "runtime/sound/sound_server.h"
#include "tests/support/sound_rig.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <pulse/pulseaudio.h>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using hc::testing::Clock;
using Ms = std::chrono::duration<double, std::milli>;

constexpr int kRounds = 20;
constexpr double kAmplitude = 8000.0;

std::vector<std::uint8_t> toneSamples(std::chrono::milliseconds length) {
    const auto frames =
        static_cast<std::size_t>(hc::testing::kSpeakersRateHz * length.count() / 1000);
    const auto tone = hc::testing::sine(440.0, kAmplitude, hc::testing::kSpeakersRateHz, frames);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(frames * 4);
    for (const auto s : tone) {
        const auto v = static_cast<std::uint16_t>(s);
        for (int channel = 0; channel < 2; ++channel) {
            bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    }
    return bytes;
}

// What one way of playing has to offer: start a long tone, report whether it runs, stop it.
struct Player {
    virtual ~Player() = default;
    virtual void start() = 0;
    virtual bool running() = 0;
    virtual void stop() = 0;
};

class ProgramPlayer : public Player {
public:
    explicit ProgramPlayer(hc::SoundServer& server)
        : media_(server),
          clip_(hc::makeWav(hc::pcmFormat(2, hc::testing::kSpeakersRateHz, 16), toneSamples(3s))) {}
    void start() override { media_.playAudio(clip_); }
    bool running() override { return media_.startedCount() > 0; }
    void stop() override { media_.stopAudio(); }

private:
    hc::MediaRuntime media_;
    std::vector<std::uint8_t> clip_;
};

// The least a client can do: one stream, the whole tone written, a trigger, then cork and flush.
class BarePlayer : public Player {
public:
    BarePlayer() : samples_(toneSamples(3s)) {
        loop_ = pa_threaded_mainloop_new();
        pa_threaded_mainloop_start(loop_);
        pa_threaded_mainloop_lock(loop_);
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "bench baseline");
        pa_context_set_state_callback(context_, signal, loop_);
        pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
        while (PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) &&
               pa_context_get_state(context_) != PA_CONTEXT_READY) {
            pa_threaded_mainloop_wait(loop_);
        }
        pa_threaded_mainloop_unlock(loop_);
    }
    ~BarePlayer() override {
        pa_threaded_mainloop_lock(loop_);
        drop();
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        pa_threaded_mainloop_unlock(loop_);
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
    }
    BarePlayer(const BarePlayer&) = delete;
    BarePlayer& operator=(const BarePlayer&) = delete;

    void start() override {
        pa_threaded_mainloop_lock(loop_);
        drop();
        started_ = false;
        const pa_sample_spec spec{PA_SAMPLE_S16LE,
                                  static_cast<std::uint32_t>(hc::testing::kSpeakersRateHz), 2};
        stream_ = pa_stream_new(context_, "bench baseline", &spec, nullptr);
        pa_stream_set_state_callback(stream_, signalStream, loop_);
        pa_stream_set_started_callback(stream_, onStarted, this);
        pa_stream_connect_playback(stream_, nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr, nullptr);
        while (pa_stream_get_state(stream_) == PA_STREAM_CREATING) {
            pa_threaded_mainloop_wait(loop_);
        }
        pa_stream_write(stream_, samples_.data(), samples_.size(), nullptr, 0, PA_SEEK_RELATIVE);
        unref(pa_stream_trigger(stream_, nullptr, nullptr));
        pa_threaded_mainloop_unlock(loop_);
    }
    bool running() override {
        pa_threaded_mainloop_lock(loop_);
        const bool started = started_;
        pa_threaded_mainloop_unlock(loop_);
        return started;
    }
    void stop() override {
        pa_threaded_mainloop_lock(loop_);
        if (stream_ != nullptr) {
            unref(pa_stream_cork(stream_, 1, nullptr, nullptr));
            unref(pa_stream_flush(stream_, nullptr, nullptr));
        }
        pa_threaded_mainloop_unlock(loop_);
    }

private:
    static void signal(pa_context* /*context*/, void* loop) {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
    }
    static void signalStream(pa_stream* /*stream*/, void* loop) {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
    }
    static void onStarted(pa_stream* /*stream*/, void* self) {
        static_cast<BarePlayer*>(self)->started_ = true;
    }
    static void unref(pa_operation* op) {
        if (op != nullptr) {
            pa_operation_unref(op);
        }
    }
    // Lock held.
    void drop() {
        if (stream_ != nullptr) {
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            pa_stream_set_started_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
            stream_ = nullptr;
        }
    }

    std::vector<std::uint8_t> samples_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    bool started_ = false; // under the loop lock
};

struct Delays {
    std::vector<double> startMs;   // start() to the stream running
    std::vector<double> heardMs;   // start() to the first loud samples on the monitor
    std::vector<double> stopMs;    // the stop() call itself
    std::vector<double> silenceMs; // stop() to the last loud samples on the monitor
};

Delays measure(Player& player, hc::testing::MonitorCapture& monitor) {
    Delays d;
    for (int round = 0; round < kRounds; ++round) {
        monitor.clear();
        const auto t0 = Clock::now();
        player.start();
        while (!player.running() && Clock::now() - t0 < 5s) {
            std::this_thread::sleep_for(100us);
        }
        d.startMs.push_back(Ms(Clock::now() - t0).count());
        hc::testing::eventually([&] { return monitor.firstLoudAt() != Clock::time_point{}; }, 5s);
        d.heardMs.push_back(Ms(monitor.firstLoudAt() - t0).count());
        std::this_thread::sleep_for(300ms);

        const auto t1 = Clock::now();
        player.stop();
        d.stopMs.push_back(Ms(Clock::now() - t1).count());
        std::this_thread::sleep_for(400ms); // long past the end of anything still on its way
        d.silenceMs.push_back(std::max(0.0, Ms(monitor.lastLoudAt() - t1).count()));
    }
    return d;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void row(const char* what, const std::vector<double>& ours, const std::vector<double>& bare) {
    const double a = median(ours);
    const double b = median(bare);
    std::printf("%-44s %12.2f %12.2f %8.2f\n", what, b, a, b > 0 ? a / b : 0.0);
}

} // namespace

int main() {
    hc::SoundServer server;
    if (!server.connected()) {
        std::fprintf(stderr, "bench_sound: no sound server (run it through scripts/bench)\n");
        return 1;
    }
    hc::testing::MonitorCapture monitor;
    hc::testing::eventually([&] { return monitor.frames() > 0; }, 5s);

    BarePlayer bare;
    ProgramPlayer program(server);
    const Delays floor = measure(bare, monitor);
    const Delays ours = measure(program, monitor);

    std::printf("%-44s %12s %12s %8s\n", "median of 20, ms", "bare stream", "program", "ratio");
    row("play to stream running", ours.startMs, floor.startMs);
    row("play to first sound on the speakers", ours.heardMs, floor.heardMs);
    row("stop call returns", ours.stopMs, floor.stopMs);
    row("stop to silence on the speakers", ours.silenceMs, floor.silenceMs);
    return 0;
}
