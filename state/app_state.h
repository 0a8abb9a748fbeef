#pragma once
// The program's state for its whole run, and the drawing surfaces of the two live displays.
#include "runtime/draw/fourier.h"
#include "runtime/draw/gdi.h"
#include "runtime/draw/picture_object.h"
#include "runtime/sound/wave_in.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace hc {

// Phase of the live capture: 0 stopped; 2 while the device fills the first buffer, 1 while it
// fills the second.
using CaptureState = std::int32_t;
using CaptureFormat = WAVEFORMATEX;

inline constexpr int kBandCount = 64;
inline constexpr std::size_t kFftPoints = 512;

// Display state of one spectrum band. Rows count from 0 at the top of the display.
struct BarState {
    std::int32_t barTop = 0;    // the bar covers rows barTop to the bottom
    std::int32_t peakRow = 0;   // row of the peak marker
    std::uint8_t fallCount = 0; // blocks since the marker last rose, while above its floor
};

// The microphone's live level, defined by the monitor (monitor/live_level.h).
struct LiveLevel;

// Surfaces shared by the waveform trace and the spectrum display. They exist exactly while the
// main window is live and are used only by the capture thread in between.
struct DrawSurfaces {
    std::unique_ptr<gdi::DeviceContext> traceWindowDC;
    std::unique_ptr<gdi::DeviceContext> traceDC;
    std::unique_ptr<gdi::Bitmap> traceBitmap;
    std::unique_ptr<gdi::Pen> tracePen;
    std::unique_ptr<gdi::DeviceContext> spectrumWindowDC;
    std::unique_ptr<gdi::DeviceContext> spectrumDC;
    std::unique_ptr<gdi::DeviceContext> gradientDC;
    std::unique_ptr<gdi::Bitmap> spectrumBitmap;
    std::unique_ptr<PictureObject> gradientPicture; // owns the bitmap selected into gradientDC
    std::unique_ptr<gdi::Brush> backgroundBrush;
    std::unique_ptr<gdi::Rect> clearRect;
};

struct AppState {
    // The GUI thread and the capture thread share most of these; monitor/capture.h says what
    // orders their accesses.
    std::atomic<CaptureState> captureState{0};
    HWAVEIN waveIn = nullptr;
    std::unique_ptr<WAVEHDR> waveHeader;
    std::int32_t levelOffset = 0;
    std::int32_t spectrumHeight = 0;
    std::int32_t barFloor = 0;
    std::int32_t peakFloor = 0;
    std::unique_ptr<std::array<BarState, kBandCount>> bars;
    DrawSurfaces surfaces;
    std::int32_t channelTestStep = 0;
    std::int32_t bufferBytes = 0;
    std::unique_ptr<CaptureFormat> captureFormat;
    std::vector<std::uint8_t> sampleBuffer1; // empty until capture first starts
    std::vector<std::uint8_t> sampleBuffer2;
    std::uint8_t* sampleData1 = nullptr;
    std::uint8_t* sampleData2 = nullptr;
    std::int32_t scaleDivisor = 0;
    std::unique_ptr<FftwBuffer> fftRe;
    std::unique_ptr<FftwBuffer> fftIm;
    std::unique_ptr<FourierTransform> fourier;
    // The microphone under the live capture. Capture thread: whether the displays show what a
    // microphone heard (a block has been drawn since the start or since they were put at rest).
    // Set by startCapture before the device opens, called on the capture thread: tells the user
    // whether there is a microphone to capture from; it must only post to the GUI thread.
    bool displaysLive = false;
    std::function<void(bool present)> tellMicrophone;
    // Like the drawing surfaces: made before capture starts, released after it stops, used only
    // by the capture thread in between. Null: the level is not measured.
    std::shared_ptr<LiveLevel> liveLevel;
};

// Creates the state with every owned part at its start-up value: all numbers 0, handles null,
// 64 bands at 0, both transform arrays 512 zeros, no sample buffers.
std::unique_ptr<AppState> buildAppState();

// Releases the owned parts in order; the gradient picture goes with its bitmap.
void releaseAppState(std::unique_ptr<AppState>& state);

} // namespace hc
