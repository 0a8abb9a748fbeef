/*
 * Turns 16-bit samples into level figures and a verdict, and turns those figures into report lines
 * and JSON. Samples enter through addBytes or add, which cut them at chunk boundaries so that
 * accumulate fills the chunk in progress and closeChunk moves it into a ring of remembered chunks.
 * figures and recentPeakDbfs read the newest chunks back through newest, total them, and measure
 * peak and power around the mean of those same chunks. The text, key and report functions only
 * format a LevelFigures that has already been worked out.
 */
#include "monitor/level.h"

#include "runtime/files/json.h"
#include "runtime/language/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace hc {

namespace {

// Only −32768 reaches this magnitude, so no 16-bit sample reads above 0 dBFS.
constexpr double kFullScale = 32768.0;

// Zero and negative amplitudes have no logarithm, so they read as the floor. Example: 32768 / 1000
// ≈ 32.8 gives 20·log10(0.001) = −60 dBFS.
double amplitudeDbfs(double amplitude) {
    if (amplitude <= 0.0) {
        return kFloorDbfs;
    }
    return std::max(kFloorDbfs, 20.0 * std::log10(amplitude / kFullScale));
}

// Power is amplitude squared, so it takes 10·log10 against 32768². A square wave at ±16384 has a
// power of 16384² and reads −6.0 dBFS, the same as its peak.
double powerDbfs(double power) {
    if (power <= 0.0) {
        return kFloorDbfs;
    }
    return std::max(kFloorDbfs, 10.0 * std::log10(power / (kFullScale * kFullScale)));
}

// The inverse of amplitudeDbfs, without the floor: −60 dBFS gives about 32.77.
double amplitudeOf(double dbfs) {
    return kFullScale * std::pow(10.0, dbfs / 20.0);
}

// The least integer magnitude at or above a level.
std::int32_t sampleAtOrAbove(double dbfs) {
    // With the default clip level of −1 dBFS this is 32768·10^(−0.05) ≈ 29204.5, so 29205.
    return static_cast<std::int32_t>(std::ceil(amplitudeOf(dbfs)));
}

// Rounds up to whole chunks: 1000 ms over 32 ms chunks is 31.25, so 32 chunks; 0 ms gives 0.
std::size_t chunksFor(std::chrono::milliseconds span) {
    const auto chunk = kChunkDuration.count();
    return static_cast<std::size_t>((span.count() + chunk - 1) / chunk);
}

struct Totals {
    std::size_t samples = 0;
    std::int64_t sum = 0;
    double sumSquares = 0.0;
    std::uint64_t clipped = 0;
};

// An empty list gives all zeros, which callers detect through samples == 0.
Totals totalOf(const std::vector<LevelMeter::Chunk>& chunks) {
    Totals t;
    for (const LevelMeter::Chunk& c : chunks) {
        t.samples += c.count;
        t.sum += c.sum;
        t.sumSquares += static_cast<double>(c.sumSquares);
        t.clipped += c.clipped;
    }
    return t;
}

// The largest distance of any sample from `mean`.
double peakAround(const std::vector<LevelMeter::Chunk>& chunks, double mean) {
    double peak = 0.0;
    for (const LevelMeter::Chunk& c : chunks) {
        if (c.count > 0) {
            peak = std::max({peak, c.high - mean, mean - c.low});
        }
    }
    return peak;
}

// Mean square distance from `mean`; exact sums keep a large offset from eating the signal.
double powerAround(double sumSquares, double sum, double count, double mean) {
    if (count <= 0.0) {
        return 0.0;
    }
    return std::max(0.0, sumSquares / count - 2.0 * mean * sum / count + mean * mean);
}

} // namespace

// A value outside the enum falls back to the silent key.
std::string_view verdictKey(Verdict verdict) {
    switch (verdict) {
    case Verdict::NoMicrophone:
        return "no-microphone";
    case Verdict::Silent:
        return "silent";
    case Verdict::Quiet:
        return "quiet";
    case Verdict::Ok:
        return "ok";
    case Verdict::Clipping:
        return "clipping";
    }
    return "silent";
}

std::string verdictText(Verdict verdict) {
    switch (verdict) {
    case Verdict::NoMicrophone:
        return HC_TR("Level", "没有麦克风");
    case Verdict::Silent:
        return HC_TR("Level", "没有声音");
    case Verdict::Quiet:
        return HC_TR("Level", "声音偏小");
    case Verdict::Ok:
        return HC_TR("Level", "正常");
    case Verdict::Clipping:
        return HC_TR("Level", "声音过大");
    }
    return HC_TR("Level", "没有声音");
}

// The rate is raised to at least 1 so that neither the chunk size nor the seconds of figures
// divide by zero. Example: 48000 × 32 / 1000 = 1536 samples per chunk, and 1000 ms remembered
// gives 32 chunks; zero or negative remembers everything.
LevelMeter::LevelMeter(std::uint32_t samplesPerSecond, std::chrono::milliseconds remembered,
                       LevelThresholds thresholds)
    : samplesPerSecond_(std::max<std::uint32_t>(samplesPerSecond, 1)),
      chunkSamples_(std::max<std::size_t>(
          1, static_cast<std::size_t>(std::lround(static_cast<double>(samplesPerSecond_) *
                                                  static_cast<double>(kChunkDuration.count()) /
                                                  1000.0)))),
      capacity_(remembered.count() > 0 ? chunksFor(remembered) : 0), thresholds_(thresholds),
      soundAmplitude_(amplitudeOf(thresholds.silentDbfs)),
      clipSample_(sampleAtOrAbove(thresholds.clipDbfs)) {
    // The ring's whole size is reserved up front; with capacity 0 nothing is reserved and the
    // vector grows as it goes.
    chunks_.reserve(capacity_);
}

void LevelMeter::accumulate(std::span<const std::int16_t> run) {
    if (run.empty()) {
        return;
    }
    // A tight pass over the run, then one merge: the capture thread pays this for every block.
    std::int32_t low = run[0];
    std::int32_t high = run[0];
    std::int64_t sum = 0;
    std::int64_t sumSquares = 0;
    std::uint32_t clipped = 0;
    for (const std::int16_t s : run) {
        const std::int32_t v = s;
        low = std::min(low, v);
        high = std::max(high, v);
        sum += v;
        sumSquares += static_cast<std::int64_t>(v * v); // at most 2^30: fits in 32 bits
        // The magnitude in 32 bits: −32768 has none in 16.
        clipped += (v < 0 ? -v : v) >= clipSample_ ? 1U : 0U;
    }
    // The first run of a chunk sets low and high outright. Chunk's defaults of 0 are not samples:
    // a chunk of only positive samples would otherwise keep a low of 0.
    if (current_.count == 0) {
        current_.low = low;
        current_.high = high;
    } else {
        current_.low = std::min(current_.low, low);
        current_.high = std::max(current_.high, high);
    }
    current_.sum += sum;
    current_.sumSquares += sumSquares;
    current_.clipped += clipped;
    current_.count += static_cast<std::uint32_t>(run.size());
    // Equality is enough, because add cuts runs so that count never passes chunkSamples_.
    if (current_.count == chunkSamples_) {
        closeChunk();
    }
}

// The vector grows until it holds capacity_ chunks, then each new chunk overwrites the oldest and
// oldest_ moves on. Example: with capacity 32, the 33rd chunk replaces slot 0 and oldest_ becomes
// 1. With capacity 0 it grows without bound.
void LevelMeter::closeChunk() {
    if (capacity_ == 0 || chunks_.size() < capacity_) {
        chunks_.push_back(current_);
    } else {
        chunks_[oldest_] = current_;
        oldest_ = (oldest_ + 1) % capacity_;
    }
    current_ = Chunk{};
}

// Each take is the room left in the current chunk. Example: with 1536-sample chunks, 1000 already
// filled and 2000 samples fed, 536 are taken and close the chunk, then the other 1464 start the
// next one.
void LevelMeter::add(std::span<const std::int16_t> samples) {
    while (!samples.empty()) {
        const std::size_t take = std::min(samples.size(), chunkSamples_ - current_.count);
        accumulate(samples.first(take));
        samples = samples.subspan(take);
    }
}

// Decodes in batches of up to 512 into a stack buffer, low byte first. Example: bytes 0x00, 0x80
// make 0x8000, which becomes −32768 as int16. The loop stops while one byte is left, so an odd
// last byte is never read.
void LevelMeter::addBytes(std::span<const std::uint8_t> bytes) {
    std::array<std::int16_t, 512> decoded{};
    while (bytes.size() >= 2) {
        const std::size_t count = std::min(decoded.size(), bytes.size() / 2);
        for (std::size_t i = 0; i < count; ++i) {
            const auto word = static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
            decoded[i] = static_cast<std::int16_t>(word);
        }
        add(std::span<const std::int16_t>(decoded.data(), count));
        bytes = bytes.subspan(2 * count);
    }
}

// The capacity and the reserved storage are kept; only what was heard goes.
void LevelMeter::clear() {
    chunks_.clear();
    oldest_ = 0;
    current_ = Chunk{};
}

// One slot of `count` goes to the chunk being filled when it holds samples, the rest to closed
// chunks in age order. Example: 5 closed chunks, a partial one and count 3 give closed chunks 3
// and 4, then the partial one. A count of 0 gives nothing.
std::vector<LevelMeter::Chunk> LevelMeter::newest(std::size_t count) const {
    std::vector<Chunk> out;
    const bool partial = current_.count > 0;
    const std::size_t whole = std::min(chunks_.size(), count - (partial && count > 0 ? 1 : 0));
    out.reserve(whole + 1);
    // chunks_ in age order starts at oldest_ once the ring is full, at 0 before.
    for (std::size_t i = chunks_.size() - whole; i < chunks_.size(); ++i) {
        out.push_back(chunks_[(oldest_ + i) % chunks_.size()]);
    }
    if (partial && count > 0) {
        out.push_back(current_);
    }
    return out;
}

// The mean is taken over the same chunks as the peak, so a fixed offset does not read as level. A
// span longer than the memory is cut to what the ring holds.
double LevelMeter::recentPeakDbfs(std::chrono::milliseconds span) const {
    const std::vector<Chunk> chunks = newest(chunksFor(span));
    const Totals t = totalOf(chunks);
    if (t.samples == 0) {
        return kFloorDbfs;
    }
    const double mean = static_cast<double>(t.sum) / static_cast<double>(t.samples);
    return amplitudeDbfs(peakAround(chunks, mean));
}

LevelFigures LevelMeter::figures() const {
    // Asking for one more than the closed chunks takes all of them, plus the partial one when it
    // has samples.
    const std::vector<Chunk> chunks = newest(chunks_.size() + 1);
    const Totals t = totalOf(chunks);
    LevelFigures f;
    f.samples = t.samples;
    // Samples across every channel over a rate that counts every channel, so this is time, not
    // sample-time per channel.
    f.seconds = static_cast<double>(t.samples) / samplesPerSecond_;
    if (t.samples == 0) {
        return f;
    }
    const auto n = static_cast<double>(t.samples);
    const double mean = static_cast<double>(t.sum) / n;
    const double peak = peakAround(chunks, mean);
    f.peakDbfs = amplitudeDbfs(peak);
    f.rmsDbfs = powerDbfs(powerAround(t.sumSquares, static_cast<double>(t.sum), n, mean));

    // Each chunk's power is measured around the overall mean, not the chunk's own, so a chunk
    // lying off the mean counts as loud.
    std::vector<double> powers;
    powers.reserve(chunks.size());
    for (const Chunk& c : chunks) {
        powers.push_back(powerAround(static_cast<double>(c.sumSquares), static_cast<double>(c.sum),
                                     c.count, mean));
    }
    // The quietest tenth, at least one: 32 chunks give 3, and 5 chunks give 1. nth_element leaves
    // the smallest powers in front, in no order, which the sum below does not need.
    const std::size_t quietest = std::max<std::size_t>(1, powers.size() / 10);
    std::nth_element(powers.begin(), powers.begin() + static_cast<std::ptrdiff_t>(quietest - 1),
                     powers.end());
    double quietPower = 0.0;
    for (std::size_t i = 0; i < quietest; ++i) {
        quietPower += powers[i];
    }
    f.noiseFloorDbfs = powerDbfs(quietPower / static_cast<double>(quietest));
    f.clippedPercent = 100.0 * static_cast<double>(t.clipped) / n;

    // Clipping comes first: a converter pinned at full scale is the loudest fault there is, even
    // when the pinned samples do not move.
    if (f.clippedPercent > thresholds_.clipSharePercent) {
        f.verdict = Verdict::Clipping;
    } else if (peak <= soundAmplitude_) {
        f.verdict = Verdict::Silent;
    } else if (f.peakDbfs < thresholds_.quietDbfs) {
        f.verdict = Verdict::Quiet;
    } else {
        f.verdict = Verdict::Ok;
    }
    return f;
}

std::string levelReportText(std::string_view input, std::string_view description,
                            const LevelFigures& figures) {
    // The description joins in parentheses only when it adds something: an input "hw:0" with
    // description "USB" gives "hw:0 (USB)".
    std::string name(input);
    if (!description.empty() && description != input) {
        name += " (" + std::string(description) + ")";
    }
    // The verdict's code stays as scripts read it, beside the words.
    return withArgs(HC_TR("Level", "麦克风: %1"), {name}) + "\n" +
           withArgs(HC_TR("Level", "时长: %1 s"), {fixedDecimal(figures.seconds, 2)}) + "\n" +
           withArgs(HC_TR("Level", "峰值: %1 dBFS"), {fixedDecimal(figures.peakDbfs, 1)}) + "\n" +
           withArgs(HC_TR("Level", "均方根: %1 dBFS"), {fixedDecimal(figures.rmsDbfs, 1)}) + "\n" +
           withArgs(HC_TR("Level", "底噪: %1 dBFS"), {fixedDecimal(figures.noiseFloorDbfs, 1)}) +
           "\n" +
           withArgs(HC_TR("Level", "削波: %1 %"), {fixedDecimal(figures.clippedPercent, 3)}) +
           "\n" +
           withArgs(HC_TR("Level", "结论: %1 (%2)"),
                    {verdictText(figures.verdict), verdictKey(figures.verdict)}) +
           "\n";
}

std::string levelReportJson(std::string_view input, const LevelFigures& figures) {
    return levelReportObject(input, figures).line();
}

// Decimals: seconds 3, levels 1, clipped share 3. noMicrophoneReportObject writes the same keys,
// so a script always sees one shape.
JsonObject levelReportObject(std::string_view input, const LevelFigures& figures) {
    JsonObject report;
    report.text("input", input)
        .number("seconds", figures.seconds, 3)
        .number("peak_dbfs", figures.peakDbfs, 1)
        .number("rms_dbfs", figures.rmsDbfs, 1)
        .number("noise_floor_dbfs", figures.noiseFloorDbfs, 1)
        .number("clipped_percent", figures.clippedPercent, 3)
        .text("verdict", verdictKey(figures.verdict));
    return report;
}

std::string noMicrophoneReportJson(std::string_view input) {
    return noMicrophoneReportObject(input).line();
}

JsonObject noMicrophoneReportObject(std::string_view input) {
    JsonObject report;
    // An empty input is written as null, not as an empty string.
    if (input.empty()) {
        report.null("input");
    } else {
        report.text("input", input);
    }
    for (const char* figure :
         {"seconds", "peak_dbfs", "rms_dbfs", "noise_floor_dbfs", "clipped_percent"}) {
        report.null(figure);
    }
    report.text("verdict", verdictKey(Verdict::NoMicrophone));
    return report;
}

std::string liveLevelText(double peakDbfs, Verdict verdict) {
    return withArgs(HC_TR("Level", "电平 %1 dBFS %2"),
                    {fixedDecimal(peakDbfs, 1), verdictText(verdict)});
}

// The clipped share has one decimal here, against three in the script report.
std::string recordingLevelText(const LevelFigures& figures, bool cutShort) {
    // The verdict first: a status part too narrow for the whole line still shows it.
    const std::string verdict =
        cutShort
            ? withArgs(HC_TR("Level", "录音被中断 (%1 秒)"), {fixedDecimal(figures.seconds, 1)})
            : withArgs(HC_TR("Level", "录音 %1"), {verdictText(figures.verdict)});
    return withArgs(HC_TR("Level", "%1: 峰值 %2 均方根 %3 底噪 %4 dBFS 削波 %5%"),
                    {verdict, fixedDecimal(figures.peakDbfs, 1), fixedDecimal(figures.rmsDbfs, 1),
                     fixedDecimal(figures.noiseFloorDbfs, 1),
                     fixedDecimal(figures.clippedPercent, 1)});
}

} // namespace hc
