#pragma once
// Live capture: the recording device fills one circulating header that alternates between two
// sample buffers; every filled block is handed back at once with the other buffer and then drawn
// by the trace and the spectrum on the notification thread.
//
// The device is the microphone in use (the chosen one while the server has it, else the default)
// and follows it as microphones come and go (see runtime/sound/wave_in.h). When there is none to
// capture from, the displays are put at rest at once, rather than left showing the last block as if
// it were live, and the label over the trace says so until a microphone is captured again: one
// quiet line, not a box per unplug.
//
// Threads: startCapture and stopCapture run on the GUI thread; the notification routine runs on
// the sound connection's mainloop thread, one at a time, with the mainloop lock held. Both
// threads write the header (its data pointer), and the GUI thread writes the device handle and
// the sample buffers the notifications read. What orders those accesses:
//   - The GUI thread writes the handle, the buffers and the header only while no notification
//     can run: in startCapture before the header is first queued, and in stopCapture after
//     waveInReset. Queuing (waveInAddBuffer) takes the mainloop lock, so those writes happen
//     before every notification of the new device. waveInReset takes the same lock, so it waits
//     for a notification under way; it hands the queued header back through the routine and
//     marks the device stopped, and no notification runs after it returns.
//   - Between the two, the header belongs to the notification while it is out of the queue: the
//     routine sets its data pointer and queues it again; the wave-in layer touches it only under
//     the lock.
//   - captureState is the one field both threads write while both may be running: a stop stores
//     "stopped" while a notification may be rotating the buffers. It is atomic, and the
//     rotation's compare-and-swap (takeFilledBlock) lets the stop win.
//   - The drawing surfaces and the bands follow the first rule: built before the capture
//     starts, released after it stops.
// So once stopCapture has returned, the drawing surfaces and the state may be released at once.
#include "monitor/displays.h"
#include "runtime/language/text.h"
#include "runtime/sound/wave_in.h"
#include "state/program.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace hc {

inline constexpr std::string_view kStartCaptureButton = "开始录音";
inline constexpr std::string_view kStopCaptureButton = "停止录音";
inline constexpr SourceText kNoDeviceText = HC_TR_NOOP("Capture", "没有可用的录音通道！");
inline constexpr SourceText kNoDeviceTitle = HC_TR_NOOP("Capture", "信息");
// The label over the trace, while a microphone is captured and while there is none.
inline constexpr std::string_view kTraceLabel = "透明标签5";
// The first is the window definition's own text, translated alike.
inline constexpr SourceText kTraceLabelText =
    HC_TR_NOOP("MainWindow", "麦克风测试-反馈曲线(吹话筒会动 即为正常)");
inline constexpr SourceText kNoMicrophoneLabelText =
    HC_TR_NOOP("Capture", "麦克风测试-没有可用的录音通道！");
inline constexpr std::int32_t kScaleDivisor = 256;
inline constexpr std::uint32_t kCaptureRateHz = 16000;

// Capture states: what the device is filling.
inline constexpr CaptureState kCaptureStopped = 0;
inline constexpr CaptureState kFillingBuffer2 = 1;
inline constexpr CaptureState kFillingBuffer1 = 2;

// What a notification does with the block it was handed: the program draws it.
using BlockDrawer = void (*)(AppState& state, std::span<const std::uint8_t> block);

// One step of the buffer rotation for a filled block: queues the header again with the other
// buffer and returns the block just filled. Empty, and the header left alone, when capture is
// stopped or stopCapture began while this ran. Capture thread.
std::span<const std::uint8_t> takeFilledBlock(AppState& state);

// The device has a microphone to capture from again, or none: with none, the displays go to rest
// if they showed one; either way the user is told (tellMicrophone). Nothing while stopped.
// Capture thread.
void onMicrophoneNotice(AppState& state, bool present);

// A notification routine for the wave-in layer; the instance value is the AppState. WIM_DATA and
// the device's notices about its microphone are acted on. Tests and the measuring build build
// one around a drawer of their own to watch every block, and hand it to startCapture or put it
// in Program::captureNotice.
template <BlockDrawer draw>
void captureNotice(HWAVEIN /*device*/, std::uint32_t message, std::uintptr_t instance,
                   std::uintptr_t /*param1*/, std::uintptr_t /*param2*/) {
    if (instance == 0) {
        return;
    }
    AppState& state = *reinterpret_cast<AppState*>(instance);
    if (message == WIM_DEVICE || message == WIM_NODEVICE) {
        onMicrophoneNotice(state, message == WIM_DEVICE);
        return;
    }
    if (message != WIM_DATA) {
        return;
    }
    const std::span<const std::uint8_t> block = takeFilledBlock(state);
    if (!block.empty()) {
        state.displaysLive = true;
        draw(state, block);
    }
}

inline void onWaveInNotice(HWAVEIN device, std::uint32_t message, std::uintptr_t instance,
                           std::uintptr_t param1, std::uintptr_t param2) {
    captureNotice<drawBlock>(device, message, instance, param1, param2);
}

// Opens the microphone in use at 16000 Hz mono 16-bit with two fresh zeroed buffers and starts
// filling the first; disables 开始录音 and enables 停止录音. A device still open from an earlier
// start is closed first. Without a microphone in use (none at all, or none chosen and a monitor
// as the default source) it shows the message box as well; the device then waits for one and
// captures from it by itself, exactly as if it had been there at the start. Blocks go to `notice`,
// else to program.captureNotice, else to onWaveInNotice. GUI thread.
void startCapture(Program& program, WaveInProc notice = nullptr);

// Stops and closes the device (nothing to do when none is open), enables 开始录音 and disables
// 停止录音. On return no notification is running and none will start. GUI thread.
void stopCapture(Program& program);

} // namespace hc
