#include "recording/record_playback.h"

#include "assets/assets.h"
#include "recording/recording_text.h"
#include "runtime/form/form_runtime.h"
#include "runtime/language/text.h"
#include "runtime/sound/media_runtime.h"
#include "runtime/sound/wave_record.h"

#include <string>
#include <string_view>

namespace hc {

namespace {

constexpr std::string_view kRecordButton = "录音按钮";
constexpr std::string_view kChannelButton = "按钮1";
constexpr std::string_view kChannelCanvas = "画板3";
constexpr std::string_view kChannelTimer = "时钟1";
constexpr std::string_view kElapsedTimer = "时间时钟";
constexpr std::string_view kStatusBar = "状态条1";
constexpr SourceText kMessageTitle = HC_TR_NOOP("Recording", "信息");

constexpr SourceText kIdleCaption = HC_TR_NOOP("MainWindow", "录制一段声音并试听");
constexpr SourceText kCutShortText = HC_TR_NOOP(
    "Recording",
    "录音被中断：麦克风在录制中断开了。只保存了断开前录到的声音，下面回放的就是这一段。");

void returnToIdle(FormRuntime& form) {
    form.setDisabled(kRecordButton, false);
    form.setCaption(kRecordButton, translated(kIdleCaption));
    form.setDisabled(kChannelButton, false);
}

// The box runs its own event loop, so the window may be gone when it returns.
bool tellUser(FormRuntime& form, const std::string& text) {
    form.messageBox(text, box::kOk, translated(kMessageTitle));
    return form.windowAlive();
}

std::int32_t selectedValue(const FormRuntime& form, std::string_view box) {
    const std::int32_t index = propertyInt(form.readProperty(box, property::kCurrentSelection));
    return form.comboItemValue(box, index);
}

} // namespace

void recordAndPlayBack(Program& program) {
    FormRuntime& form = program.form;

    program.media.stopAudio();
    form.setPicture(kChannelCanvas, assets::idlePicture);
    form.setDisabled(kChannelButton, true);
    form.setCaption(kChannelButton, HC_TR("MainWindow", "播放"));
    form.setTimerPeriod(kChannelTimer, 0);
    const bool recording = program.recorder.startRecording();
    form.setTimerPeriod(kElapsedTimer, kElapsedPeriodMs);
    form.setDisabled(kRecordButton, true);

    if (!recording) {
        // Saving now would write the previous test's frames (or none) and play them as if they
        // were this one's.
        if (tellUser(form, HC_TR("Recording", "无法开始录音，请检查麦克风是否可用！"))) {
            returnToIdle(form);
        }
        return;
    }

    form.setCaption(kRecordButton, HC_TR("Recording", "正在录制,请讲话"));
    form.delayWithEvents(kRecordMs);
    if (!form.windowAlive()) {
        return;
    }

    const std::string path = recordingPath();
    if (!program.recorder.saveRecording(path, true)) {
        // A file left from an earlier test may still be there; playing it would pass off old
        // sound as this recording.
        if (tellUser(form,
                     withArgs(HC_TR("Recording", "无法保存录音文件 %1，请检查临时文件夹是否可写！"),
                              {path}))) {
            returnToIdle(form);
        }
        return;
    }

    const bool cutShort = program.recorder.cutShort();
    if (cutShort) {
        // The microphone (or the sound server) went away part-way: the file ends there, and
        // nothing from another source was let in. Played back without a word, the short
        // recording would pass for a whole one.
        if (!tellUser(form, translated(kCutShortText))) {
            return;
        }
    }

    if (program.recordingSaved) {
        program.recordingSaved(path, cutShort);
    }

    form.setCaption(kRecordButton, HC_TR("Recording", "正在回播,请收听"));
    program.media.playAudioFile(path);
    // No handler runs while the recording plays back, but the window keeps painting: the caption
    // above shows, and the live displays go on moving.
    form.sleepBlocking(kPlayBackMs);
    returnToIdle(form);
}

void showElapsed(Program& program) {
    const std::string text =
        elapsedText(program.recorder.getPosition(), program.recorder.bytesPerSecond());
    program.form.setStatusText(kStatusBar, 0, text);
}

void applyFormatChoice(Program& program) {
    const FormRuntime& form = program.form;
    const std::int32_t channels = selectedValue(form, "组合框1");
    const std::int32_t rate = selectedValue(form, "组合框2");
    const std::int32_t bits = selectedValue(form, "组合框3");
    program.recorder.setFormat(channels, rate, bits);
}

} // namespace hc
