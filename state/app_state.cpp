/*
 * Creates and destroys the program's AppState: building allocates each owned part at its start-up
 * value, and releasing frees them before the state itself, leaving the caller's pointer null.
 */
#include "state/app_state.h"

namespace hc {

std::unique_ptr<AppState> buildAppState() {
    // Of the surfaces only the gradient picture and clearing rectangle are made here; the rest,
    // and liveLevel, stay null.
    auto state = std::make_unique<AppState>();
    state->waveHeader = std::make_unique<WAVEHDR>();
    state->bars = std::make_unique<std::array<BarState, kBandCount>>();
    state->surfaces.gradientPicture = std::make_unique<PictureObject>();
    state->surfaces.clearRect = std::make_unique<gdi::Rect>();
    state->captureFormat = std::make_unique<CaptureFormat>();
    state->fftRe = std::make_unique<FftwBuffer>(kFftPoints);
    state->fftIm = std::make_unique<FftwBuffer>(kFftPoints);
    state->fourier = std::make_unique<FourierTransform>();
    return state;
}

void releaseAppState(std::unique_ptr<AppState>& state) {
    // A null or already released state needs nothing.
    if (!state) {
        return;
    }
    state->waveHeader.reset();
    state->bars.reset();
    // Cleared before it is destroyed, so its bitmap goes with it.
    if (state->surfaces.gradientPicture) {
        state->surfaces.gradientPicture->clear();
        state->surfaces.gradientPicture.reset();
    }
    state->surfaces.clearRect.reset();
    state->captureFormat.reset();
    state->sampleBuffer1 = {};
    state->sampleBuffer2 = {};
    state->sampleData1 = nullptr;
    state->sampleData2 = nullptr;
    state->fftRe.reset();
    state->fftIm.reset();
    state->fourier.reset();
    state->liveLevel.reset();
    state.reset();
}

} // namespace hc
