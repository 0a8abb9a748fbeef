// Faults of the sound server under a running program: the private server is killed and started
// again while the live monitor captures, a clip plays and a recording is under way, and the
// default source changes while the monitor runs. The daemon is the `pulse` fixture's; every test
// leaves it running and warm, since other tests follow.
#include "app/main_window.h"
#include "monitor/capture.h"
#include "monitor/displays.h"
#include "recording/record_playback.h"
#include "runtime/files/wav.h"
#include "runtime/form/form_runtime.h"
#include "runtime/sound/media_runtime.h"
#include "runtime/sound/sound_server.h"
#include "runtime/sound/wave_in.h"
#include "runtime/sound/wave_record.h"
#include "tests/support/program_in_process.h"
#include "tests/support/pulse_fixture.h"
#include "tests/support/sound_rig.h"
#include "tests/support/wave_in_tap.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

constexpr double kToneAmplitude = 8000.0;
constexpr double kHeard = kToneAmplitude / 4;
constexpr double kAbsent = kToneAmplitude / 20;
// What the program promises: the monitor is back this soon after a server is reachable again.
constexpr auto kResumeLimit = 3s;
// The longest any call of the GUI thread may wait for the server.
constexpr auto kCallLimit = 2s;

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
    WaveInTap tap;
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
            // What was under way at the moment of death comes through; then blocks stop.
            ASSERT_TRUE(eventually([&] { return tap.quietFor(200ms); }, 3s))
                << "blocks keep coming without a server";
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
                // No server is told apart from a slow one, and nothing is in use.
                {"snapshot",
                 [&] {
                     const SoundServer::Snapshot now = server.snapshot();
                     return now.reply == ServerReply::NoServer && now.inUse.input.name.empty() &&
                            now.inUse.output.name.empty();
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

            // Watched for longer still, the calls above included: no block comes.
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
    EXPECT_FALSE(tap.sawForeignHeader);
    EXPECT_FALSE(tap.sawPartialBlock);
}

// Closing while the server is gone, as a window closed during the outage does: the capture
// stops and the connection goes away at once, and nothing is left behind for a later server.
TEST_F(SoundFaults, ClosingWhileTheServerIsGoneReturnsAtOnce) {
    std::optional<SoundServer> server;
    server.emplace();
    ASSERT_TRUE(server->connected());
    WaveInTap tap;
    ASSERT_EQ(tap.open(*server), MMSYSERR_NOERROR);
    ASSERT_TRUE(eventually([&] { return tap.blocks() >= 3; }, 5s));

    ServerOutage gone;
    ASSERT_TRUE(eventually([&] { return !server->connected(); }, 5s));
    // The close comes after a few reconnection attempts have come and gone: the moment is the
    // test's input, and nothing outside the connection shows the attempts.
    std::this_thread::sleep_for(600ms);
    const auto stopTook = timed([&] { tap.stop(); });
    EXPECT_LT(stopTook, kCallLimit) << ms(stopTook) << " ms";
    const std::size_t blocks = tap.blocks();
    const auto closeTook = timed([&] { server.reset(); });
    EXPECT_LT(closeTook, kCallLimit) << ms(closeTook) << " ms";
    gone.end();
    // Watched for half a second with the server back and warm: a stopped device stays stopped.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(tap.blocks(), blocks);
}

// A second microphone (a headset plugged in) becomes the server's default source while the
// monitor runs: the monitor hears the new one, and the old one again once it is the default.
TEST_F(SoundFaults, MonitorFollowsTheDefaultSource) {
    const SecondMicrophone headset;
    ASSERT_TRUE(headset.loaded());

    SoundServer server;
    ASSERT_TRUE(server.connected());
    WaveInTap tap;
    ASSERT_EQ(tap.open(server), MMSYSERR_NOERROR);
    constexpr double kMicHz = 440;
    constexpr double kHeadsetHz = 1000;
    MicFeed mic(sine(kMicHz, kToneAmplitude, kMicRateHz, kMicRateHz), true);
    MicFeed head(sine(kHeadsetHz, kToneAmplitude, kMicRateHz, kMicRateHz), true,
                 SecondMicrophone::kSink);

    struct Step {
        const char* source;
        double heardHz;
        double absentHz;
    };
    const std::array<Step, 3> steps{{
        {"mic", kMicHz, kHeadsetHz},
        {SecondMicrophone::kSource, kHeadsetHz, kMicHz},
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
    EXPECT_FALSE(tap.sawForeignHeader);
    EXPECT_FALSE(tap.sawPartialBlock);
}

// When the live monitor of the window below hands each block to its displays, noted by the
// capture thread.
struct DrawnBlocks {
    std::mutex mutex;
    std::vector<Clock::time_point> times;
};
DrawnBlocks drawnBlocks;

void noteAndDraw(AppState& state, std::span<const std::uint8_t> block) {
    {
        std::lock_guard guard(drawnBlocks.mutex);
        drawnBlocks.times.push_back(Clock::now());
    }
    drawBlock(state, block);
}

std::vector<Clock::time_point> blockTimes() {
    std::lock_guard guard(drawnBlocks.mutex);
    return drawnBlocks.times;
}

int argc = 1;
char arg0[] = "test_sound_faults";
char* argv[] = {arg0, nullptr};

// The real main window, in-process on the offscreen platform: the server dies while the monitor
// runs and a recording is made from the window's button; the window keeps handling events, the
// recording ends in a saved file and the user is told it was cut short, the monitor resumes once
// the server is back, a new recording works, and the window closes through its exit routine.
TEST_F(SoundFaults, MainWindowRidesOutTheServerDying) {
    ::setenv("TMPDIR", dir_.c_str(), 1);
    const fs::path recording = dir_ / "abc.wav";

    FormRuntime form{argc, argv};
    SoundServer sound;
    ASSERT_TRUE(sound.connected());
    MediaRuntime media{sound};
    WaveRecord recorder{sound};
    Program program{form, sound, media, recorder, buildAppState(), captureNotice<noteAndDraw>};
    int exitCalls = 0;
    form.registerExitRoutine([&] {
        ++exitCalls;
        onProgramExit(program);
    });
    loadMainWindow(program);
    auto* recordButton = static_cast<QPushButton*>(form.nativeObject("录音按钮"));
    QWidget* window = recordButton->window();
    ASSERT_TRUE(hc::test::eventuallyWithEvents(
        form, [&] { return blockTimes().size() >= 10; }, 5s));

    // The GUI thread's longest pause between two ticks of a timer of its own.
    Clock::time_point lastTick = Clock::now();
    Clock::duration longestGap{};
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });

    // Boxes are noted and closed as a user would.
    std::vector<std::string> boxes;
    QTimer boxCloser;
    QObject::connect(&boxCloser, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes.push_back(box->text().toStdString());
            box->accept();
        }
    });
    boxCloser.start(20);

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
    EXPECT_EQ(boxes.size(), 1u) << "the user was not told that the recording was cut short";
    EXPECT_EQ(recordButton->text().toStdString(), "录制一段声音并试听");
    EXPECT_TRUE(recordButton->isEnabled());

    lastTick = Clock::now();
    ticker.start(20);
    form.delayWithEvents(1000);
    const std::size_t blocksAtDeath = blockTimes().size();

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
    ASSERT_TRUE(hc::test::eventuallyWithEvents(
        form, [&] { return blockTimes().size() > blocksAtDeath; },
        std::chrono::duration_cast<std::chrono::milliseconds>(kResumeLimit)));
    ticker.stop();
    EXPECT_LT(longestGap, 500ms) << "the window stopped handling events for " << ms(longestGap)
                                 << " ms";
    const auto recovery = blockTimes()[blocksAtDeath] - gone.reachableAt();
    std::printf("window's monitor resumed %.0f ms after the server's socket appeared\n",
                ms(recovery));
    EXPECT_LT(recovery, kResumeLimit);

    fs::remove(recording);
    recordButton->click();
    ASSERT_TRUE(fs::exists(recording)) << "a recording on the new connection";
    // Two seconds at the default 8000 Hz mono 16-bit, give or take the start.
    EXPECT_GT(fs::file_size(recording), kWavHeaderBytes + 24000);
    EXPECT_EQ(boxes.size(), 1u) << "a whole recording was reported as cut short";

    // Closing as the user does, from within the program's message loop: it ends with 0.
    QTimer::singleShot(200, window, [window] { window->close(); });
    EXPECT_EQ(form.runMessageLoop(), 0);
    EXPECT_FALSE(form.windowAlive());
    EXPECT_EQ(exitCalls, 1);
    EXPECT_EQ(program.state, nullptr);
}

} // namespace
} // namespace hc
