#pragma once
// The inside of SoundServer, shared by the sound layers in this folder only: the threaded
// mainloop, the context, and the stream helpers every layer needs. See sound_server.h for the
// thread rules.
#include "runtime/files/wav.h"
#include "runtime/sound/sound_server.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <pulse/pulseaudio.h>
#include <string>
#include <string_view>
#include <vector>

namespace hc {

struct OperationUnref {
    void operator()(pa_operation* op) const { pa_operation_unref(op); }
};
using OperationPtr = std::unique_ptr<pa_operation, OperationUnref>;

// What a microphone is: a recording source that is not the monitor of an output (what the
// speakers play). The one rule the roster follows, and through it everything else.
inline bool isMicrophone(const pa_source_info& source) {
    return source.monitor_of_sink == PA_INVALID_INDEX;
}

struct SoundServer::Impl {
    static constexpr std::chrono::milliseconds kAnswerTimeout{2000};
    // How soon a lost connection is tried again, and a record stream the server dropped while
    // the connection stayed up is opened again.
    static constexpr std::chrono::milliseconds kRetryPeriod{250};

    // Owners of long-lived streams that must come back on a new connection, or follow the
    // devices as they come and go. Both run on the mainloop thread with the lock held and must
    // not wait. onReconnected: a connection has become ready after an earlier one was lost.
    // onDevicesChanged: a device came or went, the server's defaults changed, or the program's
    // device choice did (see inUse()); several such changes often come in
    // a row.
    class ConnectionWatcher {
    public:
        virtual void onReconnected() = 0;
        virtual void onDevicesChanged() {}

    protected:
        ConnectionWatcher() = default;
        ~ConnectionWatcher() = default;
        ConnectionWatcher(const ConnectionWatcher&) = default;
        ConnectionWatcher& operator=(const ConnectionWatcher&) = default;
    };

    Impl();
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    void lock() { pa_threaded_mainloop_lock(loop_); }
    void unlock() { pa_threaded_mainloop_unlock(loop_); }
    bool inLoopThread() const { return pa_threaded_mainloop_in_thread(loop_) != 0; }
    // Wakes every thread asleep in waitFor(); called from callbacks whose outcome someone awaits.
    void signal() { pa_threaded_mainloop_signal(loop_, 0); }

    // Lock held, not on the mainloop thread: sleeps until done() holds or the timeout passes;
    // returns done(). done() is evaluated with the lock held.
    bool waitFor(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = kAnswerTimeout);
    // Lock held, not on the mainloop thread: sleeps until done() holds, without bound. Only for
    // work the mainloop thread is certain to do by itself.
    void waitUntil(const std::function<bool()>& done);

    // Lock held. The context is replaced (on the mainloop thread) whenever the connection is
    // made anew, so it is never kept beyond one locked section.
    bool ready() const;
    pa_context* context() const { return context_; }
    pa_mainloop_api* api() const { return pa_threaded_mainloop_get_api(loop_); }

    // Lock held. A stream for samples of `format` (8-bit unsigned or 16-bit little-endian PCM),
    // carrying the program's media role; null when the format cannot be expressed or there is no
    // connection.
    pa_stream* newStream(const char* name, const WavFormat& format);
    // Lock held. Connects a new record stream to the source named `source` in fragments of about
    // `fragmentBytes`; does not wait. The stream is never moved: when its source goes away the
    // server kills it instead of handing it the new default, which without another microphone is
    // the monitor of an output. False when the request cannot be made.
    static bool connectRecord(pa_stream* stream, const std::string& source,
                              std::uint32_t fragmentBytes, bool corked);
    // Lock held. Connects a new playback stream to the sink named `sink`, or to the default sink
    // when it is empty; does not wait. False when the request cannot be made.
    static bool connectPlayback(pa_stream* stream, const std::string& sink);
    // Lock held, not on the mainloop thread. A record stream through connectRecord, waited for
    // until it is ready. Returns null, with nothing left behind, when that fails.
    pa_stream* openRecordStream(const char* name, const WavFormat& format,
                                const std::string& source, std::uint32_t fragmentBytes, bool corked,
                                pa_stream_request_cb_t onReadable, void* userdata);
    // Lock held. Warns when the server's answer to the request `operation` did not come within
    // the time given, told apart from no server.
    void warnNoAnswer(std::string_view operation, std::string_view device,
                      std::chrono::milliseconds waited) const;

    // Lock held. Asks the server to move a connected playback stream to the sink named `device`,
    // unless it is there already; does not wait. An empty name, or a stream not ready, changes
    // nothing. (Record streams are never moved: see connectRecord.)
    void movePlayback(pa_stream* stream, const std::string& device);
    // Lock held. Clears every callback first, so that nothing calls into an owner that is going
    // away, then disconnects and releases the stream; `stream` becomes null.
    static void closeStream(pa_stream*& stream);
    // Lock held. Hands every readable fragment to sink(bytes, size), bytes null for a hole in the
    // stream (samples the server never had); returns false on a stream error.
    static bool readAll(pa_stream* stream,
                        const std::function<void(const std::uint8_t*, std::size_t)>& sink);

    // Device choice and roster (sound_devices.cpp); lock held throughout.
    // The devices in use, from the roster as the connection knows it now (devicesInUse() in
    // sound_devices.h applied to the roster and the choice): what every stream connects to.
    DevicesInUse inUse() const;
    // Lock held, not on the mainloop thread. Asks the server for its devices anew and waits
    // (bounded) for the answer, so that a change the server made just before is in it; the
    // roster and inUse() then hold what the server says. Answered when they do, NoServer
    // without a connection, NoAnswer when the server is there but too slow.
    ServerReply refreshAndWait();
    const SoundDevices& roster() const { return roster_; }
    bool rosterKnown() const { return rosterKnown_; }
    void chooseOutput(const std::string& name);
    void chooseInput(const std::string& name);
    const std::string& chosenOutput() const { return chosenOutput_; }
    const std::string& chosenInput() const { return chosenInput_; }
    void setDevicesListener(std::function<void(const DevicesInUse&)> listener) {
        devicesListener_ = std::move(listener);
    }
    // Lock held, not on the mainloop thread: why there is no connection now. NoAnswer while an
    // attempt is under way or the last one ran out of time; NoServer when nothing answered.
    ServerReply whyNotReady() const;

    // Lock held. For a request whose completion nobody waits for: the request made by `start`
    // (given the callback and its data) is carried out by the server all the same, and a refusal
    // is warned of, naming `operation` and `device`. A request that cannot be made at all is
    // warned of at once.
    void request(std::string_view operation, std::string_view device,
                 const std::function<pa_operation*(pa_context_success_cb_t, void*)>& start);
    void requestOnStream(std::string_view operation, std::string_view device,
                         const std::function<pa_operation*(pa_stream_success_cb_t, void*)>& start);

    // The devices' own state (device_state.cpp); lock held throughout. Asked of the server on
    // every connection and after every event about a sink, source, card or source output, so
    // that nothing is polled; a change of it is announced like a change of the devices.
    void refreshState();
    void dropState();
    bool stateKnown() const;
    void setStateListener(std::function<void(const SoundState&)> listener) {
        stateListener_ = std::move(listener);
    }
    // The state of the devices in use (inUse(), the one answer to which they are), as last
    // answered; serverReachable false without a connection.
    SoundState stateOf(const DevicesInUse& inUse) const;

    // Lock held. A watcher is told about every new connection until it is removed.
    void watch(ConnectionWatcher* watcher);
    void unwatch(ConnectionWatcher* watcher);

    // Lock held. Starts `event` (made with newTimer) to fire once `delay` from now.
    void armTimer(pa_time_event* event, std::chrono::milliseconds delay);
    // Lock held. A disarmed timer event on the mainloop; free it with api()->time_free.
    pa_time_event* newTimer(pa_time_event_cb_t callback, void* userdata);

private:
    // Lock held. Drops the current context, if any, and starts connecting a new one.
    void connect();
    // Lock held. An attempt to connect failed with `error` (a PA_ERR_* code).
    void connectFailed(int error, std::string_view operation);
    static void onContextState(pa_context* context, void* userdata);
    static void onContextEvent(pa_context* context, pa_subscription_event_type_t type,
                               std::uint32_t index, void* userdata);
    static void onRetryTimer(pa_mainloop_api* api, pa_time_event* event, const timeval* when,
                             void* userdata);

    // Lock held. Asks the server for its sinks, sources and defaults; a change reported while an
    // answer is awaited asks again once it is there. The roster is replaced as a whole.
    void refreshRoster();
    void dropRoster();
    // Tells the watchers and the listener, from the mainloop thread, soon.
    void announceDevices();
    void rosterAnswered();
    static void onAnnounce(pa_mainloop_api* api, pa_defer_event* event, void* userdata);

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    // Under the lock.
    pa_time_event* retry_ = nullptr;
    std::vector<ConnectionWatcher*> watchers_;
    bool closing_ = false;
    std::string chosenOutput_;
    std::string chosenInput_;
    std::function<void(const DevicesInUse&)> devicesListener_;
    SoundDevices roster_;
    SoundDevices incoming_;
    std::string incomingDefaultSource_;
    std::vector<OperationPtr> rosterRequests_;
    int rosterPending_ = 0; // answers still awaited
    bool rosterKnown_ = false;
    bool rosterStale_ = false;
    std::uint64_t rosterAnswers_ = 0; // how many answers the roster has taken
    // Requests whose completion nobody waits for (request(), requestOnStream()); finished ones
    // are swept when the next one is made.
    struct Pending;
    std::vector<std::unique_ptr<Pending>> pending_;
    void sweepPending(bool cancel);
    Pending* newPending(std::string_view operation, std::string_view device);
    void started(Pending* pending, pa_operation* op);
    // What the last attempt to connect came to, for whyNotReady() and for warning once per
    // change rather than at every retry.
    bool attemptTimedOut_ = false;
    int lastConnectError_ = 0;
    bool wasReady_ = false;
    pa_defer_event* announce_ = nullptr;
    struct StateFollow;
    std::unique_ptr<StateFollow> state_;
    std::function<void(const SoundState&)> stateListener_;
};

} // namespace hc
