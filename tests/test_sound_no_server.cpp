// Without a reachable sound server the program runs on: every sound operation fails quietly.
// The test environment points the server address at a socket that does not exist.
#include "runtime/media_runtime.h"
#include "runtime/sound_server.h"
#include "runtime/wav.h"
#include "runtime/wave_in.h"
#include "runtime/wave_record.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace hc {
namespace {

namespace fs = std::filesystem;

void onNotice(HWAVEIN, std::uint32_t, std::uintptr_t, std::uintptr_t, std::uintptr_t) {
    ADD_FAILURE() << "no notification can come without a server";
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

    HWAVEIN device = nullptr;
    const WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 16000, 32000, 2, 16, 0};
    EXPECT_EQ(waveInOpen(server, &device, WAVE_MAPPER, &format, onNotice, 0, CALLBACK_FUNCTION),
              MMSYSERR_NODRIVER);
    EXPECT_EQ(device, nullptr);
    // What the live capture does after a failed open: every call on the null handle fails.
    std::vector<std::uint8_t> buffer(1024);
    WAVEHDR header{};
    header.lpData = buffer.data();
    header.dwBufferLength = 1024;
    EXPECT_EQ(waveInPrepareHeader(device, &header, sizeof header), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInAddBuffer(device, &header, sizeof header), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInStart(device), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInReset(device), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInUnprepareHeader(device, &header, sizeof header), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveInClose(device), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(header.dwFlags, 0u);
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
