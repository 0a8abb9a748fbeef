/*
 * Turns each captured block into the 64-band bar display. drawSpectrum transforms the block, sums
 * seven bin magnitudes per band, turns each sum into a row with bandLevel and moves that band's
 * bar and marker with updateBand. It then paints off screen and copies the result to the window.
 * Rows grow downward, bars and markers keep their rows in state.bars between blocks, and
 * setBarsAtRest sets the floors those moves compare against.
 */
#include "monitor/band_bars.h"

#include "monitor/capture_block.h"

#include <algorithm>
#include <cmath>

namespace hc {

void setBarsAtRest(AppState& state) {
    state.levelOffset = kLevelOffset;
    state.spectrumHeight = kSpectrumHeight;
    state.barFloor = state.spectrumHeight - 1;
    state.peakFloor = state.barFloor - 2;
    for (BarState& bar : *state.bars) {
        bar.peakRow = state.peakFloor;
        bar.barTop = state.barFloor;
        bar.fallCount = 0;
    }
}

// E.g. a sum of 7 gives mean 1 and level 135, which is below every floor and so lifts nothing; a
// mean of e^10 (about 22026) gives 135 - 100 = 35.
std::int32_t bandLevel(double magnitudeSum, std::int32_t levelOffset) {
    const double mean = std::max(magnitudeSum / kBinsPerBand, 1.0);
    const double logMean = std::log(mean);
    const double level = levelOffset - logMean * logMean;
    return level < 0.0 ? 0 : static_cast<std::int32_t>(level);
}

void updateBand(BarState& bar, std::int32_t level, std::int32_t barFloor, std::int32_t peakFloor) {
    // Both comparisons are strict: a level equal to the bar or marker does not hold it up.
    if (level < bar.barTop) {
        bar.barTop = level;
    } else if (bar.barTop < barFloor) {
        bar.barTop += kBarFallRows;
    } else {
        bar.barTop = barFloor;
    }

    if (level < bar.peakRow) {
        bar.peakRow = level;
        bar.fallCount = 0;
    } else if (bar.peakRow < peakFloor) {
        // The drop is truncated to whole rows, so the marker holds at first: fallCount 1 to 12 add
        // 0 rows (12 * 0.08 = 0.96, squared 0.92), 13 adds 1 (1.04^2 = 1.08), 18 adds 2.
        ++bar.fallCount;
        const double drop = bar.fallCount * kPeakFallRate;
        bar.peakRow += static_cast<std::int32_t>(drop * drop);
    } else {
        bar.peakRow = peakFloor;
    }
}

void drawSpectrum(AppState& state, std::span<const std::uint8_t> block) {
    if (block.size() < kBlockBytes) {
        return;
    }
    FftwBuffer& re = *state.fftRe;
    FftwBuffer& im = *state.fftIm;
    for (std::size_t n = 0; n < kFftPoints; ++n) {
        re[n] = sampleAt(block, n);
        im[n] = 0.0;
    }
    state.fourier->transform(re.span(), im.span(), kFftPoints);

    DrawSurfaces& surfaces = state.surfaces;
    gdi::DeviceContext* dc = surfaces.spectrumDC.get();
    const gdi::DeviceContext* gradient = surfaces.gradientDC.get();
    // Clearing first removes the taller bars and markers of earlier blocks, because each block
    // draws only from barTop down.
    if (surfaces.clearRect) {
        gdi::FillRect(dc, *surfaces.clearRect, surfaces.backgroundBrush.get());
    }
    for (int band = 1; band <= kBandCount; ++band) {
        // Bands start 4 bins apart and span 7: band 1 sums bins 0-6, band 2 sums bins 4-10, and
        // band 64 sums bins 252-258.
        const int firstBin = kBinStepPerBand * band - kBinStepPerBand;
        double sum = 0.0;
        for (int b = firstBin; b < firstBin + kBinsPerBand; ++b) {
            const auto k = static_cast<std::size_t>(b);
            sum += std::sqrt(re[k] * re[k] + im[k] * im[k]);
        }
        BarState& bar = (*state.bars)[static_cast<std::size_t>(band - 1)];
        updateBand(bar, bandLevel(sum, state.levelOffset), state.barFloor, state.peakFloor);

        // Band 1 is drawn at x 1-3 and band 64 at x 253-255, inside the 256 columns copied to the
        // window.
        const int left = kBinStepPerBand * band - 3;
        gdi::BitBlt(dc, left, bar.barTop, kBarWidth, state.spectrumHeight - bar.barTop, gradient,
                    kGradientColumn, bar.barTop);
        for (int x = left; x < left + kBarWidth; ++x) {
            gdi::SetPixelV(dc, x, bar.peakRow, kPeakColor);
        }
    }
    gdi::BitBlt(surfaces.spectrumWindowDC.get(), 0, 0, kSpectrumCopyWidth, state.spectrumHeight, dc,
                0, 0);
}

} // namespace hc
