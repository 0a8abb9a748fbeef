#include "runtime/sound/speaker_probe.h"

#include "runtime/sound/sound_server_impl.h"

#include <QLoggingCategory>
#include <algorithm>
#include <mutex>
#include <pulse/rtclock.h>

namespace hc {

namespace {

Q_LOGGING_CATEGORY(lcProbe, "hc.sound.speakers", QtWarningMsg)

using Status = ProbeRun::Status;

// Left out of the grid at the start of the recording: the first block of a new stream, where a
// resampler may still ring (counted, heard as silence).
constexpr std::size_t kSettleBytes = 1024;
// The recording runs this long before the playback is started, so the microphone's timing is
// known by then and nothing of the first burst is lost to a stream still starting.
constexpr std::size_t kRecordAheadFrames = 3200; // 200 ms at 16 kHz
// Asked of both streams: small enough that a delivery, and with it a timing note, comes often.
constexpr std::uint32_t kFragmentBytes = 512;
// Beyond the signal and the recording's wait: how long the streams may take to start.
constexpr std::chrono::milliseconds kSlack{3000};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Probe {
    SoundServer::Impl* server = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    pa_stream* record = nullptr;
    pa_stream* play = nullptr;
    std::uint32_t rateHz = 0;
    std::size_t playFrames = 0;
    std::size_t settle = kSettleBytes;
    std::vector<std::int16_t> samples;
    std::size_t framesAtPlay = 0; // recorded when the playback was asked for
    std::size_t wantedFrames = 0; // 0 until the playback is under way
    bool failed = false;
    // Local instants (µs of the monotonic clock) of each stream's sample 0, one note a delivery.
    std::vector<double> recordOrigins;
    std::vector<double> playOrigins;
    std::vector<double> sinkLatencies;

    bool cancelled() const { return cancel != nullptr && cancel->load(); }
    bool done() const {
        return failed || cancelled() || (wantedFrames > 0 && samples.size() >= wantedFrames);
    }

    void take(const std::uint8_t* bytes, std::size_t size) {
        const std::size_t first = samples.size();
        samples.resize(first + size / 2, 0);
        // A hole (bytes null) keeps its place as silence; so do the settling bytes.
        const std::size_t skip = std::min(size, settle);
        settle -= skip;
        if (bytes != nullptr) {
            for (std::size_t i = skip / 2; i < size / 2; ++i) {
                samples[first + i] =
                    static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8U));
            }
        }
    }

    // On the mainloop thread: where sample 0 of each stream is, seen from now.
    void noteTiming() {
        const double now = static_cast<double>(pa_rtclock_now());
        pa_usec_t position = 0;
        if (pa_stream_get_time(record, &position) == 0 && position > 0) {
            recordOrigins.push_back(now - static_cast<double>(position));
        }
        if (play == nullptr || pa_stream_get_state(play) != PA_STREAM_READY ||
            pa_stream_is_corked(play) == 1) {
            return;
        }
        const pa_timing_info* timing = pa_stream_get_timing_info(play);
        pa_usec_t played = 0;
        // Only while the signal plays: before it starts and once it has run out, the play
        // position stands still while the clock goes on.
        if (timing == nullptr || timing->playing == 0 || pa_stream_get_time(play, &played) != 0 ||
            played == 0 ||
            played * rateHz >= static_cast<pa_usec_t>(playFrames - rateHz / 10) * 1000000U) {
            return;
        }
        playOrigins.push_back(now - static_cast<double>(played) -
                              static_cast<double>(timing->sink_usec));
        sinkLatencies.push_back(static_cast<double>(timing->sink_usec));
    }
};

// Either stream failing (its device gone, the connection lost) ends the run.
void onStreamState(pa_stream* stream, void* userdata) {
    auto* probe = static_cast<Probe*>(userdata);
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
        probe->failed = true;
    }
    probe->server->signal();
}

pa_stream* newProbeStream(SoundServer::Impl& server, const char* name, int channels,
                          std::uint32_t rateHz) {
    return server.newStream(name, pcmFormat(static_cast<std::uint16_t>(channels), rateHz, 16));
}

constexpr auto kTimingFlags = PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
                              PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE;

} // namespace

ProbeRun playAndRecord(SoundServer& sound, std::span<const std::int16_t> stereo,
                       std::uint32_t rateHz, std::size_t recordFrames,
                       const std::atomic<bool>* cancel) {
    SoundServer::Impl& server = sound.impl();
    ProbeRun run;
    if (server.inLoopThread()) {
        return run;
    }
    std::lock_guard guard(server);
    if (!server.ready()) {
        return run;
    }
    // The devices in use as the server has them now, by the program's one rule.
    if (server.refreshAndWait() != ServerReply::Answered) {
        return run;
    }
    const DevicesInUse inUse = server.inUse();
    run.output = inUse.output.name;
    run.input = inUse.input.name;
    if (run.output.empty()) {
        run.status = Status::NoOutput;
        return run;
    }
    if (run.input.empty()) {
        run.status = Status::NoMicrophone;
        return run;
    }

    Probe probe{&server, cancel};
    probe.rateHz = rateHz;
    probe.playFrames = stereo.size() / 2;
    run.status = Status::Failed;
    probe.record = newProbeStream(server, "speaker check: microphone", 1, rateHz);
    if (probe.record == nullptr) {
        qCWarning(lcProbe, "The speaker check's record stream could not be made");
        return run;
    }
    pa_stream_set_state_callback(probe.record, onStreamState, &probe);
    pa_stream_set_read_callback(
        probe.record,
        [](pa_stream* s, std::size_t /*bytes*/, void* userdata) {
            auto* p = static_cast<Probe*>(userdata);
            if (!SoundServer::Impl::readAll(s, [p](const std::uint8_t* bytes, std::size_t size) {
                    p->take(bytes, size);
                })) {
                p->failed = true;
            }
            p->noteTiming();
            p->server->signal();
        },
        &probe);
    pa_buffer_attr recordAttr{};
    recordAttr.maxlength = static_cast<std::uint32_t>(-1);
    recordAttr.fragsize = kFragmentBytes;
    if (pa_stream_connect_record(probe.record, run.input.c_str(), &recordAttr,
                                 static_cast<pa_stream_flags_t>(kTimingFlags)) < 0) {
        qCWarning(lcProbe, "The speaker check could not record from %s: %s", run.input.c_str(),
                  pa_strerror(pa_context_errno(server.context())));
        SoundServer::Impl::closeStream(probe.record);
        return run;
    }
    const auto signalTime = std::chrono::milliseconds(
        static_cast<std::int64_t>((probe.playFrames + recordFrames) * 1000 / rateHz));
    server.waitFor([&probe] { return probe.done() || probe.samples.size() >= kRecordAheadFrames; },
                   kSlack);

    if (!probe.done() && probe.samples.size() >= kRecordAheadFrames) {
        probe.play = newProbeStream(server, "speaker check: test signal", 2, rateHz);
        pa_buffer_attr playAttr{};
        playAttr.maxlength = static_cast<std::uint32_t>(-1);
        playAttr.tlength = static_cast<std::uint32_t>(-1);
        playAttr.prebuf = static_cast<std::uint32_t>(-1);
        playAttr.minreq = static_cast<std::uint32_t>(-1);
        if (probe.play != nullptr) {
            pa_stream_set_state_callback(probe.play, onStreamState, &probe);
        }
        if (probe.play == nullptr ||
            pa_stream_connect_playback(probe.play, run.output.c_str(), &playAttr,
                                       static_cast<pa_stream_flags_t>(kTimingFlags), nullptr,
                                       nullptr) < 0) {
            qCWarning(lcProbe, "The speaker check could not play on %s", run.output.c_str());
            probe.failed = true;
        } else {
            server.waitFor(
                [&probe] {
                    return probe.done() || pa_stream_get_state(probe.play) == PA_STREAM_READY;
                },
                kSlack);
            // The whole signal at once: the server keeps it (far below the queue's limit), and
            // starts it once its prebuffer is full, which a signal of seconds fills at once.
            if (!probe.done() && pa_stream_write(probe.play, stereo.data(), stereo.size_bytes(),
                                                 nullptr, 0, PA_SEEK_RELATIVE) < 0) {
                qCWarning(lcProbe, "The speaker check's signal could not be written: %s",
                          pa_strerror(pa_context_errno(server.context())));
                probe.failed = true;
            }
            probe.framesAtPlay = probe.samples.size();
            probe.wantedFrames = probe.framesAtPlay + recordFrames;
            pa_stream* play = probe.play;
            server.requestOnStream("starting the speaker check's signal", run.output,
                                   [play](pa_stream_success_cb_t done, void* data) {
                                       return pa_stream_trigger(play, done, data);
                                   });
            server.waitFor([&probe] { return probe.done(); }, signalTime + kSlack);
        }
    }

    const bool cancelled = probe.cancelled();
    const bool complete = probe.wantedFrames > 0 && probe.samples.size() >= probe.wantedFrames;
    SoundServer::Impl::closeStream(probe.play);
    SoundServer::Impl::closeStream(probe.record);
    if (cancelled) {
        run.status = Status::Cancelled;
        return run;
    }
    if (!complete) {
        qCWarning(lcProbe, "The speaker check's streams ended early (%zu of %zu samples recorded)",
                  probe.samples.size(), probe.wantedFrames);
        return run;
    }
    run.status = Status::Done;
    run.samples = std::move(probe.samples);
    if (!probe.recordOrigins.empty() && !probe.playOrigins.empty()) {
        const double gapUsec = median(probe.playOrigins) - median(probe.recordOrigins);
        run.playStart = gapUsec * rateHz / 1e6;
        run.timed = true;
        const auto [rLow, rHigh] =
            std::minmax_element(probe.recordOrigins.begin(), probe.recordOrigins.end());
        const auto [pLow, pHigh] =
            std::minmax_element(probe.playOrigins.begin(), probe.playOrigins.end());
        const auto [sLow, sHigh] =
            std::minmax_element(probe.sinkLatencies.begin(), probe.sinkLatencies.end());
        qCDebug(lcProbe,
                "record origins %zu spread %.0f us; play origins %zu spread %.0f us; sink latency "
                "median %.0f min %.0f max %.0f us",
                probe.recordOrigins.size(), *rHigh - *rLow, probe.playOrigins.size(),
                *pHigh - *pLow, median(probe.sinkLatencies), *sLow, *sHigh);
    } else {
        qCWarning(lcProbe, "The sound server gave no timing for the speaker check's streams");
    }
    return run;
}

} // namespace hc
