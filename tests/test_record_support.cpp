/*
 * Supplies the shared helpers of the record-and-playback tests: a temporary folder that TMPDIR
 * points at while it lives, a wrapper that loads the main window and drives its controls through
 * the form's native objects, a sampler that polls the window every 5 ms, a closer that accepts
 * message boxes and keeps their texts and titles, and readers for the saved WAV file and the
 * status-bar count. SampledRecordClick builds its sampler before clicking record, so states shown
 * while the click runs are kept, and reads whenDone after the click returns. ProgramUnderTest's
 * destructor closes the window before releasing the program's state.
 */
#include "tests/test_record_support.h"

#include "app/main_window.h"
#include "tests/support/sound_rig.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string_view>

namespace hc::test {

namespace {

// Status texts without this prefix are not counts.
constexpr std::string_view kElapsedPrefix = "已经录制时间(秒):";

// Little-endian 16-bit read at byte offset at; bytes 0x40, 0x1F give 8000.
std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// Low half first: bytes 0x44, 0xAC, 0x00, 0x00 give 44100.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(le16(b, at)) |
           (static_cast<std::uint32_t>(le16(b, at + 2)) << 16);
}

// No bounds check; readSavedWav calls it only inside the 44 bytes it has already required.
bool tagAt(const std::vector<std::uint8_t>& b, std::size_t at, std::string_view tag) {
    return std::string_view(reinterpret_cast<const char*>(b.data()) + at, tag.size()) == tag;
}

} // namespace

// TMPDIR is saved, then pointed at the new folder under gtest's TempDir, so the program's
// recording lands there.
TempFolder::TempFolder() : folder_("hc-record", ::testing::TempDir()) {
    if (const char* old = std::getenv("TMPDIR")) {
        savedTmpdir_ = old;
    }
    pointTmpdirAt(folder_.path().string());
}

// Restores TMPDIR as it was before, or unsets it if there was none, even after a row repointed it.
TempFolder::~TempFolder() {
    if (savedTmpdir_) {
        setenv("TMPDIR", savedTmpdir_->c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
}

void TempFolder::pointTmpdirAt(const std::string& folder) {
    setenv("TMPDIR", folder.c_str(), 1);
}

ProgramUnderTest::ProgramUnderTest() {
    loadMainWindow(program);
}

// The window is closed, if still open, before the state it was loaded with is released.
ProgramUnderTest::~ProgramUnderTest() {
    closeWindow();
    releaseAppState(program.state);
}

void ProgramUnderTest::clickRecord() {
    static_cast<QPushButton*>(form.nativeObject("录音按钮"))->click();
}

// setCurrentIndex alone does not emit activated, so it is emitted here to run the program's
// handler as a user's pick would.
void ProgramUnderTest::choose(const char* box, int index) {
    auto* combo = static_cast<QComboBox*>(form.nativeObject(box));
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
}

void ProgramUnderTest::closeWindow() {
    if (form.windowAlive()) {
        static_cast<QWidget*>(form.nativeObject("录音按钮"))->window()->close();
    }
}

void ProgramUnderTest::runEvents(int ms) {
    form.delayWithEvents(ms);
}

std::string ProgramUnderTest::caption(const char* button) const {
    const PropertyValue value = form.readProperty(button, property::kCaptionOrPicture);
    const auto* text = std::get_if<std::string>(&value);
    return text != nullptr ? *text : std::string();
}

bool ProgramUnderTest::disabled(const char* control) const {
    return propertyInt(form.readProperty(control, property::kDisabled)) != 0;
}

int ProgramUnderTest::timerPeriod(const char* timer) const {
    return propertyInt(form.readProperty(timer, property::kTimerPeriod));
}

std::string ProgramUnderTest::statusText() const {
    auto* bar = static_cast<QStatusBar*>(form.nativeObject("状态条1"));
    if (bar == nullptr) {
        return {};
    }
    // The first QLabel child of the bar holds the text; with no bar or label the result is empty.
    const auto* part = bar->findChild<QLabel*>();
    return part != nullptr ? part->text().toStdString() : std::string();
}

WindowState windowState(const ProgramUnderTest& program) {
    return {.recordCaption = program.caption("录音按钮"),
            .recordDisabled = program.disabled("录音按钮"),
            .playCaption = program.caption("按钮1"),
            .playDisabled = program.disabled("按钮1"),
            .cyclePeriod = program.timerPeriod("时钟1"),
            .elapsedPeriod = program.timerPeriod("时间时钟")};
}

WindowSampler::WindowSampler(const ProgramUnderTest& program) {
    // Ticks after the window closes are skipped, and a state or text is kept only when it differs
    // from the last one, so each list is a run of changes, such as recording then idle.
    QObject::connect(&timer_, &QTimer::timeout, [this, &program] {
        if (!program.form.windowAlive()) {
            return;
        }
        const WindowState state = windowState(program);
        if (states.empty() || !(states.back() == state)) {
            states.push_back(state);
        }
        const std::string text = program.statusText();
        if (statusTexts.empty() || statusTexts.back() != text) {
            statusTexts.push_back(text);
        }
    });
    timer_.start(5);
}

SampledRecordClick::SampledRecordClick(ProgramUnderTest& program) : sampler(program) {
    program.clickRecord();
    whenDone = windowState(program);
}

BoxCloser::BoxCloser() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        // A box is accepted only on the second tick that finds it, 20 to 40 ms after it shows;
        // seen_ is then reset so a later box at the same address counts again.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box != seen_) {
            seen_ = box;
            return;
        }
        if (box != nullptr) {
            seen_ = nullptr;
            texts.push_back(box->text().toStdString());
            titles.push_back(box->windowTitle().toStdString());
            box->accept();
        }
    });
    timer_.start(20);
}

std::optional<SavedWav> readSavedWav(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    const std::vector<std::uint8_t> b{std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>()};
    // Only the plain 44-byte header is read: a 16-byte fmt chunk at 12 and the data chunk header
    // at 36; riffOk also needs PCM format 1 and a RIFF size of data bytes plus 36.
    if (b.size() < 44) {
        return std::nullopt;
    }
    SavedWav wav;
    wav.fileBytes = b.size();
    wav.riffSize = le32(b, 4);
    wav.channels = le16(b, 22);
    wav.rateHz = le32(b, 24);
    wav.bytesPerSecond = le32(b, 28);
    wav.blockAlign = le16(b, 32);
    wav.bits = le16(b, 34);
    wav.dataBytes = le32(b, 40);
    wav.riffOk = tagAt(b, 0, "RIFF") && tagAt(b, 8, "WAVEfmt ") && le32(b, 16) == 16 &&
                 le16(b, 20) == 1 && tagAt(b, 36, "data") && wav.riffSize == wav.dataBytes + 36;
    // With a zero block alignment or data running past the file's end, the header is returned
    // without samples.
    if (wav.blockAlign == 0 || b.size() < 44 + std::size_t{wav.dataBytes}) {
        return wav;
    }
    const std::span<const std::uint8_t> data(b.data() + 44, wav.dataBytes);
    wav.firstChannel =
        hc::testing::channelOf(hc::testing::pcmSamples(data, wav.bits), wav.channels, 0);
    return wav;
}

double toneSeconds(std::span<const std::int16_t> samples, int rateHz, double hz) {
    // Windows are a tenth of a second, 800 samples at 8000 Hz, and each tone window adds 0.1 s; a
    // trailing partial window is ignored.
    const std::size_t window = static_cast<std::size_t>(rateHz / 10);
    int toneWindows = 0;
    for (std::size_t start = 0; window > 0 && start + window <= samples.size(); start += window) {
        // A pure tone puts all of a window's energy at its frequency; speech and noise very little.
        const auto part = samples.subspan(start, window);
        const double level = hc::testing::rms(part);
        const double amplitude = hc::testing::toneAmplitude(part, hz, rateHz);
        // The level must exceed 300, and the tone's power must be over 80% of the window's; a pure
        // sine of amplitude 8000 has rms 5657, and A²/2 equals level².
        if (level > 300.0 && amplitude * amplitude / 2.0 > 0.8 * level * level) {
            ++toneWindows;
        }
    }
    return toneWindows * 0.1;
}

// The count is kept only when strtod uses up the whole rest of the text: a rest of "1.5" gives
// 1.5, while an empty rest or "1.5s" gives nothing.
std::optional<double> elapsedCount(const std::string& statusText) {
    if (!statusText.starts_with(kElapsedPrefix)) {
        return std::nullopt;
    }
    const std::string number = statusText.substr(kElapsedPrefix.size());
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    if (number.empty() || end != number.c_str() + number.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace hc::test
