/*
 * Owns the program's connection to the sound server. The constructor starts a threaded mainloop
 * and connects a context, waiting a bounded time, and the destructor stops that thread before
 * freeing what it touches. Callers on other threads hold the mainloop lock and block only through
 * waitFor, which sleeps on the loop until a callback or its own timer calls signal(). Record
 * streams are opened by openRecordStream, drained by readAll and released by closeStream, and the
 * public SoundServer methods take the lock and forward to Impl.
 */
#include "runtime/sound_server.h"

#include "runtime/sound_server_impl.h"

#include <mutex>

namespace hc {
namespace {

constexpr const char* kApplicationName = "headset-check";
constexpr const char* kMediaRole = "test";

// Frees the property list on every way out of the scope that built it, the early returns included.
struct PropertyListFree {
    void operator()(pa_proplist* p) const { pa_proplist_free(p); }
};
using PropertyList = std::unique_ptr<pa_proplist, PropertyListFree>;

// Runs on the mainloop thread on each context state change; it only wakes the sleeping waitFor,
// which then rechecks its own condition.
void signalOnChange(pa_context* /*context*/, void* userdata) {
    static_cast<SoundServer::Impl*>(userdata)->signal();
}

void signalStream(pa_stream* /*stream*/, void* userdata) {
    static_cast<SoundServer::Impl*>(userdata)->signal();
}

// A stream has settled once it is ready, or once it has failed or terminated, so a refused stream
// ends the wait as soon as a ready one does.
bool streamSettled(pa_stream* stream) {
    const pa_stream_state_t state = pa_stream_get_state(stream);
    return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
}

} // namespace

// Each failure returns early, leaving loop_ or context_ null or the context unconnected; ready()
// is then false, so every later operation fails at once instead of waiting.
SoundServer::Impl::Impl() {
    loop_ = pa_threaded_mainloop_new();
    if (loop_ == nullptr) {
        return;
    }
    pa_threaded_mainloop_set_name(loop_, "hc-sound");
    PropertyList props{pa_proplist_new()};
    pa_proplist_sets(props.get(), PA_PROP_APPLICATION_NAME, kApplicationName);
    pa_proplist_sets(props.get(), PA_PROP_APPLICATION_ICON_NAME, kApplicationName);
    pa_proplist_sets(props.get(), PA_PROP_APPLICATION_ID, kApplicationName);
    context_ = pa_context_new_with_proplist(api(), kApplicationName, props.get());
    if (context_ == nullptr) {
        return;
    }
    pa_context_set_state_callback(context_, signalOnChange, this);

    // Taken before the thread starts and held until the constructor returns, so the loop's
    // callbacks run only while waitFor sleeps.
    std::lock_guard guard(*this);
    if (pa_threaded_mainloop_start(loop_) < 0) {
        return;
    }
    // NOAUTOSPAWN: the program is a checker; it must never bring up a sound daemon of its own.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        return;
    }
    const bool settled = waitFor(
        [this] {
            const pa_context_state_t state = pa_context_get_state(context_);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        },
        std::chrono::milliseconds(kConnectTimeoutMs));
    if (!settled) {
        // An address that swallows packets would otherwise keep the context "connecting" for
        // the rest of the run; give up so that every later operation fails at once.
        pa_context_disconnect(context_);
    }
}

SoundServer::Impl::~Impl() {
    // Stop the thread before freeing what it touches; after stop() no callback can run.
    if (loop_ != nullptr) {
        pa_threaded_mainloop_stop(loop_);
    }
    if (context_ != nullptr) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    if (loop_ != nullptr) {
        pa_threaded_mainloop_free(loop_);
    }
}

// The caller must hold the lock. On the mainloop thread it cannot sleep on its own loop, so it
// returns false at once. Otherwise a one-shot timer sets rang and signals. For example, 2000 ms
// becomes 2000000 microseconds added to pa_rtclock_now(). Without a timer it just reports done()
// as it stands.
bool SoundServer::Impl::waitFor(const std::function<bool()>& done,
                                std::chrono::milliseconds timeout) {
    if (done()) {
        return true;
    }
    if (inLoopThread() || context_ == nullptr) {
        return false;
    }
    struct Alarm {
        Impl* self = nullptr;
        bool rang = false;
    } alarm{this};
    const auto usec = static_cast<pa_usec_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(timeout).count());
    pa_time_event* event = pa_context_rttime_new(
        context_, pa_rtclock_now() + usec,
        [](pa_mainloop_api* /*api*/, pa_time_event* /*e*/, const timeval* /*tv*/, void* userdata) {
            auto* a = static_cast<Alarm*>(userdata);
            a->rang = true;
            a->self->signal();
        },
        &alarm);
    if (event == nullptr) {
        return done();
    }
    while (!done() && !alarm.rang) {
        pa_threaded_mainloop_wait(loop_);
    }
    api()->time_free(event);
    return done();
}

// Unlike waitFor, this has no timeout and no check for the loop thread: it relies on some callback
// signalling once done() holds.
void SoundServer::Impl::waitUntil(const std::function<bool()>& done) {
    while (!done()) {
        pa_threaded_mainloop_wait(loop_);
    }
}

bool SoundServer::Impl::ready() const {
    return context_ != nullptr && pa_context_get_state(context_) == PA_CONTEXT_READY;
}

// Maps 8 bits to unsigned 8-bit and 16 bits to signed 16-bit little-endian, so 2 channels at 44100
// Hz and 16 bits becomes S16LE stereo. A disconnected context, a non-PCM tag or any other width
// gives null.
pa_stream* SoundServer::Impl::newStream(const char* name, const WavFormat& format) {
    if (!ready() || format.formatTag != kWavFormatPcm) {
        return nullptr;
    }
    pa_sample_spec spec{};
    if (format.bitsPerSample == 8) {
        spec.format = PA_SAMPLE_U8;
    } else if (format.bitsPerSample == 16) {
        spec.format = PA_SAMPLE_S16LE;
    } else {
        return nullptr;
    }
    spec.rate = format.sampleRateHz;
    spec.channels = static_cast<std::uint8_t>(format.channels);
    // This compares format.channels before narrowing, so a count such as 257, which wraps to 1 in
    // the spec, is still refused.
    if (format.channels > PA_CHANNELS_MAX || pa_sample_spec_valid(&spec) == 0) {
        return nullptr;
    }
    // WAV files order their channels the WAVE_FORMAT_EXTENSIBLE way.
    pa_channel_map map{};
    pa_channel_map_init_extend(&map, spec.channels, PA_CHANNEL_MAP_WAVEEX);
    PropertyList props{pa_proplist_new()};
    pa_proplist_sets(props.get(), PA_PROP_MEDIA_ROLE, kMediaRole);
    return pa_stream_new_with_proplist(context_, name, &spec, &map, props.get());
}

// Refused on the mainloop thread because it waits for the stream to settle. All buffer fields
// except fragsize are left to the server. The result is null on any failure, including a stream
// that ends up failed rather than ready.
pa_stream* SoundServer::Impl::openRecordStream(const char* name, const WavFormat& format,
                                               std::uint32_t fragmentBytes, bool corked,
                                               pa_stream_request_cb_t onReadable, void* userdata) {
    if (inLoopThread()) {
        return nullptr;
    }
    pa_stream* stream = newStream(name, format);
    if (stream == nullptr) {
        return nullptr;
    }
    pa_stream_set_state_callback(stream, signalStream, this);
    pa_stream_set_read_callback(stream, onReadable, userdata);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(-1);
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = fragmentBytes;
    auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY |
                                                (corked ? PA_STREAM_START_CORKED : 0));
    if (pa_stream_connect_record(stream, nullptr, &attr, flags) < 0 ||
        !waitFor([stream] { return streamSettled(stream); }) ||
        pa_stream_get_state(stream) != PA_STREAM_READY) {
        closeStream(stream);
        return nullptr;
    }
    return stream;
}

// Takes the pointer by reference and nulls it, so a second call, or a call on a stream never
// opened, does nothing. All callbacks are cleared first, so none can run with stale userdata. A
// stream that has already failed or terminated is unreferenced without being disconnected again.
void SoundServer::Impl::closeStream(pa_stream*& stream) {
    if (stream == nullptr) {
        return;
    }
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_set_started_callback(stream, nullptr, nullptr);
    pa_stream_set_underflow_callback(stream, nullptr, nullptr);
    pa_stream_set_overflow_callback(stream, nullptr, nullptr);
    pa_stream_set_moved_callback(stream, nullptr, nullptr);
    pa_stream_set_suspended_callback(stream, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
        pa_stream_disconnect(stream);
    }
    pa_stream_unref(stream);
    stream = nullptr;
}

// Drains everything buffered, one fragment at a time: peek, hand it to sink, then drop it. The
// sink may get a null pointer with a nonzero size for a hole in the stream. Returns false only
// when peek fails, which leaves the rest unread.
bool SoundServer::Impl::readAll(pa_stream* stream,
                                const std::function<void(const std::uint8_t*, std::size_t)>& sink) {
    while (pa_stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        std::size_t size = 0;
        if (pa_stream_peek(stream, &data, &size) < 0) {
            return false;
        }
        if (size == 0) {
            break; // nothing buffered after all
        }
        sink(static_cast<const std::uint8_t*>(data), size);
        pa_stream_drop(stream);
    }
    return true;
}

// Counts sources whose monitor_of_sink is invalid, so monitors of outputs are skipped. Gives 0
// when not ready, on the loop thread, or when the list does not finish in time.
int SoundServer::Impl::countRecordingDevices() {
    if (!ready() || inLoopThread()) {
        return 0;
    }
    struct Count {
        Impl* self = nullptr;
        int sources = 0;
        bool done = false;
    } count{this};
    OperationPtr op{pa_context_get_source_info_list(
        context_,
        [](pa_context* /*c*/, const pa_source_info* info, int eol, void* userdata) {
            auto* n = static_cast<Count*>(userdata);
            if (eol != 0) {
                n->done = true;
                n->self->signal();
            } else if (info != nullptr && info->monitor_of_sink == PA_INVALID_INDEX) {
                ++n->sources;
            }
        },
        &count)};
    if (!op) {
        return 0;
    }
    if (!waitFor([&count] { return count.done; })) {
        // The callback points at this stack frame; it must never run after we leave.
        pa_operation_cancel(op.get());
        return 0;
    }
    return count.sources;
}

SoundServer::SoundServer() : impl_(std::make_unique<Impl>()) {}

SoundServer::~SoundServer() = default;

bool SoundServer::connected() const {
    std::lock_guard guard(*impl_);
    return impl_->ready();
}

int SoundServer::recordingDeviceCount() {
    std::lock_guard guard(*impl_);
    return impl_->countRecordingDevices();
}

} // namespace hc
