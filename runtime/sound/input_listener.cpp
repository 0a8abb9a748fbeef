#include "runtime/sound/input_listener.h"

#include "runtime/files/wav.h"
#include "runtime/sound/sound_server_impl.h"

#include <algorithm>
#include <mutex>
#include <optional>

namespace hc {

namespace {

using Status = ListenOutcome::Status;

// Left unheard at the start of a stream: one 32 ms block at 16000 Hz mono 16-bit.
constexpr std::size_t kSettleBytes = 1024;

// Lock held, not on the mainloop thread: runs the request that `start` makes and waits for its
// answer; false when the connection ended the request without one.
template <typename Start> bool ask(SoundServer::Impl& server, bool& answered, Start start) {
    OperationPtr op{start()};
    if (!op) {
        return false;
    }
    pa_operation* pending = op.get();
    if (!server.waitFor([&answered, pending] {
            return answered || pa_operation_get_state(pending) != PA_OPERATION_RUNNING;
        }) ||
        !answered) {
        // The callback points at the caller's frame; it must never run after we leave.
        pa_operation_cancel(op.get());
        return false;
    }
    return true;
}

struct DefaultSource {
    SoundServer::Impl* server = nullptr;
    bool answered = false;
    std::string name;
};

struct SourceLookup {
    SoundServer::Impl* server = nullptr;
    bool answered = false;
    bool found = false;
    bool monitor = false;
    std::string description;
};

struct Listening {
    SoundServer::Impl* server = nullptr;
    const std::function<void(std::span<const std::uint8_t>)>* sink = nullptr;
    std::size_t wantedBytes = 0;
    std::size_t heardBytes = 0;
    std::size_t settleBytes = 0;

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
        const std::size_t room = wantedBytes - heardBytes;
        // Whole samples only: a fragment never splits one, but the end of the wait might.
        const std::size_t used = std::min(room, size) / 2 * 2;
        if (used == 0) {
            return;
        }
        (*sink)(std::span<const std::uint8_t>(bytes, used));
        heardBytes += used;
    }
};

} // namespace

ListenOutcome listenToInput(SoundServer& sound, std::string_view input,
                            std::chrono::milliseconds duration,
                            const std::function<void(std::span<const std::uint8_t>)>& sink,
                            std::chrono::milliseconds slack) {
    SoundServer::Impl& server = sound.impl();
    ListenOutcome outcome;
    if (server.inLoopThread()) {
        return outcome;
    }
    std::lock_guard guard(server);
    if (!server.ready()) {
        return outcome;
    }

    std::string name(input);
    if (name.empty()) {
        DefaultSource answer{&server};
        const bool asked = ask(server, answer.answered, [&] {
            return pa_context_get_server_info(
                server.context(),
                [](pa_context* /*c*/, const pa_server_info* info, void* userdata) {
                    auto* a = static_cast<DefaultSource*>(userdata);
                    if (info != nullptr && info->default_source_name != nullptr) {
                        a->name = info->default_source_name;
                    }
                    a->answered = true;
                    a->server->signal();
                },
                &answer);
        });
        if (!asked) {
            return outcome;
        }
        if (answer.name.empty()) {
            outcome.status = Status::NoMicrophone;
            return outcome;
        }
        name = answer.name;
    }

    SourceLookup lookup{&server};
    const bool looked = ask(server, lookup.answered, [&] {
        return pa_context_get_source_info_by_name(
            server.context(), name.c_str(),
            [](pa_context* /*c*/, const pa_source_info* info, int eol, void* userdata) {
                auto* l = static_cast<SourceLookup*>(userdata);
                if (eol != 0) {
                    l->answered = true;
                    l->server->signal();
                    return;
                }
                if (info != nullptr) {
                    l->found = true;
                    l->monitor = !isMicrophone(*info);
                    l->description = info->description != nullptr ? info->description : "";
                }
            },
            &lookup);
    });
    if (!looked) {
        return outcome;
    }
    outcome.input = name;
    outcome.description = lookup.description;
    const bool named = !input.empty();
    if (!lookup.found) {
        outcome.status = named ? Status::NoSuchInput : Status::NoMicrophone;
        return outcome;
    }
    if (lookup.monitor) {
        outcome.status = named ? Status::NotAMicrophone : Status::NoMicrophone;
        return outcome;
    }

    const WavFormat format = pcmFormat(1, kListenRateHz, 16);
    Listening listening{&server, &sink};
    listening.settleBytes = kSettleBytes;
    listening.wantedBytes = static_cast<std::size_t>(format.bytesPerSecond) *
                            static_cast<std::size_t>(duration.count()) / 1000 / 2 * 2;
    pa_stream* stream = server.newStream("microphone check", format);
    if (stream == nullptr) {
        return outcome;
    }
    pa_stream_set_state_callback(
        stream,
        [](pa_stream* /*s*/, void* userdata) {
            static_cast<Listening*>(userdata)->server->signal();
        },
        &listening);
    pa_stream_set_read_callback(
        stream,
        [](pa_stream* s, std::size_t /*bytes*/, void* userdata) {
            auto* l = static_cast<Listening*>(userdata);
            SoundServer::Impl::readAll(
                s, [l](const std::uint8_t* bytes, std::size_t size) { l->take(bytes, size); });
            if (l->heardBytes >= l->wantedBytes) {
                l->server->signal();
            }
        },
        &listening);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(-1);
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = 1024; // 32 ms
    // Never moved: a check of one microphone must not go on listening to another.
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(stream, name.c_str(), &attr, flags) < 0) {
        SoundServer::Impl::closeStream(stream);
        outcome.status = Status::Lost;
        return outcome;
    }
    server.waitFor(
        [&listening, stream] {
            return listening.heardBytes >= listening.wantedBytes ||
                   !PA_STREAM_IS_GOOD(pa_stream_get_state(stream));
        },
        duration + slack);
    const bool failed = !PA_STREAM_IS_GOOD(pa_stream_get_state(stream));
    SoundServer::Impl::closeStream(stream);
    outcome.samples = listening.heardBytes / 2;
    outcome.status =
        failed && listening.heardBytes < listening.wantedBytes ? Status::Lost : Status::Heard;
    return outcome;
}

} // namespace hc
