/*
 * Implements the connection to the sound server: Impl owns a threaded mainloop and one context,
 * and every SoundServer method takes Impl's lock and delegates to it. connect() replaces the
 * context; onContextState reacts to each state change: on ready it subscribes to events, refreshes
 * the roster and state and tells the watchers; on failure it logs, drops what it knew and arms the
 * retry timer. onRetryTimer either gives up on an attempt that is still connecting or starts a new
 * one. Server operations go through request()/requestOnStream(), which keep a Pending record alive
 * until the answer arrives so that a refusal can be logged. Callers off the mainloop thread wait
 * with waitFor(), which sleeps on the mainloop's condition and is bounded by a one-shot timer.
 */
#include "runtime/sound/sound_server.h"

#include "runtime/sound/device_state_server.h"
#include "runtime/sound/sound_log.h"
#include "runtime/sound/sound_server_impl.h"

#include <algorithm>
#include <mutex>

namespace hc {
namespace {

// Used as the client's name, icon name and id, and as the context's name.
constexpr const char* kApplicationName = "headset-check";
// Every stream made by newStream carries this media role.
constexpr const char* kMediaRole = "test";

// The deleter frees the property list on every return path of connect() and newStream().
struct PropertyListFree {
    void operator()(pa_proplist* p) const { pa_proplist_free(p); }
};
using PropertyList = std::unique_ptr<pa_proplist, PropertyListFree>;

// Installed by openRecordStream: each stream state change wakes a waitFor() blocked in
// pa_threaded_mainloop_wait, so that it checks streamSettled() again.
void signalStream(pa_stream* /*stream*/, void* userdata) {
    static_cast<SoundServer::Impl*>(userdata)->signal();
}

// True once the stream is READY, or has failed or terminated; any of these ends a wait, and the
// caller tells them apart afterwards.
bool streamSettled(pa_stream* stream) {
    const pa_stream_state_t state = pa_stream_get_state(stream);
    return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
}

} // namespace

// If loop_ stays null, the destructor returns at once and, with no context, every operation finds
// the server not ready.
SoundServer::Impl::Impl() {
    loop_ = pa_threaded_mainloop_new();
    if (loop_ == nullptr) {
        warnSound("making the sound thread", {}, "out of memory");
        return;
    }
    pa_threaded_mainloop_set_name(loop_, "hc-sound");
    // The lock is held from here, so callbacks on the new thread wait until connect() and the wait
    // below have started; waitFor releases it only while asleep.
    std::lock_guard guard(*this);
    // The retry timer is created disarmed. If it cannot be made or the thread does not start, no
    // context is ever made.
    retry_ = newTimer(onRetryTimer, this);
    if (retry_ == nullptr || pa_threaded_mainloop_start(loop_) < 0) {
        warnSound("starting the sound thread", {}, "the mainloop did not start");
        return;
    }
    connect();
    // Only the first attempt is waited for, so that the program starts with sound when a server
    // is there; later attempts run on the mainloop thread by themselves.
    // The devices come with it, so that the first sound already goes where the choice says.
    waitFor(
        [this] {
            const pa_context_state_t state =
                context_ != nullptr ? pa_context_get_state(context_) : PA_CONTEXT_FAILED;
            // The wait ends when the context is ready and the roster is known, or when the context
            // has failed or terminated; a context that is still connecting keeps the wait going
            // until the timeout.
            return (state == PA_CONTEXT_READY && rosterKnown_) || !PA_CONTEXT_IS_GOOD(state);
        },
        std::chrono::milliseconds(kConnectTimeoutMs));
}

// closing_ is set under the lock, so a state callback or timer that runs before the thread stops
// neither logs nor retries. Listeners are cleared for the same reason.
SoundServer::Impl::~Impl() {
    if (loop_ == nullptr) {
        return;
    }
    {
        std::lock_guard guard(*this);
        closing_ = true;
        if (retry_ != nullptr) {
            api()->time_free(retry_);
            retry_ = nullptr;
        }
        dropRoster();
        // Running operations are cancelled, so no answer callback can reach a Pending record freed
        // here.
        sweepPending(true);
        dropState();
        if (announce_ != nullptr) {
            api()->defer_free(announce_);
            announce_ = nullptr;
        }
        devicesListener_ = nullptr;
        stateListener_ = nullptr;
    }
    // Stop the thread before freeing what it touches; after stop() no callback can run.
    pa_threaded_mainloop_stop(loop_);
    // The state callback is cleared first, so the state change caused by disconnecting is not
    // handled by onContextState.
    if (context_ != nullptr) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    pa_threaded_mainloop_free(loop_);
}

// Called by the constructor with the lock held, and by onRetryTimer on the mainloop thread.
void SoundServer::Impl::connect() {
    dropRoster();
    // Requests of the old connection end with it, without an answer.
    sweepPending(true);
    dropState();
    if (context_ != nullptr) {
        // Streams made on the old context keep it alive until their owners close them; they are
        // failed already and only wait to be released.
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    PropertyList props{pa_proplist_new()};
    pa_proplist_sets(props.get(), PA_PROP_APPLICATION_NAME, kApplicationName);
    pa_proplist_sets(props.get(), PA_PROP_APPLICATION_ICON_NAME, kApplicationName);
    pa_proplist_sets(props.get(), PA_PROP_APPLICATION_ID, kApplicationName);
    context_ = pa_context_new_with_proplist(api(), kApplicationName, props.get());
    if (context_ == nullptr) {
        // With no context there is no errno to read, so PA_ERR_INTERNAL is reported as the reason.
        connectFailed(PA_ERR_INTERNAL, "making a connection to the sound server");
        armTimer(retry_, kRetryPeriod);
        return;
    }
    pa_context_set_state_callback(context_, onContextState, this);
    // NOAUTOSPAWN: the program is a checker; it must never bring up a sound daemon of its own.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        connectFailed(pa_context_errno(context_), "connecting to the sound server");
        armTimer(retry_, kRetryPeriod);
        return;
    }
    // A failure that is already known has gone through onContextState, which armed the retry. Only
    // a context that is still connecting needs the deadline set here.
    if (PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) {
        // An address that swallows packets would keep the context "connecting" for good; the
        // timer gives the attempt up at this deadline and starts the next one.
        armTimer(retry_, std::chrono::milliseconds(kConnectTimeoutMs));
    }
}

// Runs on the mainloop thread. signal() comes first, so a waitFor() in the constructor checks its
// predicate against the new state.
void SoundServer::Impl::onContextState(pa_context* context, void* userdata) {
    auto* self = static_cast<Impl*>(userdata);
    self->signal();
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY) {
        // A null time disarms the timer, so a pending deadline cannot disconnect the connection
        // that is now ready.
        self->api()->time_restart(self->retry_, nullptr);
        // The first successful connection is silent. The note is logged only after a failure or
        // timeout has been warned about.
        if (self->lastConnectError_ != 0 || self->attemptTimedOut_) {
            noteSound("connected to the sound server again", {});
        }
        self->attemptTimedOut_ = false;
        self->lastConnectError_ = 0;
        self->wasReady_ = true;
        // Devices come and go and the user picks other defaults; the roster follows both.
        pa_context_set_subscribe_callback(context, onContextEvent, self);
        // The subscription's answer is only checked for failure, through its Pending record.
        self->request("subscribing to the sound server's device events", {},
                      [context](pa_context_success_cb_t done, void* data) {
                          return pa_context_subscribe(
                              context,
                              static_cast<pa_subscription_mask_t>(
                                  PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SINK |
                                  PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_CARD |
                                  PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT),
                              done, data);
                      });
        self->refreshRoster();
        self->refreshState();
        // Watchers are told after the roster and state refreshes have been started, with the lock
        // held, on this thread.
        for (ConnectionWatcher* watcher : self->watchers_) {
            watcher->onReconnected();
        }
    } else if (!PA_CONTEXT_IS_GOOD(state) && !self->closing_) {
        // wasReady_ tells a lost connection apart from a failed attempt. Clearing
        // lastConnectError_ makes sure the first failure of the following attempts is reported.
        if (self->wasReady_) {
            self->wasReady_ = false;
            self->lastConnectError_ = 0;
            warnSound("the connection to the sound server ended", {}, context);
        } else if (!self->attemptTimedOut_) {
            self->connectFailed(pa_context_errno(context), "connecting to the sound server");
        }
        self->dropRoster();
        self->dropState();
        // The server went away or refused us. Streams fail along with the context; their owners
        // learn of the next connection through their watchers.
        self->armTimer(self->retry_, kRetryPeriod);
    }
}

// While no server is reachable, each retry usually fails with the same code. Only the first
// occurrence is logged, and a different code is logged again. Clearing attemptTimedOut_ lets a
// later timeout warn again.
void SoundServer::Impl::connectFailed(int error, std::string_view operation) {
    // Retried every kRetryPeriod for as long as there is no server: told once per new reason.
    attemptTimedOut_ = false;
    if (error != lastConnectError_) {
        lastConnectError_ = error;
        const char* text = pa_strerror(error);
        warnSound(operation, {}, text != nullptr ? text : "unknown error");
    }
}

// One timer with two roles: the deadline of an attempt that is still connecting, and the delay
// before the next attempt.
void SoundServer::Impl::onRetryTimer(pa_mainloop_api* /*api*/, pa_time_event* /*event*/,
                                     const timeval* /*when*/, void* userdata) {
    auto* self = static_cast<Impl*>(userdata);
    if (self->closing_) {
        return;
    }
    const pa_context_state_t state =
        self->context_ != nullptr ? pa_context_get_state(self->context_) : PA_CONTEXT_FAILED;
    // The context became ready after the timer was armed; nothing to do.
    if (state == PA_CONTEXT_READY) {
        return;
    }
    if (PA_CONTEXT_IS_GOOD(state)) {
        // Still connecting at the deadline: give up; the state change arms the next attempt.
        // A server that takes the connection but never answers is slow, not absent.
        if (!self->attemptTimedOut_) {
            warnSound("connecting to the sound server", {},
                      "no answer within " + std::to_string(kConnectTimeoutMs) + " ms");
        }
        self->attemptTimedOut_ = true;
        // Disconnecting terminates the context; onContextState then arms the next attempt without
        // logging, because attemptTimedOut_ is set.
        pa_context_disconnect(self->context_);
        return;
    }
    self->connect();
}

pa_time_event* SoundServer::Impl::newTimer(pa_time_event_cb_t callback, void* userdata) {
    // A null time makes the event disarmed.
    return api()->time_new(api(), nullptr, callback, userdata);
}

// A null event, from a timer that could not be made, is ignored. Example: a delay of
// kConnectTimeoutMs (2000 ms) adds 2,000,000 µs to the current time.
void SoundServer::Impl::armTimer(pa_time_event* event, std::chrono::milliseconds delay) {
    if (event == nullptr) {
        return;
    }
    // The mainloop turns a wall-clock time into its monotonic clock when the event is armed.
    timeval when{};
    pa_gettimeofday(&when);
    pa_timeval_add(&when,
                   static_cast<pa_usec_t>(
                       std::chrono::duration_cast<std::chrono::microseconds>(delay).count()));
    api()->time_restart(event, &when);
}

void SoundServer::Impl::watch(ConnectionWatcher* watcher) {
    watchers_.push_back(watcher);
}

void SoundServer::Impl::unwatch(ConnectionWatcher* watcher) {
    std::erase(watchers_, watcher);
}

// The caller holds the lock. On the mainloop thread the wait is refused and the result is false,
// because that thread would be waiting for itself. The result is done() at the end, so a condition
// met just as the alarm rings still counts as success.
bool SoundServer::Impl::waitFor(const std::function<bool()>& done,
                                std::chrono::milliseconds timeout) {
    if (done()) {
        return true;
    }
    // Without a context the mainloop may never have started; nothing would end the wait.
    if (inLoopThread() || context_ == nullptr) {
        return false;
    }
    // Lives on this stack frame. The timer is freed before returning, so its callback cannot touch
    // this object afterwards.
    struct Alarm {
        Impl* self = nullptr;
        bool rang = false;
    } alarm{this};
    pa_time_event* event = newTimer(
        [](pa_mainloop_api* /*api*/, pa_time_event* /*e*/, const timeval* /*tv*/, void* userdata) {
            auto* a = static_cast<Alarm*>(userdata);
            a->rang = true;
            a->self->signal();
        },
        &alarm);
    // Without a timer the wait could not be bounded, so the condition is checked only once.
    if (event == nullptr) {
        return done();
    }
    armTimer(event, timeout);
    while (!done() && !alarm.rang) {
        pa_threaded_mainloop_wait(loop_);
    }
    api()->time_free(event);
    return done();
}

// There is no deadline: it returns only once done() holds, checked again after each signal of the
// mainloop.
void SoundServer::Impl::waitUntil(const std::function<bool()>& done) {
    while (!done()) {
        pa_threaded_mainloop_wait(loop_);
    }
}

bool SoundServer::Impl::ready() const {
    return context_ != nullptr && pa_context_get_state(context_) == PA_CONTEXT_READY;
}

// Only PCM with 8-bit unsigned or 16-bit little-endian samples is accepted; anything else gives
// null. The channel check uses the uncast count: for 300 channels the cast gives 44, but 300 >
// PA_CHANNELS_MAX rejects it.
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
    if (format.channels > PA_CHANNELS_MAX || pa_sample_spec_valid(&spec) == 0) {
        return nullptr;
    }
    // WAV files order their channels the WAVE_FORMAT_EXTENSIBLE way.
    pa_channel_map map{};
    // The extend variant also fills a map for channel counts that have no standard WAVEEX layout.
    pa_channel_map_init_extend(&map, spec.channels, PA_CHANNEL_MAP_WAVEEX);
    PropertyList props{pa_proplist_new()};
    pa_proplist_sets(props.get(), PA_PROP_MEDIA_ROLE, kMediaRole);
    return pa_stream_new_with_proplist(context_, name, &spec, &map, props.get());
}

// The -1 fields let the server choose. fragsize, together with ADJUST_LATENCY, asks for roughly
// fragmentBytes per read. DONT_MOVE keeps the stream on its source, so the stream fails when that
// source goes away. An empty source means there is no microphone; this returns false without a
// warning.
bool SoundServer::Impl::connectRecord(pa_stream* stream, const std::string& source,
                                      std::uint32_t fragmentBytes, bool corked) {
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(-1);
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = fragmentBytes;
    auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE |
                                                (corked ? PA_STREAM_START_CORKED : 0));
    if (source.empty()) {
        return false;
    }
    if (pa_stream_connect_record(stream, source.c_str(), &attr, flags) < 0) {
        warnSound("connecting a record stream", source, pa_stream_get_context(stream));
        return false;
    }
    return true;
}

// An empty sink name is passed as null, so the server's default sink is used.
bool SoundServer::Impl::connectPlayback(pa_stream* stream, const std::string& sink) {
    if (pa_stream_connect_playback(stream, sink.empty() ? nullptr : sink.c_str(), nullptr,
                                   PA_STREAM_NOFLAGS, nullptr, nullptr) < 0) {
        warnSound("connecting a playback stream", sink, pa_stream_get_context(stream));
        return false;
    }
    return true;
}

namespace {

// Only a READY stream, with a device named, is moved. A stream whose current device name is
// unknown counts as elsewhere.
bool needsMove(pa_stream* stream, const std::string& device) {
    if (device.empty() || stream == nullptr || pa_stream_get_state(stream) != PA_STREAM_READY) {
        return false;
    }
    const char* current = pa_stream_get_device_name(stream);
    return current == nullptr || device != current;
}

} // namespace

void SoundServer::Impl::movePlayback(pa_stream* stream, const std::string& device) {
    if (ready() && needsMove(stream, device)) {
        pa_context* context = context_;
        // request() calls this lambda before it returns, so holding device by reference is enough.
        request("moving a playback stream", device,
                [context, stream, &device](pa_context_success_cb_t done, void* data) {
                    return pa_context_move_sink_input_by_name(context, pa_stream_get_index(stream),
                                                              device.c_str(), done, data);
                });
    }
}

// Called off the mainloop thread with the lock held, since it waits. The callbacks are set before
// connecting, so no state change is missed. On every failure the stream is closed and null is
// returned.
pa_stream* SoundServer::Impl::openRecordStream(const char* name, const WavFormat& format,
                                               const std::string& source,
                                               std::uint32_t fragmentBytes, bool corked,
                                               pa_stream_request_cb_t onReadable, void* userdata) {
    if (inLoopThread()) {
        return nullptr;
    }
    pa_stream* stream = newStream(name, format);
    if (stream == nullptr) {
        warnSound(std::string("making the record stream \"") + name + "\"", source, context_);
        return nullptr;
    }
    pa_stream_set_state_callback(stream, signalStream, this);
    pa_stream_set_read_callback(stream, onReadable, userdata);
    if (!connectRecord(stream, source, fragmentBytes, corked)) {
        closeStream(stream);
        return nullptr;
    }
    if (!waitFor([stream] { return streamSettled(stream); })) {
        warnNoAnswer(std::string("opening the record stream \"") + name + "\"", source,
                     kAnswerTimeout);
        closeStream(stream);
        return nullptr;
    }
    // The settled stream may have failed rather than become ready; the context's error says why.
    if (pa_stream_get_state(stream) != PA_STREAM_READY) {
        warnSound(std::string("opening the record stream \"") + name + "\"", source,
                  pa_stream_get_context(stream));
        closeStream(stream);
        return nullptr;
    }
    return stream;
}

// Callbacks are cleared first, so none reaches the owner afterwards. A stream that has already
// failed or terminated is only unreferenced. The caller's pointer is set to null.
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

// Delivers every buffered fragment to sink in order. A peek error returns false, and fragments
// delivered before it stay delivered.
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

// Its address is the userdata of the answer callback. Each record is held by a unique_ptr in
// pending_, so the address stays valid while the vector grows, until the operation ends or is
// cancelled.
struct SoundServer::Impl::Pending {
    Impl* owner = nullptr;
    std::string operation;
    std::string device;
    OperationPtr op;

    void answered(pa_context* context, int success) const {
        if (success == 0) {
            warnSound(operation, device, context);
        }
    }
    static void onContextAnswer(pa_context* context, int success, void* userdata) {
        static_cast<Pending*>(userdata)->answered(context, success);
    }
    static void onStreamAnswer(pa_stream* stream, int success, void* userdata) {
        static_cast<Pending*>(userdata)->answered(pa_stream_get_context(stream), success);
    }
};

// With cancel false, only finished records and records without an operation are dropped; with
// cancel true, running operations are cancelled and every record goes. Example: one running, one
// done and one with a null op leaves only the running one.
void SoundServer::Impl::sweepPending(bool cancel) {
    std::erase_if(pending_, [cancel](const std::unique_ptr<Pending>& p) {
        const bool running = p->op && pa_operation_get_state(p->op.get()) == PA_OPERATION_RUNNING;
        if (running && cancel) {
            pa_operation_cancel(p->op.get());
        }
        return !running || cancel;
    });
}

SoundServer::Impl::Pending* SoundServer::Impl::newPending(std::string_view operation,
                                                          std::string_view device) {
    // Sweeping here keeps pending_ from filling up with finished operations.
    sweepPending(false);
    pending_.push_back(std::make_unique<Pending>(
        Pending{this, std::string(operation), std::string(device), nullptr}));
    return pending_.back().get();
}

void SoundServer::Impl::started(Pending* pending, pa_operation* op) {
    // A null operation means the request was never sent and no answer will come, so the record is
    // removed at once.
    if (op == nullptr) {
        warnSound(pending->operation, pending->device, context_);
        std::erase_if(pending_, [pending](const auto& p) { return p.get() == pending; });
        return;
    }
    pending->op.reset(op);
}

void SoundServer::Impl::request(
    std::string_view operation, std::string_view device,
    const std::function<pa_operation*(pa_context_success_cb_t, void*)>& start) {
    Pending* pending = newPending(operation, device);
    started(pending, start(Pending::onContextAnswer, pending));
}

void SoundServer::Impl::requestOnStream(
    std::string_view operation, std::string_view device,
    const std::function<pa_operation*(pa_stream_success_cb_t, void*)>& start) {
    Pending* pending = newPending(operation, device);
    started(pending, start(Pending::onStreamAnswer, pending));
}

// NoAnswer covers a context that is still connecting and an attempt given up at its deadline; a
// failed context, or none at all, gives NoServer.
ServerReply SoundServer::Impl::whyNotReady() const {
    if (ready()) {
        return ServerReply::Answered;
    }
    const bool connecting =
        context_ != nullptr && PA_CONTEXT_IS_GOOD(pa_context_get_state(context_));
    return connecting || attemptTimedOut_ ? ServerReply::NoAnswer : ServerReply::NoServer;
}

// If the connection is still ready, the server was only slow; otherwise it went away during the
// wait.
void SoundServer::Impl::warnNoAnswer(std::string_view operation, std::string_view device,
                                     std::chrono::milliseconds waited) const {
    warnSound(operation, device,
              ready() ? "the sound server did not answer within " + std::to_string(waited.count()) +
                            " ms"
                      : std::string("the connection to the sound server ended meanwhile"));
}

SoundServer::SoundServer() : impl_(std::make_unique<Impl>()) {}

SoundServer::~SoundServer() = default;

bool SoundServer::connected() const {
    std::lock_guard guard(*impl_);
    return impl_->ready();
}

int SoundServer::recordingDeviceCount() {
    std::lock_guard guard(*impl_);
    // Any reply other than Answered, no server or no answer, counts as zero microphones.
    if (impl_->refreshAndWait() != ServerReply::Answered) {
        return 0;
    }
    return static_cast<int>(impl_->roster().inputs.size());
}

} // namespace hc
