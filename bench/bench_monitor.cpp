// The live displays per captured block against a floor measured in the same run: the same fills
// and frame copies done with plain std::fill / std::memcpy, and one bare FFTW 512-point
// transform with its load. After the runs each result is printed as a ratio to that floor, in
// CPU time (the median where --benchmark_repetitions is given).
#include "monitor/band_bars.h"
#include "monitor/capture_block.h"
#include "monitor/displays.h"
#include "monitor/offscreen.h"
#include "monitor/surfaces.h"
#include "monitor/trace.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fftw3.h>
#include <map>
#include <mutex>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using Block = std::vector<std::uint8_t>;

Block fromSamples(const std::vector<double>& samples) {
    Block block;
    for (const double s : samples) {
        const auto value = static_cast<std::uint16_t>(
            static_cast<std::int16_t>(std::clamp(std::lround(s), -32768L, 32767L)));
        block.push_back(static_cast<std::uint8_t>(value & 0xFF));
        block.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    return block;
}

// Blocks cycled through by a run, so that bars and markers keep moving as they do live.
using Blocks = std::vector<Block>;

// A voiced sound at conversational level: a 140 Hz fundamental with falling harmonics, a slow
// swell, and a little breath noise.
Blocks speechLike() {
    std::mt19937 random(7);
    std::normal_distribution<double> breath(0.0, 150.0);
    Blocks blocks;
    for (int b = 0; b < 16; ++b) {
        std::vector<double> samples;
        for (std::size_t n = 0; n < hc::kBlockSamples; ++n) {
            const double t = static_cast<double>(b * 512 + static_cast<int>(n)) / 16000.0;
            double voice = 0.0;
            for (int h = 1; h <= 12; ++h) {
                voice += std::sin(2.0 * std::numbers::pi * 140.0 * h * t) / h;
            }
            const double swell = 0.6 + 0.4 * std::sin(2.0 * std::numbers::pi * 3.0 * t);
            samples.push_back(4000.0 * swell * voice + breath(random));
        }
        blocks.push_back(fromSamples(samples));
    }
    return blocks;
}

Blocks silence() {
    return {Block(hc::kBlockBytes, 0)};
}

Blocks fullScaleNoise() {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> full(-32768, 32767);
    Blocks blocks;
    for (int b = 0; b < 16; ++b) {
        std::vector<double> samples;
        for (std::size_t n = 0; n < hc::kBlockSamples; ++n) {
            samples.push_back(full(random));
        }
        blocks.push_back(fromSamples(samples));
    }
    return blocks;
}

struct Monitor {
    std::unique_ptr<hc::AppState> state = hc::buildAppState();
    hc::OffscreenCanvases canvases{hc::kBackgroundColor};
    Monitor() {
        hc::setBarsAtRest(*state);
        canvases.buildSurfaces(*state);
        state->scaleDivisor = 256;
    }
    ~Monitor() { hc::releaseDrawSurfaces(*state); }
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;
};

using Draw = void (*)(hc::AppState&, std::span<const std::uint8_t>);

void perBlock(benchmark::State& run, Draw draw, const Blocks& blocks) {
    Monitor monitor;
    std::size_t next = 0;
    for (auto _ : run) {
        draw(*monitor.state, blocks[next]);
        next = (next + 1) % blocks.size();
        benchmark::ClobberMemory();
    }
}

// A memset-speed clear: one row, then block copies of it.
void fillFast(hc::Image& image) {
    std::fill_n(image.row(0), image.width, hc::kBackgroundColor);
    for (int y = 1; y < image.height; ++y) {
        std::memcpy(image.row(y), image.row(0), static_cast<std::size_t>(image.width) * 4);
    }
}

// The floor: what any way of showing the two displays must at least do per block.
void floorWork(benchmark::State& run) {
    const Blocks blocks = speechLike();
    hc::Image trace(256, 110);
    hc::Image spectrum(256, 72);
    hc::Image traceFront(256, 110);
    hc::Image spectrumFront(256, 72);
    std::mutex frontLock;
    hc::FftwBuffer re(hc::kFftPoints);
    hc::FftwBuffer im(hc::kFftPoints);
    fftw_iodim dim{static_cast<int>(hc::kFftPoints), 1, 1};
    fftw_plan plan = fftw_plan_guru_split_dft(1, &dim, 0, nullptr, re.data(), im.data(), re.data(),
                                              im.data(), FFTW_ESTIMATE);
    std::size_t next = 0;
    for (auto _ : run) {
        fillFast(trace);
        {
            std::lock_guard lock(frontLock);
            std::memcpy(traceFront.pixels.data(), trace.pixels.data(), std::size_t{256} * 110 * 4);
        }
        const Block& block = blocks[next];
        for (std::size_t n = 0; n < hc::kFftPoints; ++n) {
            re[n] = hc::sampleAt(block, n);
            im[n] = 0.0;
        }
        fftw_execute(plan);
        fillFast(spectrum);
        {
            std::lock_guard lock(frontLock);
            std::memcpy(spectrumFront.pixels.data(), spectrum.pixels.data(),
                        std::size_t{256} * 64 * 4);
        }
        next = (next + 1) % blocks.size();
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
}

constexpr const char* kFloorName = "monitor/floor (baseline)";

// What a whole notification may cost, as a multiple of the floor.
struct Goal {
    const char* name;
    double ratio;
};
constexpr Goal kGoals[] = {{"monitor/notification/speech", 3.0},
                           {"monitor/notification/noise", 5.0}};

// Prints every run as usual, then each one's time as a multiple of the floor's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // CPU time: on a shared machine the wall clock also counts time the run waited.
            // With repetitions the median stands for the benchmark.
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((single || median) && run.iterations > 0) {
                const std::string name = run.run_name.str();
                if (!times_.contains(name)) {
                    order_.push_back(name);
                }
                times_[name] =
                    run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto floor = times_.find(kFloorName);
        if (floor == times_.end() || floor->second <= 0.0) {
            return;
        }
        std::printf("\nper block, as a multiple of the floor (%.2f us):\n", floor->second * 1e6);
        for (const std::string& name : order_) {
            std::printf("  %-40s %6.2f us  %5.2fx\n", name.c_str(), times_[name] * 1e6,
                        times_[name] / floor->second);
        }
        for (const Goal& goal : kGoals) {
            const auto found = times_.find(goal.name);
            if (found != times_.end()) {
                const double ratio = found->second / floor->second;
                std::printf("goal: %-34s within %.0fx of the floor: %s (%.2fx)\n", goal.name,
                            goal.ratio, ratio <= goal.ratio ? "met" : "missed", ratio);
            }
        }
    }

private:
    std::map<std::string, double> times_;
    std::vector<std::string> order_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RegisterBenchmark(kFloorName, floorWork);
    const struct {
        const char* name;
        Draw draw;
    } displays[] = {{"drawTrace", hc::drawTrace},
                    {"drawSpectrum", hc::drawSpectrum},
                    {"notification", hc::drawBlock}};
    const struct {
        const char* name;
        Blocks blocks;
    } inputs[] = {{"speech", speechLike()}, {"silence", silence()}, {"noise", fullScaleNoise()}};
    for (const auto& display : displays) {
        for (const auto& input : inputs) {
            const std::string name = std::string("monitor/") + display.name + "/" + input.name;
            benchmark::RegisterBenchmark(name.c_str(), perBlock, display.draw, input.blocks);
        }
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
