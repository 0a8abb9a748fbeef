#include "runtime/sound/speaker_probe.h"

#include "runtime/sound/sound_server_impl.h"

#include <QLoggingCategory>
#include <algorithm>
#include <mutex>
#include <pulse/timeval.h>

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

// A step in a stream's origin this large, held over this many snapshots in a row, is frames lost
// (or added) by the recording, or a stall of the playback; a snapshot answered late moves one
// origin later by up to a few ms, alone. Snapshots of one run agree to well under a millisecond
// otherwise.
constexpr double kStepUs = 3000.0;
constexpr std::size_t kStepRun = 6;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One answer of the server to a timing request: its clock (µs) when it answered, and where the
// stream's queue and device stood then.
struct Snapshot {
    double stampUs = 0.0;
    // The recording's write index, or the frame of the playback leaving the output, in frames.
    std::size_t frames = 0;
    double indexUs = 0.0;   // the play stream's read index or the record stream's write index
    double deviceUs = 0.0;  // the output's latency (sink_usec) or the microphone's (source_usec)
    double monitorUs = 0.0; // for a record stream: the monitored output's latency, if any
    double transportUs = 0.0;
    // Where the stream's sample 0 stands on the server's clock by this snapshot: for the
    // playback, when the output plays it; for the recording, when the microphone captured it.
    double originUs = 0.0;
};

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
    // A timing request of that stream under way; cancelled before the streams close, so that no
    // answer comes in after the probe is gone.
    pa_operation* recordAsked = nullptr;
    pa_operation* playAsked = nullptr;
    std::vector<Snapshot> recordTimes;
    std::vector<Snapshot> playTimes;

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

    double indexUs(std::int64_t bytes, int channels) const {
        return static_cast<double>(bytes) * 1e6 / (2.0 * channels * rateHz);
    }

    // On the mainloop thread, after a delivery: a fresh snapshot of each stream's timing.
    void askTiming();
    // Before the streams close: no answer to come.
    void forgetTiming();

    // On the mainloop thread: a snapshot of `stream` has come in.
    void noteTiming(pa_stream* stream) {
        const pa_timing_info* timing = pa_stream_get_timing_info(stream);
        if (timing == nullptr) {
            return;
        }
        Snapshot shot;
        shot.stampUs = static_cast<double>(pa_timeval_load(&timing->timestamp));
        shot.transportUs = static_cast<double>(timing->transport_usec);
        if (stream == record) {
            shot.frames =
                static_cast<std::size_t>(std::max<std::int64_t>(0, timing->write_index) / 2);
            shot.indexUs = indexUs(timing->write_index, 1);
            shot.deviceUs = static_cast<double>(timing->source_usec);
            shot.monitorUs = static_cast<double>(timing->sink_usec);
            shot.originUs = shot.stampUs - shot.indexUs - shot.deviceUs + shot.monitorUs;
            if (timing->write_index > 0) {
                recordTimes.push_back(shot);
            }
        } else {
            shot.indexUs = indexUs(timing->read_index, 2);
            shot.deviceUs = static_cast<double>(timing->sink_usec);
            shot.originUs = shot.stampUs - shot.indexUs + shot.deviceUs;
            // Only while the signal plays: before it starts and once it has run out, the read
            // index stands still while the clock goes on.
            const double playedUs = shot.indexUs - shot.deviceUs;
            shot.frames = static_cast<std::size_t>(std::max(0.0, playedUs) * rateHz / 1e6);
            if (timing->playing != 0 && playedUs > 0.0 &&
                playedUs < static_cast<double>(playFrames) * 1e6 / rateHz - 1e5) {
                playTimes.push_back(shot);
            }
        }
        qCDebug(lcProbe,
                "%s timing: stamp %.0f index %.0f device %.0f monitor %.0f transport %.0f "
                "origin %.0f us",
                stream == record ? "record" : "play", shot.stampUs, shot.indexUs, shot.deviceUs,
                shot.monitorUs, shot.transportUs, shot.originUs);
    }
};

void onTiming(pa_stream* stream, int success, void* userdata) {
    auto* probe = static_cast<Probe*>(userdata);
    pa_operation*& asked = stream == probe->record ? probe->recordAsked : probe->playAsked;
    if (asked != nullptr) {
        pa_operation_unref(asked);
        asked = nullptr;
    }
    if (success != 0) {
        probe->noteTiming(stream);
    }
}

void Probe::askTiming() {
    if (recordAsked == nullptr) {
        recordAsked = pa_stream_update_timing_info(record, onTiming, this);
    }
    if (play != nullptr && playAsked == nullptr && pa_stream_get_state(play) == PA_STREAM_READY) {
        playAsked = pa_stream_update_timing_info(play, onTiming, this);
    }
}

void Probe::forgetTiming() {
    for (pa_operation** asked : {&recordAsked, &playAsked}) {
        if (*asked != nullptr) {
            pa_operation_cancel(*asked);
            pa_operation_unref(*asked);
            *asked = nullptr;
        }
    }
}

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

// No automatic or interpolated timing: each figure comes from one snapshot asked for explicitly.
constexpr auto kTimingFlags = PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE;

} // namespace

namespace {

// The lasting steps in a stream's snapshots, and where its sample 0 stands before them.
struct Steps {
    double originUs = 0.0;
    std::vector<PlayStep> steps; // frame of the stream, and frames later (less than 0: earlier)
};

Steps findSteps(std::span<const StreamTiming> timings, std::uint32_t rateHz) {
    Steps found;
    if (timings.empty()) {
        return found;
    }
    std::vector<double> origins; // each taken back by the steps before it
    std::vector<double> head;
    for (std::size_t i = 0; i < std::min(kStepRun, timings.size()); ++i) {
        head.push_back(timings[i].originUs);
    }
    const double reference = median(head);
    double shift = 0.0; // the steps so far, in µs
    for (std::size_t i = 0; i < timings.size(); ++i) {
        const double off = timings[i].originUs - shift - reference;
        if (std::abs(off) > kStepUs && i + kStepRun <= timings.size()) {
            std::vector<double> run;
            for (std::size_t j = i; j < i + kStepRun; ++j) {
                run.push_back(timings[j].originUs - shift - reference);
            }
            // All beyond the line on one side, and all but one (a late answer) close together.
            const auto [low, high] = std::minmax_element(run.begin(), run.end());
            const double middle = median(run);
            const auto close = std::count_if(run.begin(), run.end(), [middle](double v) {
                return std::abs(v - middle) < kStepUs / 2.0;
            });
            const bool lasting = (*low > kStepUs || *high < -kStepUs) &&
                                 static_cast<std::size_t>(close) + 1 >= run.size();
            const auto frames = std::lround(middle * rateHz / 1e6);
            if (lasting && frames != 0) {
                // Somewhere after the last snapshot before the step; its frame is the earliest
                // place the step can be.
                const std::size_t at = i > 0 ? timings[i - 1].frames : 0;
                found.steps.push_back({at, static_cast<double>(frames)});
                shift += static_cast<double>(frames) * 1e6 / rateHz;
            }
        }
        origins.push_back(timings[i].originUs - shift);
    }
    found.originUs = median(origins);
    return found;
}

} // namespace

double mendRecording(std::vector<std::int16_t>& samples, std::span<const StreamTiming> timings,
                     std::uint32_t rateHz) {
    const Steps found = findSteps(timings, rateHz);
    // From the last step back, so that each frame number still means the recording as it came.
    for (auto step = found.steps.rbegin(); step != found.steps.rend(); ++step) {
        const auto at = static_cast<std::ptrdiff_t>(std::min(step->frame, samples.size()));
        const auto by = static_cast<std::ptrdiff_t>(step->frames);
        qCDebug(lcProbe, "the recording lost %td frames (a negative count: gained) after frame %td",
                by, at);
        if (by > 0) {
            samples.insert(samples.begin() + at, static_cast<std::size_t>(by), 0);
        } else {
            const std::ptrdiff_t end =
                std::min<std::ptrdiff_t>(at - by, static_cast<std::ptrdiff_t>(samples.size()));
            samples.erase(samples.begin() + at, samples.begin() + end);
        }
    }
    return found.originUs;
}

double timePlayback(std::span<const StreamTiming> timings, std::uint32_t rateHz,
                    std::vector<PlayStep>& steps) {
    Steps found = findSteps(timings, rateHz);
    for (const PlayStep& step : found.steps) {
        qCDebug(lcProbe,
                "the playback fell %.0f frames behind (a negative count: ahead) at frame "
                "%zu",
                step.frames, step.frame);
    }
    steps = std::move(found.steps);
    return found.originUs;
}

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
            p->askTiming();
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
    probe.forgetTiming();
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
    if (!probe.recordTimes.empty() && !probe.playTimes.empty()) {
        std::vector<StreamTiming> recordTimings;
        for (const Snapshot& shot : probe.recordTimes) {
            recordTimings.push_back({shot.frames, shot.originUs});
        }
        std::vector<StreamTiming> playTimings;
        for (const Snapshot& shot : probe.playTimes) {
            playTimings.push_back({shot.frames, shot.originUs});
        }
        const double recordOrigin = mendRecording(run.samples, recordTimings, rateHz);
        const double playOrigin = timePlayback(playTimings, rateHz, run.playSteps);
        run.playStart = (playOrigin - recordOrigin) * rateHz / 1e6;
        run.timed = true;
        qCDebug(lcProbe,
                "record origin %.0f us from %zu snapshots; play origin %.0f us from %zu; "
                "play start %.2f samples",
                recordOrigin, recordTimings.size(), playOrigin, playTimings.size(), run.playStart);
    } else {
        qCWarning(lcProbe, "The sound server gave no timing for the speaker check's streams");
    }
    return run;
}

} // namespace hc
