#pragma once
// What the record-and-playback tests share: the program's runtimes around the real main window,
// a temporary folder of the test's own, a reader of the saved file that checks its header byte by
// byte, a tone detector, and samplers that watch the window and close message boxes while a
// handler waits.
#include "tests/support/program_in_process.h"
#include "tests/support/scratch_folder.h"

#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace hc::test {

// A fresh folder that TMPDIR points at while the object lives; removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return folder_.path(); }
    std::filesystem::path recording() const { return path() / "abc.wav"; }
    // Points TMPDIR somewhere else (a missing folder, a path through a file...).
    static void pointTmpdirAt(const std::string& folder);

private:
    ScratchFolder folder_;
    std::optional<std::string> savedTmpdir_;
};

// Closes every modal message box on the second look at it, keeping its text and title. A box is
// seen open on two of this timer's ticks, and any timer of a shorter period started before it
// opened (a WindowSampler) is due, and so runs, between the two however late the ticks come.
class BoxCloser {
public:
    BoxCloser();
    std::vector<std::string> texts;
    std::vector<std::string> titles;

private:
    QTimer timer_;
    const QWidget* seen_ = nullptr;
};

// The runtimes and the state the way the program builds them, with the main window loaded. Message
// boxes are closed as they appear (the start-up one included). The window is closed (its
// destroyed event raised) before anything is torn down.
class ProgramUnderTest : public ProgramInProcess {
public:
    ProgramUnderTest();
    ~ProgramUnderTest();
    ProgramUnderTest(const ProgramUnderTest&) = delete;
    ProgramUnderTest& operator=(const ProgramUnderTest&) = delete;

    // Clicks 录音按钮 the way a user does; returns when its handler has returned.
    void clickRecord();
    // Chooses an item in a format box the way a user does (the list-item-selected event follows).
    void choose(const char* box, int index);
    void closeWindow();
    // Lets events run for `ms`.
    void runEvents(int ms);

    std::string caption(const char* button) const;
    bool disabled(const char* control) const;
    int timerPeriod(const char* timer) const;
    std::string statusText() const;

    BoxCloser boxes;
};

// What the window shows at one moment of a test.
struct WindowState {
    std::string recordCaption;
    bool recordDisabled = false;
    std::string playCaption; // 按钮1
    bool playDisabled = false;
    int cyclePeriod = 0;   // 时钟1
    int elapsedPeriod = 0; // 时间时钟
    bool operator==(const WindowState&) const = default;
};
WindowState windowState(const ProgramUnderTest& program);

// The window once a record test is over: both tests can be started again, the channel cycle stays
// stopped and the count's timer ticks.
inline const WindowState kIdleWindow{.recordCaption = "录制一段声音并试听",
                                     .recordDisabled = false,
                                     .playCaption = "播放",
                                     .playDisabled = false,
                                     .cyclePeriod = 0,
                                     .elapsedPeriod = 100};

// Samples the window every few milliseconds while handlers wait; keeps each state once, in order
// of appearance, and every status text that differs from the one before.
class WindowSampler {
public:
    explicit WindowSampler(const ProgramUnderTest& program);
    std::vector<WindowState> states;
    std::vector<std::string> statusTexts;

private:
    QTimer timer_;
};

// One click on 录音按钮, the window sampled from just before it while the handler waits, and read
// once the handler has returned.
struct SampledRecordClick {
    explicit SampledRecordClick(ProgramUnderTest& program);
    WindowSampler sampler;
    WindowState whenDone;
};

// The 44-byte header of a saved recording, field by field, and the samples after it.
struct SavedWav {
    bool riffOk = false; // "RIFF", size + 36, "WAVEfmt ", 16, PCM, "data"
    std::uint32_t riffSize = 0;
    std::uint16_t channels = 0;
    std::uint32_t rateHz = 0;
    std::uint32_t bytesPerSecond = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bits = 0;
    std::uint32_t dataBytes = 0;
    std::uintmax_t fileBytes = 0;
    std::vector<std::int16_t> firstChannel; // 8-bit samples scaled to 16 bits
    double seconds() const {
        return bytesPerSecond == 0 ? 0.0 : static_cast<double>(dataBytes) / bytesPerSecond;
    }
};
std::optional<SavedWav> readSavedWav(const std::filesystem::path& path);

// Seconds of `samples` in which a tone of `hz` stands clearly above silence and carries nearly all
// of the energy, counted in windows of 100 ms.
double toneSeconds(std::span<const std::int16_t> samples, int rateHz, double hz);

// The number at the end of an elapsed-count text, or nullopt when the text is something else.
std::optional<double> elapsedCount(const std::string& statusText);

} // namespace hc::test
