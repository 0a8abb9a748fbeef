// The record-and-playback test of the real program on the private screen and sound server, used
// the way a person would: with a tone playing into the microphone, click 录音按钮 (440 Hz), click
// it again (660 Hz), click 按钮1, then a third test watched on the screen through its playback
// (with another window laid over the window for a moment and 按钮1 clicked during the wait), close
// the window. One session is recorded (each abc.wav as it appears in the program's temporary
// folder, the speakers' monitor from every click on, the screen during the third playback) and
// each test checks one behaviour of that session.
#include "app/window_definition.h"
#include "tests/support/button_face.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/screen.h"
#include "tests/support/sound_rig.h"
#include "tests/support/window_layout.h"
#include "tests/support/window_view.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace hc::test {
namespace {

using namespace std::chrono_literals;
namespace rig = hc::testing;
using Channels = std::vector<std::vector<std::int16_t>>;

constexpr double kFirstToneHz = 440.0;
constexpr double kSecondToneHz = 660.0;
constexpr double kFeedAmplitude = 8000.0;

constexpr int kSpeakersRateHz = rig::kSpeakersRateHz;
constexpr int kRecordingRateHz = 8000; // the recorder's default format: mono, 8000 Hz, 16 bits
constexpr int kRecordingBytesPerSecond = kRecordingRateHz * 2;
constexpr std::size_t kHeaderBytes = 44;

// A sample above this is sound; nothing else plays into the speakers, so silence is all zeros.
constexpr int kLoud = 200;
// A clip of the channel cycle still under way at the click ends within this time of it.
constexpr double kStopSlackSeconds = 0.3;
// A running channel cycle sounds at least once in two of its 800 ms steps.
constexpr double kTwoStepsSeconds = 1.6;

// ---- The program's temporary folder ------------------------------------------------------------

// A fresh folder that TMPDIR names while the object lives; removed with everything in it. TMPDIR
// is set in this process's own environment, which the program inherits: an extra TMPDIR entry
// handed to the program would lose to an inherited one, since the first entry of a name wins.
class TempFolder {
public:
    TempFolder() {
        if (const char* old = std::getenv("TMPDIR")) {
            saved_ = old;
        }
        ::setenv("TMPDIR", folder_.path().c_str(), 1);
    }
    ~TempFolder() {
        if (saved_) {
            ::setenv("TMPDIR", saved_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return folder_.path(); }
    std::filesystem::path recording() const { return path() / "abc.wav"; }

    // Everything below the folder, by path relative to it.
    std::set<std::string> listing() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path())) {
            names.insert(entry.path().lexically_relative(path()).string());
        }
        return names;
    }

private:
    ScratchFolder folder_{"hc-record-e2e"};
    std::optional<std::string> saved_;
};

// Which file a path names and when it was last written; a replaced or rewritten file differs.
struct FileStamp {
    ino_t inode = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t bytes = 0;
    bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> stampOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return FileStamp{info.st_ino, info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec,
                     info.st_size};
}

std::vector<std::uint8_t> readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---- What the saved file and the speakers hold --------------------------------------------------

// The canonical header of a PCM file of mono 16-bit samples at 8000 Hz with `dataBytes` of data.
std::vector<std::uint8_t> canonicalHeader(std::uint32_t dataBytes) {
    std::vector<std::uint8_t> header;
    const auto text = [&](const char* four) {
        header.insert(header.end(), four, four + 4);
    };
    const auto le = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            header.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    };
    text("RIFF");
    le(36 + dataBytes, 4);
    text("WAVE");
    text("fmt ");
    le(16, 4);
    le(1, 2); // PCM
    le(1, 2); // channels
    le(kRecordingRateHz, 4);
    le(kRecordingBytesPerSecond, 4);
    le(2, 2); // block align
    le(16, 2);
    text("data");
    le(dataBytes, 4);
    return header;
}

std::size_t dataBytesOf(const std::vector<std::uint8_t>& file) {
    return file.size() < kHeaderBytes ? 0 : file.size() - kHeaderBytes;
}

double dataSecondsOf(const std::vector<std::uint8_t>& file) {
    return static_cast<double>(dataBytesOf(file)) / kRecordingBytesPerSecond;
}

std::vector<std::int16_t> samplesOf(const std::vector<std::uint8_t>& file) {
    if (file.size() <= kHeaderBytes) {
        return {};
    }
    return rig::pcmSamples(std::span(file).subspan(kHeaderBytes), 16);
}

// 100 ms windows of `samples` in which a tone of `hz` stands clearly above silence and carries
// nearly all of the energy. Both tones make whole periods in 100 ms at either rate, so a window
// of a pure tone measures exactly.
struct ToneCount {
    int toneWindows = 0;
    int windows = 0;
};

ToneCount countTone(std::span<const std::int16_t> samples, int rateHz, double hz) {
    const std::size_t window = static_cast<std::size_t>(rateHz / 10);
    ToneCount count;
    for (std::size_t start = 0; start + window <= samples.size(); start += window) {
        const auto part = samples.subspan(start, window);
        const double total = rig::rms(part);
        const double tone = rig::toneAmplitude(part, hz, rateHz);
        ++count.windows;
        if (total > 500.0 && tone * tone / 2.0 >= 0.9 * total * total) {
            ++count.toneWindows;
        }
    }
    return count;
}

// A tone that was never there measures far below the fed 8000 over a whole stretch; a tenth of a
// second of it in two seconds would measure about 400.
constexpr double kAbsentToneAmplitude = 100.0;

std::vector<std::int16_t> sliceOf(const std::vector<std::int16_t>& samples, std::size_t first,
                                  std::size_t last) {
    return {samples.begin() + static_cast<std::ptrdiff_t>(first),
            samples.begin() + static_cast<std::ptrdiff_t>(last + 1)};
}

struct LoudSpan {
    std::size_t first = 0;
    std::size_t last = 0;
};

// First and last loud frame at or after `from`, on either channel.
std::optional<LoudSpan> loudSpan(const Channels& speakers, std::size_t from) {
    const std::size_t frames = std::min(speakers[0].size(), speakers[1].size());
    std::optional<LoudSpan> span;
    for (std::size_t i = from; i < frames; ++i) {
        if (std::abs(int{speakers[0][i]}) > kLoud || std::abs(int{speakers[1][i]}) > kLoud) {
            if (!span) {
                span = LoudSpan{i, i};
            }
            span->last = i;
        }
    }
    return span;
}

double framesToSeconds(std::size_t frames) {
    return static_cast<double>(frames) / kSpeakersRateHz;
}

std::size_t secondsToFrames(double seconds) {
    return static_cast<std::size_t>(seconds * kSpeakersRateHz);
}

// ---- The recorded session ----------------------------------------------------------------------

struct RecordingRun {
    double toneHz = 0;
    bool replaced = false; // abc.wav appeared, or changed if it was there
    // Seconds after the click: the last look that found no new file, and the first that did.
    double notYetSavedSeconds = 0;
    double savedSeconds = 0;
    std::vector<std::uint8_t> file; // abc.wav as it appeared
    // The speakers' monitor from the click on. Monitor frames arrive after they were played, so
    // the file was written no earlier than frame notYetSavedFrame.
    Channels speakers;
    std::size_t notYetSavedFrame = 0;
};

// ---- The playback phase as the screen shows it -------------------------------------------------

constexpr const char* kIdleCaption = "录制一段声音并试听";
constexpr const char* kRecordingCaption = "正在录制,请讲话";
constexpr const char* kPlaybackCaption = "正在回播,请收听";

// What 录音按钮 shows, told apart by the toolkit's own drawing of each caption: the glyphs of two
// captions differ in hundreds of pixels, two drawings of one caption in none or a few.
enum class Face { Idle, Recording, Playback, Other };
constexpr int kSameFace = 20;
constexpr int kOtherFace = 100;

const char* nameOf(Face face) {
    switch (face) {
    case Face::Idle:
        return "idle";
    case Face::Recording:
        return "recording";
    case Face::Playback:
        return "playback";
    case Face::Other:
        break;
    }
    return "other";
}

struct FaceReferences {
    Image idle;
    Image recording;
    Image playback;

    FaceReferences() {
        const ScreenRect button = clientRectOf("录音按钮");
        idle = drawnButton(kIdleCaption, button.width, button.height, true);
        // The button is disabled while the test runs.
        recording = drawnButton(kRecordingCaption, button.width, button.height, false);
        playback = drawnButton(kPlaybackCaption, button.width, button.height, false);
    }
    Face classify(const Image& face) const {
        for (const auto& [kind, reference] :
             {std::pair{Face::Idle, &idle}, std::pair{Face::Recording, &recording},
              std::pair{Face::Playback, &playback}}) {
            const int apart = facePixelsApart(face, *reference);
            if (apart >= 0 && apart <= kSameFace) {
                return kind;
            }
        }
        return Face::Other;
    }
};

struct ScreenSample {
    double seconds = 0; // after the click on 录音按钮
    Face face = Face::Other;
    CanvasPicture picture = CanvasPicture::Other;
};

struct PlaybackWatch {
    bool ran = false;
    int idleFaceApart = -1;     // the face on screen before the click against the drawn one
    int captionFacesApart = -1; // the drawn recording and playback faces
    bool recordingSeen = false; // before the playback face
    std::optional<double> playbackSeenAt;
    bool traceMoved = false; // 画板1 changed between two looks during the playback
    Face faceAfterTrace = Face::Other;
    bool covered = false;                // the laid-over window was on the screen
    bool repaintedWhenUncovered = false; // 画板3 showed its picture again once it went
    Face faceAfterUncover = Face::Other;
    Face faceAfterPlayClick = Face::Other;
    std::vector<ScreenSample> samples; // from the click on 按钮1 until the idle face
    std::optional<double> idleAt;
    bool cycleStartedAfter = false; // 画板3 showed the left step after the idle face
};

// Each step runs only if the one before it went through; `failure` says where the session stopped,
// and each check asserts that the steps it looks at were reached.
struct Session {
    std::string failure;
    bool cycleHeardBeforeClick = false;
    std::array<RecordingRun, 2> runs;
    bool playClicked = false;
    Channels afterPlayClick; // the speakers' monitor from the click on 按钮1 on
    PlaybackWatch playback;
    bool closed = false;
    std::optional<int> exitCode;
    std::set<std::string> leftInFolder;
};

// One second of a tone at the microphone's rate: a whole number of periods, so the loop has no
// seam.
std::unique_ptr<rig::MicFeed> feedOf(double hz) {
    return std::make_unique<rig::MicFeed>(
        rig::sine(hz, kFeedAmplitude, rig::kMicRateHz, static_cast<std::size_t>(rig::kMicRateHz)),
        true);
}

class SessionRecorder {
public:
    Session run() {
        Session session;
        // Drawn before the program's temporary folder exists, which must hold nothing of ours.
        const FaceReferences faces;
        TempFolder folder;
        rig::MonitorCapture speakers;
        feed_ = feedOf(kFirstToneHz);
        ProgramOnScreen program(HC_PROGRAM_PATH, {});
        const auto window = program.waitForWindow("headset-check", 20s);
        if (!window) {
            session.failure = "no main window within 20 s";
            return session;
        }
        session.cycleHeardBeforeClick =
            rig::eventually([&] { return speakers.firstLoudAt() != rig::Clock::time_point{}; }, 5s);

        const double tones[] = {kFirstToneHz, kSecondToneHz};
        for (std::size_t i = 0; i < session.runs.size(); ++i) {
            const bool last = i + 1 == session.runs.size();
            session.runs[i] =
                recordOnce(program, *window, speakers, folder, tones[i], last ? 0.0 : tones[i + 1]);
            if (!session.runs[i].replaced) {
                session.failure = "abc.wav did not appear within 8 s of click " +
                                  std::to_string(i + 1) + " on 录音按钮";
                return session;
            }
        }

        speakers.clear();
        const auto [playX, playY] = centreOf("按钮1");
        program.click(*window, playX, playY);
        session.playClicked = true;
        if (rig::eventually([&] { return speakers.firstLoudAt() != rig::Clock::time_point{}; },
                            3s)) {
            // Long enough for the first clip to end, short of the step after it.
            std::this_thread::sleep_until(speakers.firstLoudAt() + 700ms);
        }
        session.afterPlayClick = speakers.channels();

        session.playback = watchPlayback(program, *window, faces);

        program.close(*window);
        session.closed = true;
        session.exitCode = program.waitForExit(10s);
        session.leftInFolder = folder.listing();
        return session;
    }

private:
    // Clicks 录音按钮 and follows the test through: the file appearing, its playback, and two
    // steps of the channel cycle after it. Switches the microphone to `nextToneHz` (if any) as
    // soon as the file is there, while the program plays it back.
    RecordingRun recordOnce(ProgramOnScreen& program, unsigned long window,
                            rig::MonitorCapture& speakers, const TempFolder& folder, double toneHz,
                            double nextToneHz) {
        RecordingRun run;
        run.toneHz = toneHz;
        const auto before = stampOf(folder.recording());
        const auto [x, y] = centreOf("录音按钮");
        speakers.clear();
        program.click(window, x, y);
        const auto clickedAt = rig::Clock::now();
        const auto sinceClick = [&] {
            return std::chrono::duration<double>(rig::Clock::now() - clickedAt).count();
        };
        run.replaced = rig::eventually(
            [&] {
                // Frames and time are read before the look, so a look that finds nothing new
                // bounds the write from below.
                const std::size_t frames = speakers.frames();
                const double seconds = sinceClick();
                const auto now = stampOf(folder.recording());
                if (now && now != before) {
                    return true;
                }
                run.notYetSavedFrame = frames;
                run.notYetSavedSeconds = seconds;
                return false;
            },
            8s);
        if (!run.replaced) {
            return run;
        }
        run.savedSeconds = sinceClick();
        run.file = readAll(folder.recording());
        if (nextToneHz > 0) {
            feed_ = feedOf(nextToneHz);
        }
        // The playback is as long as the recording; it starts a moment after the save. Meanwhile
        // the program's GUI thread is blocked, so the next click waits for this anyway.
        const std::size_t until =
            speakers.frames() +
            secondsToFrames(std::min(dataSecondsOf(run.file), 4.0) + 0.5 + kTwoStepsSeconds);
        rig::eventually([&] { return speakers.frames() >= until; }, 10s);
        run.speakers = speakers.channels();
        return run;
    }

    // A third test, followed on the screen from the click on 录音按钮 until it is idle again and
    // the click on 按钮1 made during the playback has started the channel cycle.
    static PlaybackWatch watchPlayback(ProgramOnScreen& program, unsigned long window,
                                       const FaceReferences& faces) {
        PlaybackWatch watch;
        watch.ran = true;
        const ScreenRect client = program.clientRect(window);
        const ScreenRect button = onScreen(client, "录音按钮");
        const ScreenRect trace = onScreen(client, "画板1");
        const ScreenRect picture = onScreen(client, "画板3");
        const CanvasView pictures;
        const auto faceNow = [&] {
            return faces.classify(program.grab(button));
        };
        const auto pictureNow = [&] {
            return pictures.classify(program.grab(picture));
        };
        watch.idleFaceApart = facePixelsApart(program.grab(button), faces.idle);
        watch.captionFacesApart = facePixelsApart(faces.recording, faces.playback);

        const auto [x, y] = centreOf("录音按钮");
        program.click(window, x, y);
        const auto clickedAt = rig::Clock::now();
        const auto sinceClick = [&] {
            return std::chrono::duration<double>(rig::Clock::now() - clickedAt).count();
        };
        const bool playing = rig::eventually(
            [&] {
                const Face face = faceNow();
                watch.recordingSeen = watch.recordingSeen || face == Face::Recording;
                return face == Face::Playback;
            },
            8s);
        if (!playing) {
            return watch;
        }
        watch.playbackSeenAt = sinceClick();

        constexpr Color kCoverColour = rgb(0, 0, 255);
        const unsigned long cover = program.cover(picture, kCoverColour);
        watch.covered = rig::eventually(
            [&] {
                return program.grab(picture).at(picture.width / 2, picture.height / 2) ==
                       kCoverColour;
            },
            1s);
        program.uncover(cover);
        watch.repaintedWhenUncovered =
            rig::eventually([&] { return pictureNow() == CanvasPicture::Idle; }, 1s);
        watch.faceAfterUncover = faceNow();

        const Image before = program.grab(trace);
        watch.traceMoved =
            rig::eventually([&] { return program.grab(trace).pixels != before.pixels; }, 1s);
        watch.faceAfterTrace = faceNow();

        const auto [playX, playY] = centreOf("按钮1");
        program.click(window, playX, playY);
        watch.faceAfterPlayClick = faceNow();
        rig::eventually(
            [&] {
                watch.samples.push_back({sinceClick(), faceNow(), pictureNow()});
                return watch.samples.back().face == Face::Idle;
            },
            5s);
        if (!watch.samples.empty() && watch.samples.back().face == Face::Idle) {
            watch.idleAt = watch.samples.back().seconds;
            watch.cycleStartedAfter =
                rig::eventually([&] { return pictureNow() == CanvasPicture::Left; }, 2s);
        }
        return watch;
    }

    std::unique_ptr<rig::MicFeed> feed_;
};

const Session& session() {
    static const Session recorded = SessionRecorder().run();
    return recorded;
}

// ---- The checks --------------------------------------------------------------------------------

struct RunRow {
    const char* name;
    std::size_t index;
    double absentHz; // the other run's tone, which this one must not hold
};

void PrintTo(const RunRow& row, std::ostream* out) {
    *out << row.name;
}

class EachRecording : public ::testing::TestWithParam<RunRow> {};

TEST_P(EachRecording, IsSavedAfterAboutTwoSecondsWithTheCanonicalHeaderAndItsOwnTone) {
    const Session& s = session();
    const RecordingRun& run = s.runs[GetParam().index];
    ASSERT_TRUE(run.replaced) << s.failure;

    // The file is written once the two seconds of recording are over, and soon after. The lower
    // bound leaves room for this process missing a look or two on a busy machine.
    EXPECT_GE(run.notYetSavedSeconds, 1.7);
    EXPECT_LE(run.savedSeconds, 5.0);

    ASSERT_GE(run.file.size(), kHeaderBytes);
    const auto dataBytes = static_cast<std::uint32_t>(dataBytesOf(run.file));
    EXPECT_EQ(std::vector(run.file.begin(), run.file.begin() + kHeaderBytes),
              canonicalHeader(dataBytes));
    EXPECT_EQ(dataBytes % 2, 0u);
    EXPECT_GE(dataSecondsOf(run.file), 1.6);
    EXPECT_LE(dataSecondsOf(run.file), 4.0);

    const std::vector<std::int16_t> samples = samplesOf(run.file);
    const ToneCount tone = countTone(samples, kRecordingRateHz, run.toneHz);
    EXPECT_GE(tone.toneWindows, tone.windows - 4) << "of " << tone.windows << " windows";
    // The second recording replaced the first: none of the first tone is left.
    EXPECT_LT(rig::toneAmplitude(samples, GetParam().absentHz, kRecordingRateHz),
              kAbsentToneAmplitude);
}

// The speakers, from the click on: the cycle's clip (if one was playing) ends at once; then
// silence while the recording is made; then the recording's tone, starting only once the file is
// there and lasting as long as the file; then silence for at least two steps of the cycle.
TEST_P(EachRecording, SpeakersPlayItOnlyOnceSavedAndTheChannelCycleStaysStopped) {
    const Session& s = session();
    const RecordingRun& run = s.runs[GetParam().index];
    ASSERT_TRUE(run.replaced) << s.failure;
    ASSERT_TRUE(s.cycleHeardBeforeClick) << "the channel cycle was never heard, so its stop proves "
                                            "nothing";
    ASSERT_EQ(run.speakers.size(), 2u);

    const auto heard = loudSpan(run.speakers, secondsToFrames(kStopSlackSeconds));
    ASSERT_TRUE(heard) << "nothing played after the click";
    EXPECT_GE(heard->first, run.notYetSavedFrame)
        << "sound " << framesToSeconds(run.notYetSavedFrame - heard->first)
        << " s before the file was written";

    const double fileSeconds = dataSecondsOf(run.file);
    const double playedSeconds = framesToSeconds(heard->last - heard->first + 1);
    EXPECT_LE(playedSeconds, fileSeconds + 0.1) << "sound beyond the recording's length";
    EXPECT_GE(playedSeconds, fileSeconds - 0.5);

    for (std::size_t channel = 0; channel < 2; ++channel) {
        SCOPED_TRACE(channel == 0 ? "left" : "right");
        const auto played = sliceOf(run.speakers[channel], heard->first, heard->last);
        const ToneCount tone = countTone(played, kSpeakersRateHz, run.toneHz);
        EXPECT_GE(tone.toneWindows, tone.windows - 4) << "of " << tone.windows << " windows";
        EXPECT_LT(rig::toneAmplitude(played, GetParam().absentHz, kSpeakersRateHz),
                  kAbsentToneAmplitude);
    }

    const std::size_t frames = std::min(run.speakers[0].size(), run.speakers[1].size());
    EXPECT_GE(framesToSeconds(frames - 1 - heard->last), kTwoStepsSeconds)
        << "listened too briefly after the playback to tell that the cycle stayed stopped";
}

INSTANTIATE_TEST_SUITE_P(Runs, EachRecording,
                         ::testing::Values(RunRow{"first_440Hz", 0, kSecondToneHz},
                                           RunRow{"second_660Hz_overwrites", 1, kFirstToneHz}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(RecordOnScreen, PlayAfterwardsRestartsTheCycleAtTheLeftStep) {
    const Session& s = session();
    ASSERT_TRUE(s.playClicked) << s.failure;
    const Channels& heard = s.afterPlayClick;
    ASSERT_EQ(heard.size(), 2u);
    const auto span = loudSpan(heard, 0);
    ASSERT_TRUE(span) << "nothing played within 3 s of the click on 按钮1";
    EXPECT_LT(framesToSeconds(span->first), 0.8) << "the first step waited for the timer";

    // The first clip: up to the first 30 ms of silence on both channels.
    const std::size_t gap = secondsToFrames(0.03);
    std::size_t end = span->first;
    for (std::size_t quiet = 0, i = span->first; i < heard[0].size() && quiet <= gap; ++i) {
        const bool loud = std::abs(int{heard[0][i]}) > kLoud || std::abs(int{heard[1][i]}) > kLoud;
        quiet = loud ? 0 : quiet + 1;
        if (loud) {
            end = i;
        }
    }
    const auto left = sliceOf(heard[0], span->first, end);
    const auto right = sliceOf(heard[1], span->first, end);
    int rightPeak = 0;
    for (const auto sample : right) {
        rightPeak = std::max(rightPeak, std::abs(int{sample}));
    }
    EXPECT_GT(rig::rms(left), 1000.0);
    EXPECT_LE(rightPeak, 64) << "the right channel sounds in the first clip";
}

// The playback phase as the user sees it: the button reads "正在回播,请收听" (as the toolkit draws
// that caption on a disabled button) from soon after the recording until the test is idle again
// two seconds later, never the recording caption meanwhile.
TEST(RecordOnScreen, PlaybackCaptionIsShownForTheWholePlayback) {
    const Session& s = session();
    const PlaybackWatch& w = s.playback;
    ASSERT_TRUE(w.ran) << s.failure;
    // The drawings this test compares with are the program's own: the idle face matches, and the
    // two captions are far apart.
    EXPECT_LE(w.idleFaceApart, kSameFace);
    EXPECT_GE(w.idleFaceApart, 0);
    EXPECT_GE(w.captionFacesApart, kOtherFace);

    EXPECT_TRUE(w.recordingSeen) << "the recording caption was never on the screen";
    ASSERT_TRUE(w.playbackSeenAt.has_value())
        << "the playback caption never reached the screen within 8 s of the click";
    EXPECT_EQ(nameOf(w.faceAfterTrace), std::string("playback"));
    EXPECT_EQ(nameOf(w.faceAfterUncover), std::string("playback"));
    ASSERT_TRUE(w.idleAt.has_value()) << "not idle again within 5 s";
    // The playback face until the wait ends; then, on the way to the idle face, at most a moment
    // of the enabled button still drawn as under the pointer.
    const auto ended = std::find_if(w.samples.begin(), w.samples.end(),
                                    [](const ScreenSample& x) { return x.face != Face::Playback; });
    ASSERT_NE(ended, w.samples.end());
    for (auto it = ended; it != w.samples.end(); ++it) {
        EXPECT_TRUE(it->face == Face::Idle || it->face == Face::Other)
            << nameOf(it->face) << " at " << it->seconds << " s after the click";
    }
    // The wait is 2 s from the start of the playback, which the screen showed at once.
    EXPECT_GE(ended->seconds - *w.playbackSeenAt, 1.5);
    EXPECT_LE(*w.idleAt - *w.playbackSeenAt, 3.5);
}

// While the recording plays back, the window is alive: the live trace goes on moving and a part of
// the window that another window covered is painted again as soon as it is uncovered.
TEST(RecordOnScreen, WindowKeepsPaintingDuringThePlayback) {
    const Session& s = session();
    const PlaybackWatch& w = s.playback;
    ASSERT_TRUE(w.playbackSeenAt.has_value()) << s.failure;
    EXPECT_TRUE(w.traceMoved) << "the trace stood still for 1 s of the playback";
    ASSERT_TRUE(w.covered) << "the covering window never showed";
    EXPECT_TRUE(w.repaintedWhenUncovered)
        << "the channel picture was not painted again within 1 s of being uncovered";
}

// No handler runs during the playback wait: a click on 按钮1 made during it (while the button is
// disabled) is handled once the test is idle and 按钮1 enabled again, as a queued click is.
TEST(RecordOnScreen, AClickOnPlayDuringThePlaybackTakesEffectAfterIt) {
    const Session& s = session();
    const PlaybackWatch& w = s.playback;
    ASSERT_TRUE(w.playbackSeenAt.has_value()) << s.failure;
    EXPECT_EQ(nameOf(w.faceAfterPlayClick), std::string("playback"))
        << "the click was not made during the wait";
    ASSERT_TRUE(w.idleAt.has_value()) << "not idle again within 5 s";
    for (const ScreenSample& sample : w.samples) {
        if (sample.face == Face::Playback) {
            EXPECT_EQ(nameOf(sample.picture), std::string("idle"))
                << "at " << sample.seconds << " s, during the wait";
        }
    }
    EXPECT_TRUE(w.cycleStartedAfter) << "the click was lost: no left step within 2 s";
}

TEST(RecordOnScreen, ClosingEndsTheProgramAndLeavesOnlyTheRecording) {
    const Session& s = session();
    ASSERT_TRUE(s.closed) << s.failure;
    EXPECT_EQ(s.exitCode, 0);
    EXPECT_EQ(s.leftInFolder, std::set<std::string>{"abc.wav"});
}

} // namespace
} // namespace hc::test
