// Without a reachable sound server the program runs on: every sound operation fails quietly.
// The test environment points the server address at a socket that does not exist.
#include "runtime/files/wav.h"
#include "runtime/sound/media_runtime.h"
#include "runtime/sound/sound_server.h"
#include "runtime/sound/wave_in.h"
#include "runtime/sound/wave_record.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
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

void expectEverythingFailsQuietly(SoundServer& server) {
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

    EXPECT_EQ(server.defaultMicrophone(), "");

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

TEST(NoSoundServer, MissingSocket) {
    SoundServer server;
    expectEverythingFailsQuietly(server);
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
