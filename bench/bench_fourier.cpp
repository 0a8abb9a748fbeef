// The Fourier transform wrapper against a bare FFTW plan of the same kind, N = 512: the cost the
// wrapper adds (size check, plan lookup) over FFTW itself. Both reload the same block first, as
// the live display does.
#include "runtime/draw/fourier.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <fftw3.h>
#include <vector>

namespace {

constexpr std::size_t kPoints = 512;

std::vector<double> speechLikeBlock() {
    std::vector<double> block(kPoints);
    for (std::size_t n = 0; n < kPoints; ++n) {
        const double t = static_cast<double>(n) / 16000.0;
        block[n] = std::trunc(6000.0 * std::sin(2 * M_PI * 280 * t) +
                              2500.0 * std::sin(2 * M_PI * 560 * t + 0.3) +
                              900.0 * std::sin(2 * M_PI * 3100 * t));
    }
    return block;
}

void wrapper(benchmark::State& state) {
    const std::vector<double> block = speechLikeBlock();
    hc::FftwBuffer re(kPoints);
    hc::FftwBuffer im(kPoints);
    hc::FourierTransform fourier;
    for (auto _ : state) {
        std::copy(block.begin(), block.end(), re.data());
        std::fill_n(im.data(), kPoints, 0.0);
        benchmark::DoNotOptimize(fourier.transform(re.span(), im.span(), kPoints));
        benchmark::ClobberMemory();
    }
}

void bareFftwPlan(benchmark::State& state) {
    const std::vector<double> block = speechLikeBlock();
    hc::FftwBuffer re(kPoints);
    hc::FftwBuffer im(kPoints);
    fftw_iodim dim{static_cast<int>(kPoints), 1, 1};
    fftw_plan plan = fftw_plan_guru_split_dft(1, &dim, 0, nullptr, re.data(), im.data(), re.data(),
                                              im.data(), FFTW_ESTIMATE);
    for (auto _ : state) {
        std::copy(block.begin(), block.end(), re.data());
        std::fill_n(im.data(), kPoints, 0.0);
        fftw_execute(plan);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
}

} // namespace

BENCHMARK(bareFftwPlan)->Name("fourier512/bare_fftw_plan (baseline)");
BENCHMARK(wrapper)->Name("fourier512/FourierTransform");
BENCHMARK_MAIN();
