// Without a reachable sound server the program runs on: every sound operation fails quietly.
// The test environment points the server address at a socket that does not exist.
#include "runtime/files/wav.h"
#include "runtime/sound/media_runtime.h"
#include "runtime/sound/sound_server.h"
#include "runtime/sound/wave_in.h"
#include "runtime/sound/wave_record.h"

#include <QLoggingCategory>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <pulse/def.h>
#include <pulse/error.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace hc {
namespace {

namespace fs = std::filesystem;

// Without a server the device says there is no microphone to capture from, and hands its header
// back empty when it is reset; nothing else.
std::atomic<int> noDeviceNotices{0};
void onNotice(HWAVEIN, std::uint32_t message, std::uintptr_t, std::uintptr_t param1,
              std::uintptr_t) {
    if (message == WIM_NODEVICE) {
        ++noDeviceNotices;
    } else if (message != WIM_DATA ||
               reinterpret_cast<const WAVEHDR*>(param1)->dwBytesRecorded != 0) {
        ADD_FAILURE() << "notice " << message << " without a server";
    }
}

void expectEverythingFailsQuietly(SoundServer& server, std::optional<ServerReply> reply = {}) {
    EXPECT_FALSE(server.connected());
    EXPECT_EQ(server.recordingDeviceCount(), 0);
    EXPECT_EQ(waveInGetNumDevs(server), 0u);

    MediaRuntime media(server);
    const auto clip = makeWav(pcmFormat(1, 8000, 16), std::vector<std::uint8_t>(1600, 0));
    EXPECT_FALSE(media.playAudio(clip));
    const fs::path file =
        fs::temp_directory_path() / ("hc-noserver-" + std::to_string(::getpid()) + ".wav");
    ASSERT_TRUE(
        saveWavFile(file.string(), pcmFormat(1, 8000, 16), std::vector<std::uint8_t>(16, 0)));
    EXPECT_FALSE(media.playAudioFile(file.string()));
    media.stopAudio();
    EXPECT_EQ(media.activeCount(), 0);

    WaveRecord recorder(server);
    EXPECT_FALSE(recorder.startRecording());
    EXPECT_EQ(recorder.getPosition(), -1);
    // Nothing was ever recorded: the save gives a valid file without samples.
    EXPECT_TRUE(recorder.saveRecording(file.string(), true));
    EXPECT_EQ(fs::file_size(file), kWavHeaderBytes);
    fs::remove(file);

    const SoundServer::Snapshot now = server.snapshot();
    EXPECT_NE(now.reply, ServerReply::Answered);
    if (reply) {
        EXPECT_EQ(now.reply, *reply);
    }
    EXPECT_EQ(now.inUse.input.name, "");
    EXPECT_EQ(server.devicesInUse().input.name, "");

    // The live capture's device opens all the same and waits for a microphone: it says there is
    // none once started, delivers nothing, and stops and closes at once.
    noDeviceNotices = 0;
    HWAVEIN device = nullptr;
    const WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 16000, 32000, 2, 16, 0};
    ASSERT_EQ(waveInOpen(server, &device, WAVE_MAPPER, &format, onNotice, 0, CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    std::vector<std::uint8_t> buffer(1024);
    WAVEHDR header{};
    header.lpData = buffer.data();
    header.dwBufferLength = 1024;
    EXPECT_EQ(waveInPrepareHeader(device, &header, sizeof header), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInAddBuffer(device, &header, sizeof header), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInStart(device), MMSYSERR_NOERROR);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (noDeviceNotices == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(noDeviceNotices, 1);
    EXPECT_EQ(waveInReset(device), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInUnprepareHeader(device, &header, sizeof header), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(device), MMSYSERR_INVALHANDLE);
}

// The warnings of the sound layer while a test runs: off unless switched on, as for the user.
class SoundWarnings {
public:
    explicit SoundWarnings(bool on) {
        QLoggingCategory::setFilterRules(on ? QStringLiteral("hc.*=true") : QString());
        std::lock_guard guard(mutex_);
        lines_.clear();
        previous_ = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext& context, const QString& text) {
                std::lock_guard held(mutex_);
                lines_.push_back(std::string(context.category != nullptr ? context.category : "") +
                                 ": " + text.toStdString());
            });
    }
    ~SoundWarnings() {
        qInstallMessageHandler(previous_);
        QLoggingCategory::setFilterRules(QString());
    }
    SoundWarnings(const SoundWarnings&) = delete;
    SoundWarnings& operator=(const SoundWarnings&) = delete;

    std::vector<std::string> lines() const {
        std::lock_guard guard(mutex_);
        return lines_;
    }

private:
    QtMessageHandler previous_ = nullptr;
    static inline std::mutex mutex_;
    static inline std::vector<std::string> lines_;
};

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

TEST(NoSoundServer, MissingSocket) {
    SoundServer server;
    expectEverythingFailsQuietly(server, ServerReply::NoServer);
}

// A failed connection is told once in the sound layer's category, with the server library's own
// words, however often it is tried again; and not at all unless the category is switched on.
TEST(NoSoundServer, FailuresAreWarnedOfOnceWhenSwitchedOn) {
    {
        const SoundWarnings off(false);
        SoundServer server;
        EXPECT_EQ(server.snapshot().reply, ServerReply::NoServer);
        EXPECT_EQ(joined(off.lines()), "");
    }
    const SoundWarnings on(true);
    {
        SoundServer server;
        // Several retries (one every 250 ms) come and go meanwhile.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        WaveRecord recorder(server);
        EXPECT_FALSE(recorder.startRecording());
    }
    const std::vector<std::string> lines = on.lines();
    const auto connecting = std::count(lines.begin(), lines.end(),
                                       std::string("hc.sound: connecting to the sound server: ") +
                                           pa_strerror(PA_ERR_CONNECTIONREFUSED));
    EXPECT_EQ(connecting, 1) << joined(lines);
}

// A server that takes the connection and never answers is slow, not absent, and told so.
TEST(NoSoundServer, ServerThatNeverAnswersIsToldApartFromNone) {
    const fs::path folder =
        fs::temp_directory_path() / ("hc-mute-server-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path socketPath = folder / "native";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    // The kernel takes connections into the backlog; nothing ever reads from them.
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 16), 0);
    const char* saved = std::getenv("PULSE_SERVER");
    const std::string previous = saved != nullptr ? saved : "";
    ::setenv("PULSE_SERVER", ("unix:" + socketPath.string()).c_str(), 1);
    {
        const SoundWarnings on(true);
        SoundServer server;
        expectEverythingFailsQuietly(server, ServerReply::NoAnswer);
        const std::string text = joined(on.lines());
        EXPECT_NE(text.find("hc.sound: connecting to the sound server: no answer within 2000 ms"),
                  std::string::npos)
            << text;
    }
    ::setenv("PULSE_SERVER", previous.c_str(), 1);
    ::close(listener);
    fs::remove_all(folder);
}

// An address that never answers: the connection attempt is given up after its bounded wait.
TEST(NoSoundServer, AddressThatNeverAnswers) {
    const char* saved = std::getenv("PULSE_SERVER");
    const std::string previous = saved != nullptr ? saved : "";
    ::setenv("PULSE_SERVER", "tcp:192.0.2.1:4713", 1); // reserved for documentation, unroutable
    SoundServer server;
    ::setenv("PULSE_SERVER", previous.c_str(), 1);
    expectEverythingFailsQuietly(server);
}

} // namespace
} // namespace hc
