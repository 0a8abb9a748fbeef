#pragma once
// The wave-in interface through which the live monitor captures: the format asked of the
// recording device, the buffer header that circulates through it, and the calls that open,
// feed, reset and close the device. Backed by one record stream on the sound server connection.
//
// Unlike a bare device with one header, this layer never drops samples: what arrives while no
// header is queued waits inside the layer and fills the next header queued, in order.
//
// Threads: the calls are made from the GUI thread, and waveInAddBuffer also from inside the
// notification routine. Notifications run one at a time on the connection's mainloop thread.
// After waveInReset returns, no notification is running and none will start.
//
// Only WAVE_MAPPER can be opened, in 8- or 16-bit PCM: the microphone in use on the sound server
// connection (SoundServer::devicesInUse: the chosen input while the server has it as a
// microphone, else the server's default source when it is not the monitor of an output). It is
// followed as it changes (a new choice, the chosen input coming and going, the default changing):
// when another microphone becomes the default, or the one in use goes away and the server names
// another, capture goes on from that one; when there is none (no microphone at all, a monitor as
// the default, or no server), nothing is captured and the device waits until there is one. It
// never captures from a monitor. The routine hears of this through two notices of this layer's
// own, sent once the device has been started and then whenever the answer changes: WIM_DEVICE
// (capturing from a microphone) and WIM_NODEVICE (none to capture from; no blocks come until the
// next WIM_DEVICE). Opening succeeds without a microphone.
//
// Every call checks its handle against the devices currently open, so a stale or null handle
// gives MMSYSERR_INVALHANDLE without being touched. waveInReset is final: the device delivers
// nothing more and takes no more headers; close it and open a new one to capture again.
// waveInReset and waveInClose must not be called from inside the notification routine (they would
// wait for it). A capture outlives its connection: when the sound server goes away and a new
// connection is made, the device opens a new record stream on it by itself. Headers queued
// meanwhile stay queued; blocks simply go on arriving once samples flow again, without the
// samples of the gap.
// Samples held back while no header is queued are bounded (kMaxPendingSeconds); past that the
// oldest are dropped, since a routine that never queues a header cannot be waited for forever.
#include <cstdint>

namespace hc {

class SoundServer;

struct WAVEFORMATEX {
    std::uint16_t wFormatTag = 0;
    std::uint16_t nChannels = 0;
    std::uint32_t nSamplesPerSec = 0;
    std::uint32_t nAvgBytesPerSec = 0;
    std::uint16_t nBlockAlign = 0;
    std::uint16_t wBitsPerSample = 0;
    std::uint16_t cbSize = 0;
};

struct WAVEHDR {
    std::uint8_t* lpData = nullptr;
    std::uint32_t dwBufferLength = 0;
    std::uint32_t dwBytesRecorded = 0;
    std::uintptr_t dwUser = 0;
    std::uint32_t dwFlags = 0;
    std::uint32_t dwLoops = 0;
    WAVEHDR* lpNext = nullptr;
    std::uintptr_t reserved = 0;
};

class WaveInDevice;
using HWAVEIN = WaveInDevice*;
using MMRESULT = std::uint32_t;

// Notification routine: device, message, instance value, two message parameters (for WIM_DATA
// the first is the WAVEHDR* that was filled).
using WaveInProc = void (*)(HWAVEIN device, std::uint32_t message, std::uintptr_t instance,
                            std::uintptr_t param1, std::uintptr_t param2);

inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
inline constexpr MMRESULT MMSYSERR_NODRIVER = 6;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT WAVERR_BADFORMAT = 32;
inline constexpr MMRESULT WAVERR_STILLPLAYING = 33;
inline constexpr MMRESULT WAVERR_UNPREPARED = 34;

inline constexpr std::uint32_t WIM_OPEN = 0x3BE;
inline constexpr std::uint32_t WIM_CLOSE = 0x3BF;
inline constexpr std::uint32_t WIM_DATA = 0x3C0;
// This layer's own notices, outside the range of the classic ones.
inline constexpr std::uint32_t WIM_DEVICE = 0x7C01;
inline constexpr std::uint32_t WIM_NODEVICE = 0x7C02;
inline constexpr std::uint32_t WAVE_MAPPER = 0xFFFFFFFFu;
inline constexpr std::uint32_t CALLBACK_FUNCTION = 0x30000;
inline constexpr std::uint16_t WAVE_FORMAT_PCM = 1;
inline constexpr std::uint32_t WHDR_DONE = 0x1;
inline constexpr std::uint32_t WHDR_PREPARED = 0x2;
inline constexpr std::uint32_t WHDR_INQUEUE = 0x10;

inline constexpr std::uint32_t kMaxPendingSeconds = 60;

// Recording devices: sources that are not the monitor of an output, as the server has them now.
// Every call that fails is warned of in the logging category "hc.sound", whether or not its
// caller looks at the result.
std::uint32_t waveInGetNumDevs(SoundServer& server);
// Opens the microphone in use, or a device waiting for one (see above); MMSYSERR_NOERROR for
// every valid call made outside the notification routine.
MMRESULT waveInOpen(SoundServer& server, HWAVEIN* device, std::uint32_t deviceId,
                    const WAVEFORMATEX* format, WaveInProc callback, std::uintptr_t instance,
                    std::uint32_t flags);
MMRESULT waveInPrepareHeader(HWAVEIN device, WAVEHDR* header, std::uint32_t headerSize);
MMRESULT waveInAddBuffer(HWAVEIN device, WAVEHDR* header, std::uint32_t headerSize);
MMRESULT waveInStart(HWAVEIN device);
// Stops capture; a queued header comes back marked done with its WIM_DATA notification, which
// is delivered before the call returns. Afterwards no notification runs or will run.
MMRESULT waveInReset(HWAVEIN device);
MMRESULT waveInUnprepareHeader(HWAVEIN device, WAVEHDR* header, std::uint32_t headerSize);
// Frees the device; `device` is invalid afterwards.
MMRESULT waveInClose(HWAVEIN device);

} // namespace hc
