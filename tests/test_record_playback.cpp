// The record-and-playback test end to end, in-process on the offscreen platform against the
// private sound server: a known tone goes into the microphone, the window is driven like a user
// would, and what the test saved, showed and played is read back.
#include "tests/support/pulse_fixture.h"
#include "tests/support/sound_rig.h"
#include "tests/test_record_support.h"

#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <set>

namespace hc::test {
namespace {

namespace rig = hc::testing;

constexpr double kToneHz = 440.0;
constexpr double kOtherToneHz = 660.0;
constexpr int kPreRollMs = 300; // for a new feed to reach the microphone

const WindowState kRecording{.recordCaption = "正在录制,请讲话",
                             .recordDisabled = true,
                             .playCaption = "播放",
                             .playDisabled = true,
                             .cyclePeriod = 0,
                             .elapsedPeriod = 100};

// A tone looping into the microphone while the object lives, given the time to reach it. The loop
// is a whole second at the feed's rate, so it has no seam.
class ToneInMic {
public:
    ToneInMic(ProgramUnderTest& p, double hz)
        : feed_(rig::sine(hz, 8000.0, rig::kMicRateHz, static_cast<std::size_t>(rig::kMicRateHz)),
                true) {
        p.runEvents(kPreRollMs);
    }

private:
    rig::MicFeed feed_;
};

// Everything below the folder, by path relative to it.
std::set<std::string> folderListing(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        names.insert(entry.path().lexically_relative(folder).string());
    }
    return names;
}

// The counts shown while recording: every status text between the first count and the zero that
// follows the save.
std::vector<double> countsWhileRecording(const std::vector<std::string>& texts) {
    std::vector<double> counts;
    for (const std::string& text : texts) {
        if (const auto count = elapsedCount(text); count && *count > 0.0) {
            counts.push_back(*count);
        }
    }
    return counts;
}

void expectFormat(const SavedWav& wav, int channels, int rateHz, int bits) {
    EXPECT_TRUE(wav.riffOk);
    EXPECT_EQ(wav.channels, channels);
    EXPECT_EQ(wav.rateHz, static_cast<std::uint32_t>(rateHz));
    EXPECT_EQ(wav.bits, bits);
    EXPECT_EQ(wav.blockAlign, channels * bits / 8);
    EXPECT_EQ(wav.bytesPerSecond, static_cast<std::uint32_t>(rateHz * channels * bits / 8));
    EXPECT_EQ(wav.fileBytes, 44 + std::uintmax_t{wav.dataBytes});
    EXPECT_EQ(wav.dataBytes % std::max<std::uint32_t>(wav.blockAlign, 1), 0u);
}

// About two seconds of the tone: the wait is 2000 ms, lengthened only by handlers running in it.
void expectTwoSecondsOfTone(const SavedWav& wav, double hz) {
    EXPECT_GE(wav.seconds(), 1.6);
    EXPECT_LE(wav.seconds(), 4.0);
    EXPECT_GE(toneSeconds(wav.firstChannel, static_cast<int>(wav.rateHz), hz), wav.seconds() - 0.4);
}

// The count is in seconds of the recording's own format, whatever the format: never beyond what
// the file holds, and well on the way there before the save.
void expectCountInSeconds(const std::vector<std::string>& statusTexts, const SavedWav& wav) {
    const std::vector<double> counts = countsWhileRecording(statusTexts);
    ASSERT_FALSE(counts.empty());
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
    EXPECT_LE(counts.back(), wav.seconds() + 0.05);
    EXPECT_GE(counts.back(), wav.seconds() / 2);
    EXPECT_EQ(statusTexts.back(), "已经录制时间(秒):0");
}

TEST(RecordAndPlayBack, RecordsSavesAndPlaysBackThenComesBackToIdle) {
    TempFolder folder;
    ProgramUnderTest p;
    ToneInMic tone(p, kToneHz);
    rig::MonitorCapture speakers;

    SampledRecordClick click(p);
    const auto wav = readSavedWav(folder.recording());
    p.runEvents(1000); // the end of the playback, and ticks after the capture closed
    speakers.stop();

    EXPECT_EQ(click.whenDone, kIdleWindow);
    const std::vector<WindowState> expectedStates{kRecording, kIdleWindow};
    EXPECT_EQ(click.sampler.states, expectedStates);
    EXPECT_TRUE(p.boxes.texts.empty());

    ASSERT_TRUE(wav.has_value());
    expectFormat(*wav, 1, 8000, 16);
    expectTwoSecondsOfTone(*wav, kToneHz);
    expectCountInSeconds(click.sampler.statusTexts, *wav);
    EXPECT_EQ(folderListing(folder.path()), std::set<std::string>{"abc.wav"});

    // Only the saved file carries the tone to the speakers: the microphone has a sink of its own.
    const auto heard = speakers.channels();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_GE(toneSeconds(heard[0], rig::kSpeakersRateHz, kToneHz), 1.0);
}

TEST(RecordAndPlayBack, SecondTestOverwritesTheFileAndTheCycleStaysStoppedUntilPlay) {
    TempFolder folder;
    ProgramUnderTest p;
    std::optional<SavedWav> first;
    std::optional<SavedWav> second;
    {
        ToneInMic tone(p, kToneHz);
        p.clickRecord();
        first = readSavedWav(folder.recording());
    }
    const std::int32_t stepAfterFirst = p.program.state->channelTestStep;
    {
        ToneInMic tone(p, kOtherToneHz);
        p.clickRecord();
        second = readSavedWav(folder.recording());
    }
    p.runEvents(2 * 800); // two periods of the channel cycle, were it running

    ASSERT_TRUE(first && second);
    EXPECT_GE(toneSeconds(first->firstChannel, 8000, kToneHz), 1.0);
    expectFormat(*second, 1, 8000, 16);
    expectTwoSecondsOfTone(*second, kOtherToneHz);
    EXPECT_EQ(toneSeconds(second->firstChannel, 8000, kToneHz), 0.0);
    EXPECT_EQ(folderListing(folder.path()), std::set<std::string>{"abc.wav"});

    EXPECT_EQ(windowState(p), kIdleWindow);
    EXPECT_EQ(p.program.state->channelTestStep, stepAfterFirst);

    static_cast<QPushButton*>(p.form.nativeObject("按钮1"))->click();
    EXPECT_EQ(p.timerPeriod("时钟1"), 800);
    EXPECT_EQ(p.program.state->channelTestStep, 1); // the left step
}

struct FormatRow {
    const char* name;
    int channelItem, rateItem, bitsItem;
    int channels, rateHz, bits;
};

class FormatChoice : public ::testing::TestWithParam<FormatRow> {};

TEST_P(FormatChoice, TheBoxesGiveTheFileItsFormatAndTheCountStaysInSeconds) {
    const FormatRow& row = GetParam();
    TempFolder folder;
    ProgramUnderTest p;
    p.choose("组合框1", row.channelItem);
    p.choose("组合框2", row.rateItem);
    p.choose("组合框3", row.bitsItem);
    ToneInMic tone(p, kToneHz);

    SampledRecordClick click(p);
    const auto wav = readSavedWav(folder.recording());
    p.runEvents(300);

    ASSERT_TRUE(wav.has_value());
    expectFormat(*wav, row.channels, row.rateHz, row.bits);
    expectTwoSecondsOfTone(*wav, kToneHz);
    expectCountInSeconds(click.sampler.statusTexts, *wav);
}

INSTANTIATE_TEST_SUITE_P(Rows, FormatChoice,
                         ::testing::Values(FormatRow{"stereo_44100_16", 1, 3, 1, 2, 44100,
                                                     16}, // 176400 bytes/s
                                           FormatRow{"mono_22050_8", 0, 2, 0, 1, 22050, 8}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(RecordAndPlayBack, AChoiceDuringTheWaitAppliesToTheNextTestOnly) {
    TempFolder folder;
    ProgramUnderTest p;
    ToneInMic tone(p, kToneHz);

    QTimer::singleShot(500, [&p] {
        p.choose("组合框1", 1);
        p.choose("组合框2", 3);
    });
    p.clickRecord();
    const auto during = readSavedWav(folder.recording());
    p.clickRecord();
    const auto next = readSavedWav(folder.recording());

    ASSERT_TRUE(during && next);
    expectFormat(*during, 1, 8000, 16);
    expectFormat(*next, 2, 44100, 16);
    expectTwoSecondsOfTone(*next, kToneHz);
}

// Where abc.wav cannot be written: the user is told, nothing is played (an older file must not
// pass for this recording), the folder is left as it was, and the window comes back to idle.
struct UnwritableRow {
    const char* name;
    void (*prepare)(const std::filesystem::path& folder);
};

class UnwritableRecording : public ::testing::TestWithParam<UnwritableRow> {};

TEST_P(UnwritableRecording, TellsTheUserPlaysNothingAndComesBackToIdle) {
    TempFolder folder;
    GetParam().prepare(folder.path());
    const std::set<std::string> before = folderListing(folder.path());
    ProgramUnderTest p;
    ToneInMic tone(p, kToneHz);
    rig::MonitorCapture speakers;

    SampledRecordClick click(p);
    // Watched for a while after the test: nothing may play, and the status bar settles on the
    // count of a closed capture.
    p.runEvents(1500);
    speakers.stop();

    EXPECT_EQ(click.whenDone, kIdleWindow);
    ASSERT_EQ(p.boxes.texts.size(), 1u);
    EXPECT_NE(p.boxes.texts[0].find("abc.wav"), std::string::npos) << p.boxes.texts[0];
    EXPECT_EQ(p.boxes.titles[0], "信息");
    EXPECT_EQ(click.sampler.states.front(), kRecording);
    EXPECT_EQ(click.sampler.statusTexts.back(), "已经录制时间(秒):0"); // the capture was closed
    EXPECT_EQ(toneSeconds(speakers.channels()[0], rig::kSpeakersRateHz, kToneHz), 0.0);
    EXPECT_EQ(folderListing(folder.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UnwritableRecording,
    ::testing::Values(UnwritableRow{"missing_folder",
                                    [](const std::filesystem::path& folder) {
                                        TempFolder::pointTmpdirAt((folder / "gone").string());
                                    }},
                      UnwritableRow{"folder_path_through_a_file",
                                    [](const std::filesystem::path& folder) {
                                        std::ofstream(folder / "file") << "not a folder";
                                        TempFolder::pointTmpdirAt(
                                            (folder / "file" / "sub").string());
                                    }},
                      UnwritableRow{"abc_wav_is_a_folder",
                                    [](const std::filesystem::path& folder) {
                                        std::filesystem::create_directory(folder / "abc.wav");
                                        std::ofstream(folder / "abc.wav" / "kept") << "kept";
                                    }}),
    [](const auto& row) { return std::string(row.param.name); });

// The microphone is pulled out part-way through the recording's wait, while the speakers play a
// tone of their own: the user is told the recording was cut short, the file holds the microphone's
// tone up to then and nothing of the speakers', and that is what is played back.
TEST(RecordAndPlayBack, MicrophonePulledOutCutsTheRecordingShortAndSaysSo) {
    TempFolder folder;
    ProgramUnderTest p;
    ToneInMic tone(p, kToneHz);
    rig::MicFeed speakersTone(
        rig::sine(kOtherToneHz, 8000.0, rig::kMicRateHz, static_cast<std::size_t>(rig::kMicRateHz)),
        true, "speakers");
    std::optional<rig::UnpluggedMicrophone> out;
    QTimer::singleShot(700, [&] { out.emplace(); });
    // The speakers' own tone stops once the file is there, so that the playback is heard alone.
    QTimer stopSpeakers;
    QObject::connect(&stopSpeakers, &QTimer::timeout, [&] {
        if (std::filesystem::exists(folder.recording())) {
            speakersTone.stop();
            stopSpeakers.stop();
        }
    });
    stopSpeakers.start(5);
    rig::MonitorCapture speakers;

    SampledRecordClick click(p);
    p.runEvents(1000);
    speakers.stop();
    const auto wav = readSavedWav(folder.recording());

    EXPECT_EQ(click.whenDone, kIdleWindow);
    ASSERT_TRUE(out && out->out()) << "the microphone was not pulled out";
    ASSERT_EQ(p.boxes.texts.size(), 1u);
    EXPECT_NE(p.boxes.texts[0].find("中断"), std::string::npos) << p.boxes.texts[0];
    EXPECT_EQ(p.boxes.titles[0], "信息");

    ASSERT_TRUE(wav.has_value());
    expectFormat(*wav, 1, 8000, 16);
    EXPECT_GE(wav->seconds(), 0.3);
    EXPECT_LE(wav->seconds(), 1.5) << "the recording went on after its microphone went";
    EXPECT_GE(toneSeconds(wav->firstChannel, 8000, kToneHz), wav->seconds() - 0.3);
    EXPECT_EQ(toneSeconds(wav->firstChannel, 8000, kOtherToneHz), 0.0);

    const auto heard = speakers.channels();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_GE(toneSeconds(heard[0], rig::kSpeakersRateHz, kToneHz), wav->seconds() - 0.4)
        << "what was recorded was not played back";
}

TEST(RecordAndPlayBack, ClosingTheWindowDuringTheWaitEndsTheTestThere) {
    TempFolder folder;
    ProgramUnderTest p;
    ToneInMic tone(p, kToneHz);

    QTimer::singleShot(300, [&p] { p.closeWindow(); });
    p.clickRecord();

    EXPECT_FALSE(p.form.windowAlive());
    EXPECT_TRUE(p.boxes.texts.empty());
    // The recorder was left alone: its capture is still open and nothing was saved.
    EXPECT_GE(p.recorder.getPosition(), 0);
    EXPECT_FALSE(std::filesystem::exists(folder.recording()));
}

} // namespace
} // namespace hc::test
