#include "monitor/capture.h"

#include "monitor/band_bars.h"
#include "monitor/capture_block.h"
#include "monitor/live_level.h"
#include "runtime/form/form_runtime.h"
#include "runtime/sound/sound_server.h"

#include <array>
#include <vector>

namespace hc {

namespace {

constexpr auto kHeaderSize = static_cast<std::uint32_t>(sizeof(WAVEHDR));

// The device part of a stop. The state goes to stopped first, so that a notification already
// past its state test does not move it on (see takeFilledBlock); the reset then waits for that
// notification and returns the queued header.
void closeDevice(AppState& state) {
    state.captureState.store(kCaptureStopped);
    if (state.waveIn == nullptr) {
        return;
    }
    waveInReset(state.waveIn);
    waveInUnprepareHeader(state.waveIn, state.waveHeader.get(), kHeaderSize);
    waveInClose(state.waveIn);
    // The handle is dead now; a later stop must not hand it to the device layer again.
    state.waveIn = nullptr;
}

} // namespace

std::span<const std::uint8_t> takeFilledBlock(AppState& state) {
    state.scaleDivisor = kScaleDivisor;
    WAVEHDR& header = *state.waveHeader;
    CaptureState filled = state.captureState.load();
    CaptureState next = kCaptureStopped;
    std::span<const std::uint8_t> block;
    if (filled == kFillingBuffer2) {
        header.lpData = state.sampleData1;
        next = kFillingBuffer1;
        block = state.sampleBuffer2;
    } else if (filled == kFillingBuffer1) {
        header.lpData = state.sampleData2;
        next = kFillingBuffer2;
        block = state.sampleBuffer1;
    } else {
        return {};
    }
    // stopCapture may have written "stopped" since the load above: then the header stays with
    // the program and the block is not drawn, so a stopped capture stays stopped.
    if (!state.captureState.compare_exchange_strong(filled, next)) {
        return {};
    }
    waveInAddBuffer(state.waveIn, &header, kHeaderSize);
    return block;
}

void onMicrophoneNotice(AppState& state, bool present) {
    if (state.captureState.load() == kCaptureStopped) {
        return;
    }
    if (state.liveLevel) {
        noteMicrophone(*state.liveLevel, present);
    }
    if (!present && state.displaysLive) {
        // The last picture showed what the microphone heard before it went; left standing it
        // would pass for a live one. A silent block on bars at rest is the picture of nothing.
        static const std::array<std::uint8_t, kBlockBytes> silence{};
        setBarsAtRest(state);
        drawBlock(state, silence);
        state.displaysLive = false;
    }
    if (state.tellMicrophone) {
        state.tellMicrophone(present);
    }
}

void startCapture(Program& program, WaveInProc notice) {
    if (notice == nullptr) {
        notice = program.captureNotice != nullptr ? program.captureNotice : onWaveInNotice;
    }
    AppState& state = *program.state;
    // The microphone in use is the one the capture opens (the chosen one while the server has
    // it, else the default source when that is no monitor): without one, the user is told.
    const bool noMicrophone =
        waveInGetNumDevs(program.sound) < 1 || program.sound.snapshot().inUse.input.name.empty();
    program.form.setDisabled(kStartCaptureButton, true);
    program.form.setDisabled(kStopCaptureButton, false);

    // A device left open would go on filling the buffers replaced below.
    closeDevice(state);

    FormRuntime& form = program.form;
    state.displaysLive = false;
    state.tellMicrophone = [&form](bool present) {
        form.post([&form, present] {
            form.setCaption(kTraceLabel,
                            translated(present ? kTraceLabelText : kNoMicrophoneLabelText));
        });
    };

    state.bufferBytes = static_cast<std::int32_t>(kBlockBytes);
    *state.captureFormat = CaptureFormat{.wFormatTag = WAVE_FORMAT_PCM,
                                         .nChannels = 1,
                                         .nSamplesPerSec = kCaptureRateHz,
                                         .nAvgBytesPerSec = kCaptureRateHz * 2,
                                         .nBlockAlign = 2,
                                         .wBitsPerSample = 16,
                                         .cbSize = 0};
    waveInOpen(program.sound, &state.waveIn, WAVE_MAPPER, state.captureFormat.get(), notice,
               reinterpret_cast<std::uintptr_t>(&state), CALLBACK_FUNCTION);

    state.sampleBuffer1 = std::vector<std::uint8_t>(kBlockBytes, 0);
    state.sampleBuffer2 = std::vector<std::uint8_t>(kBlockBytes, 0);
    state.sampleData1 = state.sampleBuffer1.data();
    state.sampleData2 = state.sampleBuffer2.data();

    WAVEHDR& header = *state.waveHeader;
    header.lpData = state.sampleData1;
    header.dwBufferLength = static_cast<std::uint32_t>(state.bufferBytes);

    // The state is set before the header is queued: from then on a notification may rotate it,
    // and queuing takes the mainloop lock that notifications run under, which makes every write
    // above visible to them whether or not the device waits for waveInStart.
    state.captureState.store(kFillingBuffer1);
    waveInPrepareHeader(state.waveIn, &header, kHeaderSize);
    waveInAddBuffer(state.waveIn, &header, kHeaderSize);
    waveInStart(state.waveIn);

    // After the start, so that a microphone plugged in while the box is open is monitored at
    // once. The box runs its own event loop: if the window goes meanwhile, the capture has been
    // stopped with it and nothing is left to do here.
    if (noMicrophone) {
        program.form.messageBox(translated(kNoDeviceText), box::kOk, translated(kNoDeviceTitle));
    }
}

void stopCapture(Program& program) {
    closeDevice(*program.state);
    program.form.setDisabled(kStartCaptureButton, false);
    program.form.setDisabled(kStopCaptureButton, true);
}

} // namespace hc
