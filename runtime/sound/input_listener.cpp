#include "runtime/sound/input_listener.h"

#include "runtime/files/wav.h"
#include "runtime/sound/sound_log.h"
#include "runtime/sound/sound_server_impl.h"

#include <algorithm>
#include <mutex>

namespace hc {

namespace {

using Status = ListenOutcome::Status;

// Left unheard at the start of a stream: one 32 ms block at 16000 Hz mono 16-bit.
constexpr std::size_t kSettleBytes = 1024;
constexpr std::uint32_t kFragmentBytes = 1024; // 32 ms

// What has been heard so far; touched on the mainloop thread with the lock held.
struct Listening {
    SoundServer::Impl* server = nullptr;
    const std::function<void(std::span<const std::uint8_t>)>* sink = nullptr;
    std::size_t wantedBytes = 0;
    std::size_t heardBytes = 0;
    std::size_t settleBytes = kSettleBytes;

    bool full() const { return heardBytes >= wantedBytes; }

    void take(const std::uint8_t* bytes, std::size_t size) {
        // A hole holds samples the server never had; a new stream starts with one. Heard as
        // silence it would be a step into whatever the microphone does hear, which is a sound.
        if (bytes == nullptr) {
            return;
        }
        // The first samples of a new stream are not the microphone's alone: PipeWire's resampler
        // starts from silence and rings over them, a click of its own on any offset.
        const std::size_t settling = std::min(size, settleBytes);
        settleBytes -= settling;
        bytes += settling;
        size -= settling;
        // Whole samples only: a fragment never splits one, but the end of the wait might.
        const std::size_t used = std::min(wantedBytes - heardBytes, size) / 2 * 2;
        if (used == 0) {
            return;
        }
        (*sink)(std::span<const std::uint8_t>(bytes, used));
        heardBytes += used;
    }

    static void onReadable(pa_stream* stream, std::size_t /*bytes*/, void* userdata) {
        auto* self = static_cast<Listening*>(userdata);
        SoundServer::Impl::readAll(stream, [self](const std::uint8_t* bytes, std::size_t size) {
            self->take(bytes, size);
        });
        if (self->full()) {
            self->server->signal();
        }
    }
};

} // namespace

ListenOutcome listenToInput(SoundServer& sound, const std::string& microphone,
                            std::chrono::milliseconds duration,
                            const std::function<void(std::span<const std::uint8_t>)>& sink,
                            std::chrono::milliseconds slack) {
    SoundServer::Impl& server = sound.impl();
    ListenOutcome outcome;
    if (server.inLoopThread() || microphone.empty()) {
        return outcome;
    }
    const WavFormat format = pcmFormat(1, kListenRateHz, 16);
    Listening listening{&server, &sink};
    listening.wantedBytes = static_cast<std::size_t>(format.bytesPerSecond) *
                            static_cast<std::size_t>(duration.count()) / 1000 / 2 * 2;

    std::lock_guard guard(server);
    // Never moved: a check of one microphone must not go on listening to another.
    pa_stream* stream =
        server.openRecordStream("microphone check", format, microphone, kFragmentBytes, false,
                                Listening::onReadable, &listening);
    if (stream == nullptr) {
        return outcome;
    }
    server.waitFor(
        [&listening, stream] {
            return listening.full() || !PA_STREAM_IS_GOOD(pa_stream_get_state(stream));
        },
        duration + slack);
    const bool failed = !PA_STREAM_IS_GOOD(pa_stream_get_state(stream));
    if (failed && !listening.full()) {
        warnSound("listening to a microphone", microphone, pa_stream_get_context(stream));
    }
    SoundServer::Impl::closeStream(stream);
    outcome.samples = listening.heardBytes / 2;
    outcome.status = failed && !listening.full() ? Status::Lost : Status::Heard;
    return outcome;
}

} // namespace hc
