#include "runtime/sound/wave_in.h"

#include "runtime/files/wav.h"
#include "runtime/sound/sound_log.h"
#include "runtime/sound/sound_server_impl.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace hc {

class WaveInDevice final : private SoundServer::Impl::ConnectionWatcher {
public:
    WaveInDevice(SoundServer::Impl& server, const WavFormat& format, WaveInProc proc,
                 std::uintptr_t instance)
        : server_(server), format_(format), proc_(proc), instance_(instance),
          // About 32 ms per fragment: 1024 bytes at 16000 Hz mono 16-bit.
          fragmentBytes_(std::max<std::uint32_t>(format.blockAlign, format.bytesPerSecond / 1000 *
                                                                        32 / format.blockAlign *
                                                                        format.blockAlign)) {}
    ~WaveInDevice() = default;
    WaveInDevice(const WaveInDevice&) = delete;
    WaveInDevice& operator=(const WaveInDevice&) = delete;

    // Lock held, GUI thread. Opens a stream on the microphone in use; the first outcome is waited
    // for (bounded), so that capture starts at once when there is one. Without a microphone, or
    // without a server, the device waits for one.
    void open() {
        pump_ = server_.api()->defer_new(server_.api(), onPump, this);
        server_.api()->defer_enable(pump_, 0);
        recheck_ = server_.newTimer(onRecheck, this);
        server_.watch(this);
        resolve();
        server_.waitFor([this] { return presence_ != Presence::Unknown; });
    }

    // Lock held, GUI thread; the device is no longer reachable through the registry.
    void release() {
        server_.unwatch(this);
        SoundServer::Impl::closeStream(stream_);
        if (pump_ != nullptr) {
            server_.api()->defer_free(pump_);
            pump_ = nullptr;
        }
        if (recheck_ != nullptr) {
            server_.api()->time_free(recheck_);
            recheck_ = nullptr;
        }
    }

    // Lock held.
    MMRESULT add(WAVEHDR* header) {
        if ((header->dwFlags & WHDR_PREPARED) == 0) {
            return WAVERR_UNPREPARED;
        }
        if ((header->dwFlags & WHDR_INQUEUE) != 0) {
            return WAVERR_STILLPLAYING;
        }
        if (stopped_) {
            return MMSYSERR_ERROR;
        }
        header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
        header->dwBytesRecorded = 0;
        queue_.push_back(header);
        // Blocks held back meanwhile go out from the mainloop thread, where notifications run;
        // inside the routine the running delivery loop picks the header up by itself.
        if (!server_.inLoopThread() && pendingBytes() > 0) {
            server_.api()->defer_enable(pump_, 1);
        }
        return MMSYSERR_NOERROR;
    }

    // Lock held.
    MMRESULT start() {
        if (stopped_) {
            return MMSYSERR_ERROR;
        }
        // Streams opened from now on (another microphone, a new connection) start uncorked.
        started_ = true;
        if (stream_ != nullptr && pa_stream_get_state(stream_) == PA_STREAM_READY) {
            pa_stream* stream = stream_;
            server_.requestOnStream("starting the live capture", source_,
                                    [stream](pa_stream_success_cb_t done, void* data) {
                                        return pa_stream_cork(stream, 0, done, data);
                                    });
        }
        if (!notices_.empty()) {
            server_.api()->defer_enable(pump_, 1);
        }
        return MMSYSERR_NOERROR;
    }

    // Lock held, GUI thread. Stops for good and hands every queued header back through the
    // notification routine on the mainloop thread; returns once that is done.
    void reset() {
        if (!stopped_) {
            stopped_ = true;
            notices_.clear();
            SoundServer::Impl::closeStream(stream_);
            if (recheck_ != nullptr) {
                server_.api()->time_restart(recheck_, nullptr);
            }
        }
        if (!queue_.empty()) {
            server_.api()->defer_enable(pump_, 1);
            server_.waitUntil([this] { return queue_.empty(); });
        }
        server_.api()->defer_enable(pump_, 0);
    }

    // Lock held.
    MMRESULT unprepare(WAVEHDR* header) {
        if ((header->dwFlags & WHDR_INQUEUE) != 0) {
            return WAVERR_STILLPLAYING;
        }
        header->dwFlags &= ~WHDR_PREPARED;
        return MMSYSERR_NOERROR;
    }

    SoundServer::Impl& server() { return server_; }

private:
    static constexpr const char* kStreamName = "live capture";
    // How long "no microphone" must last before the routine hears of it. When the microphone in
    // use goes away, a server may name its new default a moment after the old one is gone
    // (WirePlumber decides on its own); a microphone found within this time takes over without
    // the displays falling to rest in between.
    static constexpr std::chrono::milliseconds kSettlePeriod{250};

    // What the routine was last told: nothing yet, capturing from a microphone, or none.
    enum class Presence { Unknown, Present, Absent };

    // Mainloop thread, lock held: a new connection is ready. The old stream died with the old
    // connection; the microphone in use on the new one takes over once its devices are known
    // (onDevicesChanged). The header queue and the samples held back stay as they are, so the
    // routine goes on receiving blocks as before; what the microphone heard while no server was
    // there is simply absent.
    void onReconnected() override {
        if (!stopped_) {
            SoundServer::Impl::closeStream(stream_);
            resolve();
        }
    }

    void onDevicesChanged() override { resolve(); }

    // Lock held. Captures from the microphone in use, as the connection's roster says (it is
    // asked again whenever a device comes or goes, or a default changes, and the watchers hear of
    // it once the answer is in). While a new connection has not yet answered, the device waits
    // for it; the recheck covers an answer that never comes.
    void resolve() {
        if (stopped_) {
            return;
        }
        if (server_.ready() && !server_.rosterKnown()) {
            server_.armTimer(recheck_, SoundServer::Impl::kRetryPeriod);
            return;
        }
        adopt(server_.inUse().input.name);
    }

    // Lock held, never inside a callback of stream_ (it may be closed here). Captures from
    // `microphone`, or from nothing when it is empty.
    void adopt(const std::string& microphone) {
        if (!microphone.empty()) {
            absentSince_.reset();
            const bool onIt = stream_ != nullptr && trusted_ && source_ == microphone &&
                              PA_STREAM_IS_GOOD(pa_stream_get_state(stream_));
            if (!onIt) {
                openOn(microphone);
            }
            return;
        }
        // Whatever the default is now (a monitor, nothing), nothing is captured from it.
        if (stream_ != nullptr) {
            noteSound("the live capture lost its microphone", source_);
        }
        SoundServer::Impl::closeStream(stream_);
        source_.clear();
        if (presence_ == Presence::Present) {
            const auto now = std::chrono::steady_clock::now();
            if (!absentSince_) {
                absentSince_ = now;
                server_.armTimer(recheck_, kSettlePeriod);
                return;
            }
            if (now - *absentSince_ < kSettlePeriod) {
                return; // the timer armed with absentSince_ looks again
            }
        }
        absentSince_.reset();
        announce(Presence::Absent);
    }

    // Lock held. Does not wait: the stream's state callback reports the outcome.
    void openOn(const std::string& microphone) {
        SoundServer::Impl::closeStream(stream_);
        source_ = microphone;
        trusted_ = true;
        stream_ = server_.newStream(kStreamName, format_);
        if (stream_ == nullptr) {
            warnSound("making the live capture's stream", microphone, server_.context());
            server_.armTimer(recheck_, SoundServer::Impl::kRetryPeriod);
            return;
        }
        pa_stream_set_state_callback(stream_, onStreamState, this);
        pa_stream_set_read_callback(stream_, onReadable, this);
        pa_stream_set_moved_callback(stream_, onMoved, this);
        if (!SoundServer::Impl::connectRecord(stream_, microphone, fragmentBytes_, !started_)) {
            SoundServer::Impl::closeStream(stream_);
            server_.armTimer(recheck_, SoundServer::Impl::kRetryPeriod);
        }
    }

    // Lock held. Queues a notice of what the device captures from, when that changed; the
    // notices go out from the pump once the device has been started.
    void announce(Presence presence) {
        if (presence == presence_) {
            return;
        }
        presence_ = presence;
        notices_.push_back(presence == Presence::Present ? WIM_DEVICE : WIM_NODEVICE);
        if (started_) {
            server_.api()->defer_enable(pump_, 1);
        }
    }

    static void onStreamState(pa_stream* stream, void* userdata) {
        auto* self = static_cast<WaveInDevice*>(userdata);
        self->server_.signal();
        if (self->stopped_) {
            return;
        }
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_READY) {
            self->announce(Presence::Present);
        } else if (!PA_STREAM_IS_GOOD(state)) {
            noteSound("the server ended the live capture", self->source_);
            // The server killed the stream (its microphone went away: it is never moved), or the
            // connection failed. Look again shortly; the subscription usually says sooner what
            // changed. The stream itself is released later, never inside its own callback.
            self->server_.armTimer(self->recheck_, SoundServer::Impl::kRetryPeriod);
        }
    }

    // A stream connected not to move can still be moved by a session manager's own policy;
    // from then on its samples may come from anything, the speakers' monitor included, so they
    // are dropped and the default microphone is looked up again at once.
    static void onMoved(pa_stream* stream, void* userdata) {
        auto* self = static_cast<WaveInDevice*>(userdata);
        const char* to = pa_stream_get_device_name(stream);
        noteSound("the live capture was moved by the server to another source",
                  to != nullptr ? to : "");
        self->trusted_ = false;
        self->server_.armTimer(self->recheck_, std::chrono::milliseconds(0));
    }

    static void onRecheck(pa_mainloop_api* /*api*/, pa_time_event* /*event*/,
                          const timeval* /*when*/, void* userdata) {
        static_cast<WaveInDevice*>(userdata)->resolve();
    }

    std::size_t pendingBytes() const { return fifo_.size() - fifoHead_; }

    void hold(const std::uint8_t* bytes, std::size_t size) {
        if (bytes != nullptr) {
            fifo_.insert(fifo_.end(), bytes, bytes + size);
        } else {
            fifo_.insert(fifo_.end(), size, format_.bitsPerSample == 8 ? 0x80 : 0);
        }
        const std::size_t limit = std::size_t{format_.bytesPerSecond} * kMaxPendingSeconds;
        if (pendingBytes() > limit) {
            const std::size_t excess = pendingBytes() - limit;
            fifoHead_ += excess - excess % format_.blockAlign;
        }
    }

    void consume(std::size_t size) {
        fifoHead_ += size;
        // Compact once the consumed part dominates; keeps the copy cost linear overall.
        if (fifoHead_ > 4096 && fifoHead_ * 2 > fifo_.size()) {
            fifo_.erase(fifo_.begin(), fifo_.begin() + static_cast<std::ptrdiff_t>(fifoHead_));
            fifoHead_ = 0;
        }
    }

    // Mainloop thread. Fills the first queued header and notifies it once full; after a stop,
    // every queued header goes back with what it holds. The routine may queue a header again
    // from inside the notification; the next pass fills it.
    void deliver() {
        if (delivering_) {
            return;
        }
        delivering_ = true;
        while (!notices_.empty() && started_ && !stopped_) {
            const std::uint32_t notice = notices_.front();
            notices_.pop_front();
            proc_(this, notice, instance_, 0, 0);
        }
        while (!queue_.empty()) {
            WAVEHDR* header = queue_.front();
            const std::size_t room = header->dwBufferLength - header->dwBytesRecorded;
            const std::size_t take = std::min(room, pendingBytes());
            if (take > 0) {
                std::memcpy(header->lpData + header->dwBytesRecorded, fifo_.data() + fifoHead_,
                            take);
                header->dwBytesRecorded += static_cast<std::uint32_t>(take);
                consume(take);
            }
            if (header->dwBytesRecorded < header->dwBufferLength && !stopped_) {
                break;
            }
            queue_.pop_front();
            header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
            proc_(this, WIM_DATA, instance_, reinterpret_cast<std::uintptr_t>(header), 0);
            if (!stopped_) {
                // One block per pass while capturing: the loop goes back to its poll, where other
                // threads can take the lock, before the next held-back block goes out. A routine
                // slower than real time would otherwise keep the lock for as long as its backlog
                // grows, and a reset would wait for all of it.
                if (!queue_.empty() && pendingBytes() > 0) {
                    server_.api()->defer_enable(pump_, 1);
                }
                break;
            }
        }
        delivering_ = false;
        if (stopped_) {
            server_.signal();
        }
    }

    static void onReadable(pa_stream* stream, std::size_t /*bytes*/, void* userdata) {
        auto* self = static_cast<WaveInDevice*>(userdata);
        SoundServer::Impl::readAll(stream, [self](const std::uint8_t* bytes, std::size_t size) {
            if (self->trusted_) {
                self->hold(bytes, size);
            }
        });
        // Delivery waits for the pump rather than running here: the connection may call this
        // again and again within one pass for as long as the server keeps writing, and only
        // between passes can other threads take the lock.
        if (!self->queue_.empty()) {
            self->server_.api()->defer_enable(self->pump_, 1);
        }
    }

    static void onPump(pa_mainloop_api* api, pa_defer_event* event, void* userdata) {
        api->defer_enable(event, 0);
        static_cast<WaveInDevice*>(userdata)->deliver();
    }

    SoundServer::Impl& server_;
    const WavFormat format_;
    const WaveInProc proc_;
    const std::uintptr_t instance_;
    const std::uint32_t fragmentBytes_;
    // Everything below is touched with the mainloop lock held.
    pa_stream* stream_ = nullptr;
    std::string source_;  // the microphone stream_ was opened on
    bool trusted_ = true; // stream_ has not been moved away from source_
    Presence presence_ = Presence::Unknown;
    // Since when no microphone has been found after one was in use; nothing while one is.
    std::optional<std::chrono::steady_clock::time_point> absentSince_;
    std::deque<std::uint32_t> notices_;
    pa_defer_event* pump_ = nullptr;
    pa_time_event* recheck_ = nullptr;
    std::deque<WAVEHDR*> queue_;
    std::vector<std::uint8_t> fifo_;
    std::size_t fifoHead_ = 0;
    bool stopped_ = false;
    bool started_ = false;
    bool delivering_ = false;
};

namespace {

// Handles are checked against this set before they are used, so that a stale or forged handle is
// never dereferenced. The mutex is never held while taking the mainloop lock.
std::mutex registryMutex;
std::set<WaveInDevice*>& registry() {
    static std::set<WaveInDevice*> devices;
    return devices;
}

bool isLive(HWAVEIN device) {
    std::lock_guard guard(registryMutex);
    return device != nullptr && registry().contains(device);
}

// Takes the mainloop lock unless the caller is the notification routine, which already runs
// with it held on the mainloop thread.
class LoopLock {
public:
    explicit LoopLock(SoundServer::Impl& server) : server_(server), taken_(!server.inLoopThread()) {
        if (taken_) {
            server_.lock();
        }
    }
    ~LoopLock() {
        if (taken_) {
            server_.unlock();
        }
    }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    SoundServer::Impl& server_;
    bool taken_;
};

bool headerUsable(const WAVEHDR* header, std::uint32_t headerSize) {
    return header != nullptr && headerSize >= sizeof(WAVEHDR) && header->lpData != nullptr &&
           header->dwBufferLength > 0;
}

} // namespace

std::uint32_t waveInGetNumDevs(SoundServer& server) {
    const int count = server.recordingDeviceCount();
    return count > 0 ? static_cast<std::uint32_t>(count) : 0;
}

namespace {
namespace unchecked {

MMRESULT waveInOpen(SoundServer& server, HWAVEIN* device, std::uint32_t deviceId,
                    const WAVEFORMATEX* format, WaveInProc callback, std::uintptr_t instance,
                    std::uint32_t flags) {
    if (device == nullptr || format == nullptr || callback == nullptr ||
        (flags & 0x70000U) != CALLBACK_FUNCTION) {
        return MMSYSERR_INVALPARAM;
    }
    if (deviceId != WAVE_MAPPER) {
        return MMSYSERR_BADDEVICEID;
    }
    const WavFormat wanted{format->wFormatTag,      format->nChannels,   format->nSamplesPerSec,
                           format->nAvgBytesPerSec, format->nBlockAlign, format->wBitsPerSample};
    if (wanted.formatTag != WAVE_FORMAT_PCM || wanted.channels < 1 ||
        (wanted.bitsPerSample != 8 && wanted.bitsPerSample != 16) ||
        wanted != pcmFormat(wanted.channels, wanted.sampleRateHz, wanted.bitsPerSample)) {
        return WAVERR_BADFORMAT;
    }
    SoundServer::Impl& impl = server.impl();
    if (impl.inLoopThread()) {
        return MMSYSERR_ERROR;
    }
    auto opened = std::make_unique<WaveInDevice>(impl, wanted, callback, instance);
    {
        std::lock_guard guard(impl);
        opened->open();
    }
    std::lock_guard guard(registryMutex);
    *device = opened.get();
    registry().insert(opened.release());
    return MMSYSERR_NOERROR;
}

MMRESULT waveInPrepareHeader(HWAVEIN device, WAVEHDR* header, std::uint32_t headerSize) {
    if (!isLive(device)) {
        return MMSYSERR_INVALHANDLE;
    }
    if (!headerUsable(header, headerSize)) {
        return MMSYSERR_INVALPARAM;
    }
    LoopLock lock(device->server());
    if ((header->dwFlags & WHDR_INQUEUE) != 0) {
        return WAVERR_STILLPLAYING;
    }
    header->dwFlags = WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT waveInAddBuffer(HWAVEIN device, WAVEHDR* header, std::uint32_t headerSize) {
    if (!isLive(device)) {
        return MMSYSERR_INVALHANDLE;
    }
    if (!headerUsable(header, headerSize)) {
        return MMSYSERR_INVALPARAM;
    }
    LoopLock lock(device->server());
    return device->add(header);
}

MMRESULT waveInStart(HWAVEIN device) {
    if (!isLive(device)) {
        return MMSYSERR_INVALHANDLE;
    }
    LoopLock lock(device->server());
    return device->start();
}

MMRESULT waveInReset(HWAVEIN device) {
    if (!isLive(device)) {
        return MMSYSERR_INVALHANDLE;
    }
    SoundServer::Impl& server = device->server();
    if (server.inLoopThread()) {
        return MMSYSERR_ERROR;
    }
    std::lock_guard guard(server);
    device->reset();
    return MMSYSERR_NOERROR;
}

MMRESULT waveInUnprepareHeader(HWAVEIN device, WAVEHDR* header, std::uint32_t headerSize) {
    if (!isLive(device)) {
        return MMSYSERR_INVALHANDLE;
    }
    if (header == nullptr || headerSize < sizeof(WAVEHDR)) {
        return MMSYSERR_INVALPARAM;
    }
    LoopLock lock(device->server());
    return device->unprepare(header);
}

MMRESULT waveInClose(HWAVEIN device) {
    if (!isLive(device) || device->server().inLoopThread()) {
        return isLive(device) ? MMSYSERR_ERROR : MMSYSERR_INVALHANDLE;
    }
    {
        std::lock_guard guard(registryMutex);
        if (registry().erase(device) == 0) {
            return MMSYSERR_INVALHANDLE;
        }
    }
    std::unique_ptr<WaveInDevice> owned(device);
    SoundServer::Impl& server = owned->server();
    std::lock_guard guard(server);
    owned->reset();
    owned->release();
    return MMSYSERR_NOERROR;
}

} // namespace unchecked

// The callers may ignore what a call returns; a failure is warned of here all the same.
MMRESULT checked(const char* call, MMRESULT result) {
    if (result != MMSYSERR_NOERROR) {
        warnSound(call, {}, "error " + std::to_string(result));
    }
    return result;
}

} // namespace

MMRESULT waveInOpen(SoundServer& server, HWAVEIN* device, std::uint32_t deviceId,
                    const WAVEFORMATEX* format, WaveInProc callback, std::uintptr_t instance,
                    std::uint32_t flags) {
    return checked("waveInOpen", unchecked::waveInOpen(server, device, deviceId, format, callback,
                                                       instance, flags));
}

MMRESULT waveInPrepareHeader(HWAVEIN device, WAVEHDR* header, std::uint32_t headerSize) {
    return checked("waveInPrepareHeader",
                   unchecked::waveInPrepareHeader(device, header, headerSize));
}

MMRESULT waveInAddBuffer(HWAVEIN device, WAVEHDR* header, std::uint32_t headerSize) {
    return checked("waveInAddBuffer", unchecked::waveInAddBuffer(device, header, headerSize));
}

MMRESULT waveInStart(HWAVEIN device) {
    return checked("waveInStart", unchecked::waveInStart(device));
}

MMRESULT waveInReset(HWAVEIN device) {
    return checked("waveInReset", unchecked::waveInReset(device));
}

MMRESULT waveInUnprepareHeader(HWAVEIN device, WAVEHDR* header, std::uint32_t headerSize) {
    return checked("waveInUnprepareHeader",
                   unchecked::waveInUnprepareHeader(device, header, headerSize));
}

MMRESULT waveInClose(HWAVEIN device) {
    return checked("waveInClose", unchecked::waveInClose(device));
}

} // namespace hc
