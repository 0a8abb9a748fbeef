// Faults of the sound server under a running program: the private server is killed and started
// again while the live monitor captures, a clip plays and a recording is under way, and the
// default source changes while the monitor runs. The daemon is the `pulse` fixture's; every test
// leaves it running and warm, since other tests follow.
#include "app/main_window.h"
#include "recording/record_playback.h"
#include "runtime/form_runtime.h"
#include "runtime/media_runtime.h"
#include "runtime/sound_server.h"
#include "runtime/wav.h"
#include "runtime/wave_in.h"
#include "runtime/wave_record.h"
#include "tests/support/sound_rig.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace hc {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace hc::testing;

constexpr std::uint32_t kBlockBytes = 1024;
constexpr WAVEFORMATEX kMonitorFormat{WAVE_FORMAT_PCM, 1, 16000, 32000, 2, 16, 0};
constexpr double kToneAmplitude = 8000.0;
constexpr double kHeard = kToneAmplitude / 4;
constexpr double kAbsent = kToneAmplitude / 20;
// What the program promises: the monitor is back this soon after a server is reachable again.
constexpr auto kResumeLimit = 3s;
// The longest any call of the GUI thread may wait for the server.
constexpr auto kCallLimit = 2s;

std::string quoted(const std::string& s) {
    return "'" + s + "'";
}

int runFixtureScript(const char* script) {
    const std::string command = quoted(std::string(HC_TEST_FIXTURES_DIR) + "/" + script) + " " +
                                quoted(HC_TEST_PULSE_DIR) + " >/dev/null";
    return std::system(command.c_str());
}

// Runs a shell command against the private server; its standard output, or nothing on failure.
std::optional<std::string> pactl(const std::string& arguments) {
    const std::string command = "pactl " + arguments + " 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return std::nullopt;
    }
    std::string out;
    std::array<char, 256> chunk{};
    while (std::fgets(chunk.data(), static_cast<int>(chunk.size()), pipe) != nullptr) {
        out += chunk.data();
    }
    return ::pclose(pipe) == 0 ? std::optional(out) : std::nullopt;
}

// Kills the fixture's daemon for as long as it lives (or until end()), then starts it again and
// waits until it is warm: the fixture's own scripts, on the fixture's own directory.
class ServerOutage {
public:
    ServerOutage() { EXPECT_EQ(runFixtureScript("pulse-stop"), 0); }
    ~ServerOutage() {
        if (!ended_) {
            end();
        }
    }
    ServerOutage(const ServerOutage&) = delete;
    ServerOutage& operator=(const ServerOutage&) = delete;

    // Brings the server back; notes when its socket appeared, which is when clients can reach it.
    void end() {
        ended_ = true;
        const fs::path socket = fs::path(HC_TEST_PULSE_DIR) / "native";
        std::atomic<bool> starting{true};
        std::thread watcher([&] {
            while (starting && !fs::exists(socket)) {
                std::this_thread::sleep_for(2ms);
            }
            reachableAt_ = Clock::now();
        });
        const int rc = runFixtureScript("pulse-start");
        starting = false;
        watcher.join();
        ASSERT_EQ(rc, 0) << "the fixture's server did not come back";
        warmAt_ = Clock::now();
    }

    Clock::time_point reachableAt() const { return reachableAt_; }
    Clock::time_point warmAt() const { return warmAt_; }

private:
    bool ended_ = false;
    Clock::time_point reachableAt_{};
    Clock::time_point warmAt_{};
};

// The live monitor's way of capturing: one header, two buffers, the header queued again from
// inside the notification routine with the other buffer. Notes every block and when it came.
struct MonitorTap {
    HWAVEIN device = nullptr;
    WAVEHDR header{};
    std::array<std::array<std::uint8_t, kBlockBytes>, 2> buffers{};
    int filling = 0; // mainloop thread only
    std::atomic<bool> stopping{false};

    std::mutex mutex;
    std::vector<std::int16_t> samples;
    std::vector<Clock::time_point> arrivals;
    bool oddBlock = false; // a header not ours, not marked done, or not full while capturing

    static void onNotice(HWAVEIN device, std::uint32_t message, std::uintptr_t instance,
                         std::uintptr_t param1, std::uintptr_t /*param2*/) {
        if (message != WIM_DATA) {
            return;
        }
        auto* self = reinterpret_cast<MonitorTap*>(instance);
        auto* filled = reinterpret_cast<WAVEHDR*>(param1);
        const std::uint32_t bytes = filled->dwBytesRecorded;
        const bool odd = filled != &self->header || (filled->dwFlags & WHDR_DONE) == 0 ||
                         (!self->stopping && bytes != kBlockBytes);
        const auto block = pcmSamples(std::span<const std::uint8_t>(filled->lpData, bytes), 16);
        if (!self->stopping) {
            self->filling = 1 - self->filling;
            filled->lpData = self->buffers[static_cast<std::size_t>(self->filling)].data();
            waveInAddBuffer(device, filled, sizeof(WAVEHDR));
        }
        std::lock_guard guard(self->mutex);
        self->oddBlock = self->oddBlock || odd;
        self->samples.insert(self->samples.end(), block.begin(), block.end());
        self->arrivals.push_back(Clock::now());
    }

    MMRESULT open(SoundServer& server) {
        const MMRESULT rc = waveInOpen(server, &device, WAVE_MAPPER, &kMonitorFormat, onNotice,
                                       reinterpret_cast<std::uintptr_t>(this), CALLBACK_FUNCTION);
        if (rc != MMSYSERR_NOERROR) {
            return rc;
        }
        header.lpData = buffers[0].data();
        header.dwBufferLength = kBlockBytes;
        EXPECT_EQ(waveInPrepareHeader(device, &header, sizeof header), MMSYSERR_NOERROR);
        EXPECT_EQ(waveInAddBuffer(device, &header, sizeof header), MMSYSERR_NOERROR);
        EXPECT_EQ(waveInStart(device), MMSYSERR_NOERROR);
        return rc;
    }

    std::size_t blocks() {
        std::lock_guard guard(mutex);
        return arrivals.size();
    }

    // Arrival of block `index` (counted from the start), if it has come.
    std::optional<Clock::time_point> arrivalOf(std::size_t index) {
        std::lock_guard guard(mutex);
        return index < arrivals.size() ? std::optional(arrivals[index]) : std::nullopt;
    }

    // Amplitude of `hz` in the most recent 100 ms.
    double recentTone(double hz) {
        std::lock_guard guard(mutex);
        constexpr std::size_t kWindow = kMicRateHz / 10;
        if (samples.size() < kWindow) {
            return 0.0;
        }
        return toneAmplitude(std::span(samples).last(kWindow), hz, kMicRateHz);
    }

    void stop() {
        stopping = true;
        EXPECT_EQ(waveInReset(device), MMSYSERR_NOERROR);
        EXPECT_EQ(waveInUnprepareHeader(device, &header, sizeof header), MMSYSERR_NOERROR);
        EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
        device = nullptr;
    }

    ~MonitorTap() {
        if (device != nullptr) {
            stopping = true;
            waveInReset(device);
            waveInUnprepareHeader(device, &header, sizeof header);
            waveInClose(device);
        }
    }
};

std::vector<std::uint8_t> stereoToneClip(double hz, std::chrono::milliseconds length) {
    const auto frames = static_cast<std::size_t>(kSpeakersRateHz * length.count() / 1000);
    const auto tone = sine(hz, kToneAmplitude, kSpeakersRateHz, frames);
    std::vector<std::uint8_t> samples;
    samples.reserve(frames * 4);
    for (const auto s : tone) {
        for (int channel = 0; channel < 2; ++channel) {
            const auto v = static_cast<std::uint16_t>(s);
            samples.push_back(static_cast<std::uint8_t>(v & 0xFF));
            samples.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    }
    return makeWav(pcmFormat(2, kSpeakersRateHz, 16), samples);
}

// How long a call took, for the calls the GUI thread makes while the server is gone.
template <typename Call> Clock::duration timed(Call&& call) {
    const auto start = Clock::now();
    call();
    return Clock::now() - start;
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

class SoundFaults : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pactl("info").has_value()) << "the pulse fixture's server must be running";
        dir_ = fs::temp_directory_path() / ("hc-faults-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        fs::remove_all(dir_);
        // Whatever happened above, the next test finds the fixture's server running and warm.
        if (!pactl("info").has_value()) {
            EXPECT_EQ(runFixtureScript("pulse-start"), 0);
        }
    }

    fs::path dir_;
};

// The server dies under a running monitor, a playing clip and a recording, twice in a row: no
// call of the program's thread waits beyond its bound, the recording saves what it had, and once
// the server is back the monitor delivers again through the same header rotation, and playback
// and recording work on the new connection.
TEST_F(SoundFaults, EverythingUnderWaySurvivesTheServerDyingAndComesBack) {
    SoundServer server;
    ASSERT_TRUE(server.connected());
    MediaRuntime media(server);
    WaveRecord recorder(server);
    MonitorTap tap;
    ASSERT_EQ(tap.open(server), MMSYSERR_NOERROR);
    const auto clip = stereoToneClip(660, 10s);
    const auto micTone = sine(440, kToneAmplitude, kMicRateHz, kMicRateHz);

    for (int outage = 0; outage < 2; ++outage) {
        SCOPED_TRACE("outage " + std::to_string(outage));
        std::size_t blocksAtDeath = 0;
        {
            MicFeed feed(micTone, true);
            ASSERT_TRUE(eventually([&] { return tap.recentTone(440) > kHeard; }, 5s));
            ASSERT_TRUE(media.playAudio(clip));
            ASSERT_TRUE(eventually([&] { return media.startedCount() == 1; }, 5s));
            ASSERT_TRUE(recorder.startRecording());
            ASSERT_TRUE(eventually([&] { return recorder.getPosition() > 8000; }, 5s));

            ServerOutage gone;
            ASSERT_TRUE(eventually([&] { return !server.connected(); }, 5s));
            // The clip's stream failed with the connection and is released.
            EXPECT_TRUE(eventually([&] { return media.activeCount() == 0; }, 5s));
            // Let what was under way at the moment of death come through, then expect silence.
            std::this_thread::sleep_for(300ms);
            blocksAtDeath = tap.blocks();

            struct Call {
                const char* what;
                std::function<bool()> run; // true when the outcome is the expected one
            };
            const fs::path saved = dir_ / "during-outage.wav";
            const std::vector<Call> calls{
                {"recordingDeviceCount",
                 [&] {
                     return server.recordingDeviceCount() == 0;
                 }},
                {"waveInGetNumDevs",
                 [&] {
                     return waveInGetNumDevs(server) == 0;
                 }},
                {"playAudio",
                 [&] {
                     return !media.playAudio(clip);
                 }},
                {"stopAudio",
                 [&] {
                     media.stopAudio();
                     return true;
                 }},
                {"getPosition",
                 [&] {
                     return recorder.getPosition() > 8000;
                 }},
                {"saveRecording",
                 [&] {
                     return recorder.saveRecording(saved.string(), true);
                 }},
                {"startRecording",
                 [&] {
                     return !recorder.startRecording();
                 }},
            };
            for (const auto& call : calls) {
                bool expected = false;
                const auto took = timed([&] { expected = call.run(); });
                EXPECT_TRUE(expected) << call.what;
                EXPECT_LT(took, kCallLimit) << call.what << " took " << ms(took) << " ms";
            }
            // What was recorded before the death is in the file, whole frames only.
            ASSERT_TRUE(fs::exists(saved));
            const auto size = fs::file_size(saved);
            EXPECT_GT(size, kWavHeaderBytes + 8000);
            EXPECT_EQ((size - kWavHeaderBytes) % 2, 0u);

            std::this_thread::sleep_for(700ms);
            EXPECT_EQ(tap.blocks(), blocksAtDeath) << "blocks without a server";
            gone.end();

            // The monitor resumes by itself; first blocks may be silence, the feed comes next.
            const auto resumed = [&] {
                return tap.arrivalOf(blocksAtDeath).has_value();
            };
            ASSERT_TRUE(eventually(
                resumed, std::chrono::duration_cast<std::chrono::milliseconds>(kResumeLimit)))
                << "no block within " << ms(kResumeLimit) << " ms of the server being warm";
            const auto firstBlock = *tap.arrivalOf(blocksAtDeath);
            const auto recovery = firstBlock - gone.reachableAt();
            std::printf("monitor resumed %.0f ms after the server's socket appeared (%.0f ms "
                        "before the fixture called it warm)\n",
                        ms(recovery), ms(gone.warmAt() - firstBlock));
            EXPECT_LT(recovery, kResumeLimit);
        }
        MicFeed feed(micTone, true);
        EXPECT_TRUE(eventually([&] { return tap.recentTone(440) > kHeard; }, 5s))
            << "the microphone's signal does not reach the resumed monitor";
        EXPECT_TRUE(server.connected());
        EXPECT_EQ(server.recordingDeviceCount(), 1);

        // Playback and recording work on the new connection.
        ASSERT_TRUE(media.playAudio(clip));
        EXPECT_TRUE(eventually([&] { return media.startedCount() == 1; }, 5s));
        media.stopAudio();
        ASSERT_TRUE(recorder.startRecording());
        EXPECT_TRUE(eventually([&] { return recorder.getPosition() > 8000; }, 5s));
        const fs::path after = dir_ / "after-outage.wav";
        EXPECT_TRUE(recorder.saveRecording(after.string(), true));
        EXPECT_GT(fs::file_size(after), kWavHeaderBytes + 8000);
    }

    std::lock_guard guard(tap.mutex);
    EXPECT_FALSE(tap.oddBlock);
}

// Closing while the server is gone, as a window closed during the outage does: the capture
// stops and the connection goes away at once, and nothing is left behind for a later server.
TEST_F(SoundFaults, ClosingWhileTheServerIsGoneReturnsAtOnce) {
    std::optional<SoundServer> server;
    server.emplace();
    ASSERT_TRUE(server->connected());
    MonitorTap tap;
    ASSERT_EQ(tap.open(*server), MMSYSERR_NOERROR);
    ASSERT_TRUE(eventually([&] { return tap.blocks() >= 3; }, 5s));

    ServerOutage gone;
    ASSERT_TRUE(eventually([&] { return !server->connected(); }, 5s));
    // A few reconnection attempts come and go meanwhile.
    std::this_thread::sleep_for(600ms);
    const auto stopTook = timed([&] { tap.stop(); });
    EXPECT_LT(stopTook, kCallLimit) << ms(stopTook) << " ms";
    const std::size_t blocks = tap.blocks();
    const auto closeTook = timed([&] { server.reset(); });
    EXPECT_LT(closeTook, kCallLimit) << ms(closeTook) << " ms";
    gone.end();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(tap.blocks(), blocks);
}

// A second microphone (a headset plugged in) becomes the server's default source while the
// monitor runs: the monitor hears the new one, and the old one again once it is the default.
TEST_F(SoundFaults, MonitorFollowsTheDefaultSource) {
    constexpr const char* kHeadsetSink = "headset";
    constexpr const char* kHeadsetSource = "headsetmic";
    struct Headset {
        std::vector<std::string> modules;
        Headset() {
            for (const std::string& args :
                 {std::string("module-null-sink sink_name=") + kHeadsetSink +
                      " format=s16le rate=16000 channels=1 channel_map=mono",
                  std::string("module-remap-source source_name=") + kHeadsetSource +
                      " master=" + kHeadsetSink +
                      ".monitor format=s16le rate=16000 channels=1 channel_map=mono "
                      "master_channel_map=mono"}) {
                const auto index = pactl("load-module " + args);
                EXPECT_TRUE(index.has_value()) << args;
                if (index) {
                    modules.push_back(*index);
                }
            }
        }
        ~Headset() {
            pactl("set-default-source mic");
            for (auto it = modules.rbegin(); it != modules.rend(); ++it) {
                pactl("unload-module " + *it);
            }
        }
        Headset(const Headset&) = delete;
        Headset& operator=(const Headset&) = delete;
    } headset;
    ASSERT_EQ(headset.modules.size(), 2u);

    SoundServer server;
    ASSERT_TRUE(server.connected());
    MonitorTap tap;
    ASSERT_EQ(tap.open(server), MMSYSERR_NOERROR);
    constexpr double kMicHz = 440;
    constexpr double kHeadsetHz = 1000;
    MicFeed mic(sine(kMicHz, kToneAmplitude, kMicRateHz, kMicRateHz), true);
    MicFeed head(sine(kHeadsetHz, kToneAmplitude, kMicRateHz, kMicRateHz), true, kHeadsetSink);

    struct Step {
        const char* source;
        double heardHz;
        double absentHz;
    };
    const std::array<Step, 3> steps{{
        {"mic", kMicHz, kHeadsetHz},
        {kHeadsetSource, kHeadsetHz, kMicHz},
        {"mic", kMicHz, kHeadsetHz},
    }};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.source);
        ASSERT_TRUE(pactl(std::string("set-default-source ") + step.source).has_value());
        EXPECT_TRUE(eventually(
            [&] {
                return tap.recentTone(step.heardHz) > kHeard &&
                       tap.recentTone(step.absentHz) < kAbsent;
            },
            5s))
            << step.heardHz << " Hz: " << tap.recentTone(step.heardHz) << ", " << step.absentHz
            << " Hz: " << tap.recentTone(step.absentHz);
    }
    tap.stop();
    std::lock_guard guard(tap.mutex);
    EXPECT_FALSE(tap.oddBlock);
}

// Block times that the live monitor notes (HC_BLOCK_TIMES): one steady-clock time in
// microseconds per line.
std::vector<Clock::time_point> blockTimes(const fs::path& file) {
    std::vector<Clock::time_point> times;
    std::ifstream in(file);
    long long us = 0;
    while (in >> us) {
        times.emplace_back(std::chrono::microseconds(us));
    }
    return times;
}

int argc = 1;
char arg0[] = "test_sound_faults";
char* argv[] = {arg0, nullptr};

// The real main window, in-process on the offscreen platform: the server dies while the monitor
// runs and a recording is made from the window's button; the window keeps handling events, the
// recording ends in a saved file, the monitor resumes once the server is back, a new recording
// works, and the window closes through its exit routine.
TEST_F(SoundFaults, MainWindowRidesOutTheServerDying) {
    const fs::path times = dir_ / "block-times";
    ::setenv("HC_BLOCK_TIMES", times.c_str(), 1);
    ::setenv("TMPDIR", dir_.c_str(), 1);
    const fs::path recording = dir_ / "abc.wav";

    FormRuntime form{argc, argv};
    SoundServer sound;
    ASSERT_TRUE(sound.connected());
    MediaRuntime media{sound};
    WaveRecord recorder{sound};
    Program program{form, sound, media, recorder, buildAppState()};
    int exitCalls = 0;
    form.registerExitRoutine([&] {
        ++exitCalls;
        releaseAppState(program.state);
    });
    loadMainWindow(program);
    auto* recordButton = static_cast<QPushButton*>(form.nativeObject("录音按钮"));
    QWidget* window = recordButton->window();
    ASSERT_TRUE(eventually(
        [&] {
            form.delayWithEvents(50);
            return blockTimes(times).size() >= 10;
        },
        5s));

    // The GUI thread's longest pause between two ticks of a timer of its own.
    Clock::time_point lastTick = Clock::now();
    Clock::duration longestGap{};
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });

    // The server dies half-way through the recording's wait.
    std::thread killer([] {
        std::this_thread::sleep_for(700ms);
        EXPECT_EQ(runFixtureScript("pulse-stop"), 0);
    });
    recordButton->click();
    killer.join();
    EXPECT_FALSE(sound.connected());
    ASSERT_TRUE(fs::exists(recording)) << "the recording made before the death is saved";
    EXPECT_GT(fs::file_size(recording), kWavHeaderBytes);
    EXPECT_EQ(recordButton->text().toStdString(), "录制一段声音并试听");
    EXPECT_TRUE(recordButton->isEnabled());

    lastTick = Clock::now();
    ticker.start(20);
    form.delayWithEvents(1000);
    const std::size_t blocksAtDeath = blockTimes(times).size();

    ServerOutage gone;
    std::atomic<bool> back{false};
    std::thread starter([&] {
        gone.end();
        back = true;
    });
    while (!back) {
        form.delayWithEvents(20);
    }
    starter.join();
    ASSERT_TRUE(eventually(
        [&] {
            form.delayWithEvents(20);
            return blockTimes(times).size() > blocksAtDeath;
        },
        std::chrono::duration_cast<std::chrono::milliseconds>(kResumeLimit)));
    ticker.stop();
    EXPECT_LT(longestGap, 500ms) << "the window stopped handling events for " << ms(longestGap)
                                 << " ms";
    const auto recovery = blockTimes(times)[blocksAtDeath] - gone.reachableAt();
    std::printf("window's monitor resumed %.0f ms after the server's socket appeared\n",
                ms(recovery));
    EXPECT_LT(recovery, kResumeLimit);

    fs::remove(recording);
    recordButton->click();
    ASSERT_TRUE(fs::exists(recording)) << "a recording on the new connection";
    // Two seconds at the default 8000 Hz mono 16-bit, give or take the start.
    EXPECT_GT(fs::file_size(recording), kWavHeaderBytes + 24000);

    // Closing as the user does, from within the program's message loop: it ends with 0.
    QTimer::singleShot(200, window, [window] { window->close(); });
    EXPECT_EQ(form.runMessageLoop(), 0);
    EXPECT_FALSE(form.windowAlive());
    EXPECT_EQ(exitCalls, 1);
    EXPECT_EQ(program.state, nullptr);
}

} // namespace
} // namespace hc
