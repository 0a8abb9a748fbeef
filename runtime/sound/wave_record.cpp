#include "runtime/sound/wave_record.h"

#include "runtime/files/wav.h"
#include "runtime/sound/sound_log.h"
#include "runtime/sound/sound_server_impl.h"

#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace hc {
namespace {

constexpr std::uint32_t kFragmentsPerSecond = 50; // 20 ms: the position moves smoothly
// The position is reported as a 32-bit count and a WAV file holds at most 4 GiB; past this the
// recorder stops collecting (about 3.4 hours at the largest format).
constexpr std::size_t kMaxRecordingBytes =
    static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) - kWavHeaderBytes;

bool validFormat(std::int32_t channels, std::int32_t rate, std::int32_t bits) {
    const bool channelsOk = channels == 1 || channels == 2;
    const bool rateOk = rate == 8000 || rate == 11025 || rate == 22050 || rate == 44100;
    const bool bitsOk = bits == 8 || bits == 16;
    return channelsOk && rateOk && bitsOk;
}

} // namespace

struct WaveRecord::Impl {
    explicit Impl(SoundServer::Impl& s) : server(s) {}

    // Lock held. Collects what the server has delivered, so that closing keeps the partly filled
    // fragment too.
    void collect() {
        SoundServer::Impl::readAll(stream, [this](const std::uint8_t* bytes, std::size_t size) {
            const std::size_t room = kMaxRecordingBytes - frames.size();
            const std::size_t take = std::min(size, room);
            if (bytes != nullptr) {
                frames.insert(frames.end(), bytes, bytes + take);
            } else {
                // A hole: keep the timing with silence (unsigned 8-bit silence is 0x80).
                frames.insert(frames.end(), take, captureFormat.bitsPerSample == 8 ? 0x80 : 0);
            }
            position += size;
        });
    }

    // A fresh stream can deliver while startRecording still waits for it to settle, before it
    // is adopted: `stream` is then still null or the previous recording's. Such data stays in
    // the fresh stream's buffer and is collected by the first call after adoption.
    static void onReadable(pa_stream* delivering, std::size_t /*bytes*/, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        if (delivering == self->stream && !self->cutShort) {
            self->collect();
        }
    }

    // The recording ends where its microphone went away (the server kills the stream, which
    // never moves) or the connection failed: nothing after that point belongs to it. What the
    // stream still holds is gone with it.
    static void onState(pa_stream* stream, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        self->server.signal();
        if (stream == self->stream && !PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
            self->cutShort = true;
        }
    }

    // A session manager may move even a stream that asked not to be moved; whatever the new
    // source is, its sound is not this microphone's and must not enter the recording.
    static void onMoved(pa_stream* stream, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        if (stream == self->stream) {
            self->cutShort = true;
        }
    }

    // Lock held.
    void close() {
        if (stream != nullptr) {
            if (!cutShort) {
                collect();
            }
            SoundServer::Impl::closeStream(stream);
        }
    }

    SoundServer::Impl& server;
    WavFormat chosen = pcmFormat(1, 8000, 16); // GUI thread only
    // Under the lock: the capture and what it collected.
    pa_stream* stream = nullptr;
    WavFormat captureFormat = chosen;
    std::vector<std::uint8_t> frames;
    std::uint64_t position = 0;
    bool everStarted = false;
    bool cutShort = false;
};

WaveRecord::WaveRecord(SoundServer& server) : impl_(std::make_unique<Impl>(server.impl())) {}

WaveRecord::~WaveRecord() {
    std::lock_guard guard(impl_->server);
    SoundServer::Impl::closeStream(impl_->stream);
}

bool WaveRecord::setFormat(std::int32_t channels, std::int32_t rate, std::int32_t bits) {
    if (!validFormat(channels, rate, bits)) {
        return false;
    }
    impl_->chosen = pcmFormat(static_cast<std::uint16_t>(channels),
                              static_cast<std::uint32_t>(rate), static_cast<std::uint16_t>(bits));
    return true;
}

void WaveRecord::getFormat(std::int32_t* channels, std::int32_t* rate, std::int32_t* bits) const {
    if (channels != nullptr) {
        *channels = impl_->chosen.channels;
    }
    if (rate != nullptr) {
        *rate = static_cast<std::int32_t>(impl_->chosen.sampleRateHz);
    }
    if (bits != nullptr) {
        *bits = impl_->chosen.bitsPerSample;
    }
}

bool WaveRecord::startRecording() {
    Impl& d = *impl_;
    std::lock_guard guard(d.server);
    const WavFormat format = d.chosen;
    const std::uint32_t fragment =
        std::max<std::uint32_t>(format.blockAlign, format.bytesPerSecond / kFragmentsPerSecond /
                                                       format.blockAlign * format.blockAlign);
    // The microphone in use, asked of the server now so that a default changed a moment ago
    // counts; with a monitor as the default source (what the speakers play) there is nothing to
    // record, as with no source at all.
    if (d.server.refreshAndWait() != ServerReply::Answered) {
        return false;
    }
    const std::string microphone = d.server.inUse().input.name;
    if (microphone.empty()) {
        warnSound("starting a recording", {}, "no microphone in use");
        return false;
    }
    // The new stream is opened before the old one is touched, so a failure keeps the earlier
    // recording (and a capture still running) as they were.
    pa_stream* fresh = d.server.openRecordStream("recording", format, microphone, fragment, false,
                                                 Impl::onReadable, &d);
    if (fresh == nullptr) {
        return false;
    }
    SoundServer::Impl::closeStream(d.stream);
    pa_stream_set_state_callback(fresh, Impl::onState, &d);
    pa_stream_set_moved_callback(fresh, Impl::onMoved, &d);
    d.stream = fresh;
    d.cutShort = false;
    d.captureFormat = format;
    d.frames.clear();
    d.position = 0;
    d.everStarted = true;
    return true;
}

std::int32_t WaveRecord::getPosition() const {
    std::lock_guard guard(impl_->server);
    if (impl_->stream == nullptr) {
        return -1;
    }
    return static_cast<std::int32_t>(
        std::min<std::uint64_t>(impl_->position, std::numeric_limits<std::int32_t>::max()));
}

bool WaveRecord::cutShort() const {
    std::lock_guard guard(impl_->server);
    return impl_->cutShort;
}

std::int32_t WaveRecord::bytesPerSecond() const {
    std::lock_guard guard(impl_->server);
    return static_cast<std::int32_t>(impl_->everStarted ? impl_->captureFormat.bytesPerSecond
                                                        : impl_->chosen.bytesPerSecond);
}

bool WaveRecord::saveRecording(const std::string& path, bool overwrite) {
    struct stat existing {};
    if (path.empty() || (!overwrite && ::stat(path.c_str(), &existing) == 0)) {
        return false;
    }
    Impl& d = *impl_;
    {
        std::lock_guard guard(d.server);
        d.close();
    }
    // With the capture closed only this thread touches the frames; the lock's release above
    // orders the mainloop thread's last writes before these reads.
    const std::size_t whole =
        d.frames.size() / d.captureFormat.blockAlign * d.captureFormat.blockAlign;
    return saveWavFile(path, d.captureFormat, std::span(d.frames).first(whole));
}

} // namespace hc
