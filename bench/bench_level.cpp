// The live level's share of a capture notification: the meter fed one 32 ms block and, every
// eighth block, the status line worked out and posted, beside the notification's own cost (the
// trace and the spectrum of the same block). After the runs each result is printed in CPU time
// and as a share of the notification (the median where --benchmark_repetitions is given).
#include "monitor/band_bars.h"
#include "monitor/capture_block.h"
#include "monitor/displays.h"
#include "monitor/live_level.h"
#include "monitor/offscreen.h"
#include "monitor/surfaces.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using Block = std::vector<std::uint8_t>;
using Blocks = std::vector<Block>;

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

// A voiced sound at conversational level, as the monitor's own benchmark feeds it.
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

// The status line's post goes nowhere: no GUI thread takes it, so each post after the first
// only replaces the text, as it does while a request is pending.
std::shared_ptr<hc::TextPost> unwatchedLine() {
    return std::make_shared<hc::TextPost>();
}

struct Monitor {
    std::unique_ptr<hc::AppState> state = hc::buildAppState();
    hc::OffscreenCanvases canvases{hc::kBackgroundColor};
    explicit Monitor(bool withLevel) {
        hc::setBarsAtRest(*state);
        canvases.buildSurfaces(*state);
        state->scaleDivisor = 256;
        if (withLevel) {
            hc::startLiveLevel(*state, 16000, unwatchedLine());
        }
    }
    ~Monitor() { hc::releaseDrawSurfaces(*state); }
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;
};

void notification(benchmark::State& run, bool withLevel) {
    const Blocks blocks = speechLike();
    Monitor monitor(withLevel);
    std::size_t next = 0;
    for (auto _ : run) {
        hc::drawBlock(*monitor.state, blocks[next]);
        next = (next + 1) % blocks.size();
        benchmark::ClobberMemory();
    }
}

// The level alone, line included, as the notification runs it after the displays.
void levelOnly(benchmark::State& run) {
    const Blocks blocks = speechLike();
    hc::LiveLevel level(16000, unwatchedLine());
    std::size_t next = 0;
    for (auto _ : run) {
        hc::measureBlock(level, blocks[next]);
        next = (next + 1) % blocks.size();
        benchmark::ClobberMemory();
    }
}

// The part paid on the blocks that send a line: the figures over the live span and the text.
void lineOnly(benchmark::State& run) {
    const Blocks blocks = speechLike();
    hc::LevelMeter meter(16000, hc::kLiveLevelSpan);
    for (int i = 0; i < 100; ++i) {
        meter.addBytes(blocks[static_cast<std::size_t>(i) % blocks.size()]);
    }
    for (auto _ : run) {
        const hc::LevelFigures figures = meter.figures();
        std::string line = hc::liveLevelText(figures.peakDbfs, figures.verdict);
        benchmark::DoNotOptimize(line);
    }
}

constexpr const char* kBaseName = "notification (trace + spectrum)";

class ShareReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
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
        const auto base = times_.find(kBaseName);
        if (base == times_.end() || base->second <= 0.0) {
            return;
        }
        std::printf("\nper 32 ms block, beside the notification's own %.2f us:\n",
                    base->second * 1e6);
        for (const std::string& name : order_) {
            std::printf("  %-40s %8.3f us  %6.2f %%\n", name.c_str(), times_[name] * 1e6,
                        100.0 * times_[name] / base->second);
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
    benchmark::RegisterBenchmark(kBaseName, notification, false);
    benchmark::RegisterBenchmark("notification with the level", notification, true);
    benchmark::RegisterBenchmark("level per block (meter + 1/8 line)", levelOnly);
    benchmark::RegisterBenchmark("level line (every 8th block)", lineOnly);
    ShareReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
