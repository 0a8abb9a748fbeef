#include "runtime/sound/media_runtime.h"

#include "runtime/files/wav.h"
#include "runtime/sound/sound_log.h"
#include "runtime/sound/sound_server_impl.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <list>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace hc {
namespace {

// Larger than any WAV file can be (its sizes are 32-bit), so only nonsense is refused.
constexpr off_t kMaxSoundFileBytes = off_t{1} << 32;

// Regular files only: a directory cannot be read, and a FIFO or device could block forever.
std::optional<std::vector<std::uint8_t>> readSoundFile(const std::string& fileName) {
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    std::optional<std::vector<std::uint8_t>> result;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        info.st_size <= kMaxSoundFileBytes) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        // A file that shrank while being read is taken as far as it went.
        bytes.resize(got);
        if (!bytes.empty()) {
            result = std::move(bytes);
        }
    }
    ::close(fd);
    return result;
}

} // namespace
struct MediaRuntime::Impl final : private SoundServer::Impl::ConnectionWatcher {
    // One sound from playAudio: its own stream, its own copy of the samples. Lives in
    // MediaRuntime::Impl::sounds and is touched only with the mainloop lock held.
    struct Sound {
        Impl* owner = nullptr;
        pa_stream* stream = nullptr;
        std::vector<std::uint8_t> samples;
        std::string device; // the output it was sent to, for the warnings: "" for the default
        std::size_t written = 0;
        OperationPtr drain;
        bool started = false;
        bool finished = false;

        ~Sound() {
            if (drain && pa_operation_get_state(drain.get()) == PA_OPERATION_RUNNING) {
                pa_operation_cancel(drain.get());
            }
            SoundServer::Impl::closeStream(stream);
        }
    };

    explicit Impl(SoundServer::Impl& s) : server(s) {
        std::lock_guard guard(server);
        reaper = server.api()->defer_new(server.api(), reap, this);
        server.api()->defer_enable(reaper, 0);
        server.watch(this);
    }

    ~Impl() {
        std::lock_guard guard(server);
        server.unwatch(this);
        sounds.clear();
        server.api()->defer_free(reaper);
    }

    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    bool play(const WavView& wav);

    // Sounds die with their connection and are not played again on the next.
    void onReconnected() override {}

    // Sounds under way go over to the output now in use, so a choice is heard at once.
    void onDevicesChanged() override {
        const std::string target = server.inUse().output.name;
        for (const std::unique_ptr<Sound>& sound : sounds) {
            if (!sound->finished) {
                server.movePlayback(sound->stream, target);
            }
        }
    }

    void stop() {
        std::lock_guard guard(server);
        sounds.clear();
    }

    // Streams are freed from a deferred event rather than inside their own callbacks, where the
    // library is still using them.
    void finish(Sound& sound) {
        sound.finished = true;
        server.api()->defer_enable(reaper, 1);
    }

    static void reap(pa_mainloop_api* api, pa_defer_event* event, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        self->sounds.remove_if([](const std::unique_ptr<Sound>& s) { return s->finished; });
        api->defer_enable(event, 0);
    }

    static void onState(pa_stream* stream, void* userdata) {
        auto* sound = static_cast<Sound*>(userdata);
        if (pa_stream_get_state(stream) == PA_STREAM_FAILED) {
            warnSound("playing a sound", sound->device, pa_stream_get_context(stream));
        }
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
            sound->owner->finish(*sound);
        }
    }

    static void onStarted(pa_stream* /*stream*/, void* userdata) {
        static_cast<Sound*>(userdata)->started = true;
    }

    static void onDrained(pa_stream* stream, int success, void* userdata) {
        auto* sound = static_cast<Sound*>(userdata);
        if (success == 0) {
            warnSound("playing a sound to its end", sound->device, pa_stream_get_context(stream));
        }
        sound->owner->finish(*sound);
    }

    static void onWritable(pa_stream* stream, std::size_t bytes, void* userdata) {
        auto* sound = static_cast<Sound*>(userdata);
        const std::size_t count = std::min(bytes, sound->samples.size() - sound->written);
        if (count > 0) {
            if (pa_stream_write(stream, sound->samples.data() + sound->written, count, nullptr, 0,
                                PA_SEEK_RELATIVE) < 0) {
                warnSound("writing a sound", sound->device, pa_stream_get_context(stream));
                sound->owner->finish(*sound);
                return;
            }
            sound->written += count;
        }
        if (sound->written == sound->samples.size() && !sound->drain) {
            // Everything is queued: a clip shorter than the server's prebuffer would otherwise
            // wait for more data that never comes. Draining tells us when it has been heard.
            sound->owner->server.requestOnStream("starting a sound", sound->device,
                                                 [stream](pa_stream_success_cb_t done, void* data) {
                                                     return pa_stream_trigger(stream, done, data);
                                                 });
            sound->drain.reset(pa_stream_drain(stream, onDrained, sound));
            pa_stream_set_write_callback(stream, nullptr, nullptr);
        }
    }

    SoundServer::Impl& server;
    std::list<std::unique_ptr<Sound>> sounds;
    pa_defer_event* reaper = nullptr;
};

bool MediaRuntime::Impl::play(const WavView& wav) {
    std::lock_guard guard(server);
    auto sound = std::make_unique<Sound>();
    sound->owner = this;
    sound->stream = server.newStream("sound", wav.format);
    if (sound->stream == nullptr) {
        warnSound("making a playback stream", server.inUse().output.name,
                  server.ready() ? "the sound's format cannot be played"
                                 : "no connection to the sound server");
        return false;
    }
    sound->samples.assign(wav.data.begin(), wav.data.end());
    pa_stream_set_state_callback(sound->stream, onState, sound.get());
    pa_stream_set_write_callback(sound->stream, onWritable, sound.get());
    pa_stream_set_started_callback(sound->stream, onStarted, sound.get());
    // Always by name, the default too: a session manager or the server's stream restore would
    // otherwise send the program's sounds wherever an earlier move of ours took them.
    sound->device = server.inUse().output.name;
    if (!SoundServer::Impl::connectPlayback(sound->stream, sound->device)) {
        return false;
    }
    sounds.push_back(std::move(sound));
    return true;
}

MediaRuntime::MediaRuntime(SoundServer& server) : impl_(std::make_unique<Impl>(server.impl())) {}

MediaRuntime::~MediaRuntime() = default;

bool MediaRuntime::playAudio(std::span<const std::uint8_t> wav) {
    const auto parsed = parseWav(wav);
    if (!parsed) {
        warnSound("playing a sound", {}, "not a WAV file in a format that can be played");
        return false;
    }
    return impl_->play(*parsed);
}

bool MediaRuntime::playAudioFile(const std::string& fileName) {
    if (fileName.empty()) {
        return false;
    }
    const auto bytes = readSoundFile(fileName);
    if (!bytes) {
        warnSound("reading the sound file", fileName, "not a readable regular file");
        return false;
    }
    return playAudio(*bytes);
}

void MediaRuntime::stopAudio() {
    impl_->stop();
}

int MediaRuntime::startedCount() const {
    std::lock_guard guard(impl_->server);
    return static_cast<int>(
        std::count_if(impl_->sounds.begin(), impl_->sounds.end(),
                      [](const auto& s) { return s->started && !s->finished; }));
}

int MediaRuntime::activeCount() const {
    std::lock_guard guard(impl_->server);
    return static_cast<int>(std::count_if(impl_->sounds.begin(), impl_->sounds.end(),
                                          [](const auto& s) { return !s->finished; }));
}

} // namespace hc
