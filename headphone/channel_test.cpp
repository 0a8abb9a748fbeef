#include "headphone/channel_test.h"

#include "assets/assets.h"
#include "runtime/form/form_runtime.h"
#include "runtime/language/text.h"
#include "runtime/sound/media_runtime.h"

namespace hc {

namespace {

constexpr std::string_view kCanvas = "画板3";
constexpr std::string_view kPlayButton = "按钮1";
constexpr std::string_view kCycleTimer = "时钟1";

// The voice speaks the window's language. Which clips that is, the catalogue says, as the
// toolkit's catalogues say which way a language is written: a language whose translators have no
// clips of their own keeps a voice the program carries.
std::string voiceLanguage() {
    //: The language of the voice clips that name the side playing: a code of a voice the
    //: program carries (zh, en).
    return HC_TR("ChannelTest", "zh");
}

} // namespace

ChannelMedia channelMedia(TestChannel channel) {
    const assets::VoiceClips clips = assets::voiceClips(voiceLanguage());
    switch (channel) {
    case TestChannel::Left:
        return {"透明标签1", assets::leftPicture, clips.left};
    case TestChannel::Right:
        return {"透明标签2", assets::rightPicture, clips.right};
    case TestChannel::Both:
        break;
    }
    return {"透明标签3", assets::bothPicture, clips.both};
}

void channelTestTick(Program& program) {
    FormRuntime& form = program.form;
    std::int32_t& step = program.state->channelTestStep;
    ++step;
    form.setCaption(kPlayButton, HC_TR("ChannelTest", "播放中"));
    form.setDisabled(kPlayButton, true);
    switch (step) {
    case 1:
    case 2:
    case 3: {
        const ChannelMedia media = channelMedia(static_cast<TestChannel>(step - 1));
        form.setPicture(kCanvas, media.picture);
        program.media.playAudio(media.clip);
        break;
    }
    default:
        form.setPicture(kCanvas, assets::idlePicture);
        step = 0;
        break;
    }
}

void startChannelTest(Program& program) {
    program.form.setTimerPeriod(kCycleTimer, kChannelStepMs);
    program.state->channelTestStep = 0;
    channelTestTick(program);
}

void stopChannelTest(Program& program) {
    FormRuntime& form = program.form;
    form.setTimerPeriod(kCycleTimer, 0);
    program.state->channelTestStep = 0;
    form.setPicture(kCanvas, assets::idlePicture);
    form.setDisabled(kPlayButton, false);
    form.setCaption(kPlayButton, HC_TR("MainWindow", "播放"));
}

void playSingleTest(Program& program, TestChannel channel) {
    const ChannelMedia media = channelMedia(channel);
    program.media.playAudio(media.clip);
    program.form.setPicture(kCanvas, media.picture);
    program.form.delayWithEvents(kChannelStepMs);
    // The window may have been closed while we waited; its controls are gone then.
    if (!program.form.windowAlive()) {
        return;
    }
    program.form.setPicture(kCanvas, assets::idlePicture);
}

} // namespace hc
