#include "speakers/speaker_check.h"

#include "runtime/files/json.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <limits>
#include <numbers>
#include <random>

namespace hc {

namespace {

constexpr double kFullScale = 32768.0;
constexpr double kLowEdgeHz = 200.0;
constexpr double kHighEdgeHz = 5000.0;
constexpr int kFadeMs = 5; // raised-cosine ends, so a burst starts and stops without a click
// Lags this close to the peak belong to its main lobe (the burst's own autocorrelation, a few
// samples wide at this bandwidth) and are left out of the spread the peak is compared with.
constexpr std::ptrdiff_t kLobeSamples = 32;

constexpr std::size_t samplesOf(int ms) {
    return static_cast<std::size_t>(ms) * kProbeRateHz / 1000;
}

// A second-order section (the audio cookbook's low- and high-pass at Q = 1/sqrt(2)).
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    static Biquad make(double hz, bool highPass) {
        const double w = 2.0 * std::numbers::pi * hz / kProbeRateHz;
        const double alpha = std::sin(w) / std::numbers::sqrt2;
        const double c = std::cos(w);
        const double a0 = 1.0 + alpha;
        Biquad q;
        q.b1 = (highPass ? -(1.0 + c) : (1.0 - c)) / a0;
        q.b0 = (highPass ? (1.0 + c) / 2.0 : (1.0 - c) / 2.0) / a0;
        q.b2 = q.b0;
        q.a1 = -2.0 * c / a0;
        q.a2 = (1.0 - alpha) / a0;
        return q;
    }
    double run(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// The burst's band: the recording and the burst both pass it before they are compared, so noise
// and hum outside the band (mains hum, rumble, hiss above 5 kHz) do not dilute the match. The
// same filter on both leaves the lag of the peak where it was.
void bandPass(std::vector<double>& samples) {
    Biquad low1 = Biquad::make(kHighEdgeHz, false);
    Biquad low2 = Biquad::make(kHighEdgeHz, false);
    Biquad high = Biquad::make(kLowEdgeHz, true);
    for (double& v : samples) {
        v = high.run(low2.run(low1.run(v)));
    }
}

// The burst of one channel before scaling: band-limited noise, zero mean, faded at both ends.
// std::mt19937 is specified to the bit, and the uniform numbers are taken from it by our own
// arithmetic, so the same seed gives the same burst with every standard library.
std::vector<double> rawBurst(int channel, std::uint32_t seed) {
    std::mt19937 random(seed * 2U + static_cast<std::uint32_t>(channel));
    const std::size_t count = samplesOf(kProbeBurstMs);
    // The filters settle on noise ahead of the burst, so its start is as broadband as the rest.
    const std::size_t settle = samplesOf(50);
    Biquad low1 = Biquad::make(kHighEdgeHz, false);
    Biquad low2 = Biquad::make(kHighEdgeHz, false);
    Biquad high = Biquad::make(kLowEdgeHz, true);
    std::vector<double> out;
    out.reserve(count);
    for (std::size_t n = 0; n < settle + count; ++n) {
        const double white = static_cast<double>(random()) / 4294967295.0 * 2.0 - 1.0;
        const double y = high.run(low2.run(low1.run(white)));
        if (n >= settle) {
            out.push_back(y);
        }
    }
    double mean = 0.0;
    for (double v : out) {
        mean += v;
    }
    mean /= static_cast<double>(out.size());
    const std::size_t fade = samplesOf(kFadeMs);
    for (std::size_t n = 0; n < count; ++n) {
        double gain = 1.0;
        const std::size_t edge = std::min(n, count - 1 - n);
        if (edge < fade) {
            gain = 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(edge) /
                                        static_cast<double>(fade));
        }
        out[n] = (out[n] - mean) * gain;
    }
    return out;
}

std::vector<std::int16_t> scaledBurst(int channel, std::uint32_t seed,
                                      const ProbeThresholds& thresholds) {
    const std::vector<double> raw = rawBurst(channel, seed);
    double power = 0.0;
    for (double v : raw) {
        power += v * v;
    }
    power /= static_cast<double>(raw.size());
    const double gain = kFullScale * std::pow(10.0, thresholds.burstRmsDbfs / 20.0) /
                        std::sqrt(std::max(power, 1e-30));
    std::vector<std::int16_t> out;
    out.reserve(raw.size());
    for (double v : raw) {
        out.push_back(
            static_cast<std::int16_t>(std::clamp(std::lround(v * gain), -32768L, 32767L)));
    }
    return out;
}

// In-place radix-2 transform of a power-of-two length; `inverse` without the 1/n.
void transform(std::vector<std::complex<double>>& data, bool inverse) {
    const std::size_t n = data.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1U;
        for (; (j & bit) != 0; bit >>= 1U) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(data[i], data[j]);
        }
    }
    for (std::size_t len = 2; len <= n; len <<= 1U) {
        const double angle = 2.0 * std::numbers::pi / static_cast<double>(len) * (inverse ? 1 : -1);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0, 0.0);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = data[i + k];
                const std::complex<double> v = data[i + k + len / 2] * w;
                data[i + k] = u + v;
                data[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

// Finds one channel's burst in the recording. `x` is the recording with its mean taken off and
// passed through the burst's band;
// `expectedStart` the fractional index where the burst would start with no delay.
ChannelResult findBurst(const std::vector<double>& x, const std::vector<std::int16_t>& played,
                        double expectedStart, const ProbeThresholds& thresholds) {
    std::vector<double> burst(played.begin(), played.end());
    bandPass(burst);
    ChannelResult result;
    const auto n = static_cast<std::ptrdiff_t>(burst.size());
    const auto size = static_cast<std::ptrdiff_t>(x.size());
    // Lags are whole samples from `base`; the fraction of expectedStart is added back at the end.
    const auto base = static_cast<std::ptrdiff_t>(std::floor(expectedStart));
    const double fraction = expectedStart - static_cast<double>(base);
    const std::ptrdiff_t first =
        std::max<std::ptrdiff_t>(0, base - static_cast<std::ptrdiff_t>(samplesOf(-kEarliestMs)));
    const std::ptrdiff_t last = std::min<std::ptrdiff_t>(
        size - n, base + static_cast<std::ptrdiff_t>(samplesOf(kLatestMs)));
    if (n == 0 || last < first) {
        return result;
    }
    const std::ptrdiff_t lags = last - first + 1;

    std::size_t m = 1;
    while (m < static_cast<std::size_t>(lags + n)) {
        m <<= 1U;
    }
    std::vector<std::complex<double>> seg(m);
    std::vector<std::complex<double>> ref(m);
    for (std::ptrdiff_t i = 0; i < lags - 1 + n; ++i) {
        seg[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(first + i)];
    }
    double refEnergy = 0.0;
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const double v = burst[static_cast<std::size_t>(i)];
        ref[static_cast<std::size_t>(i)] = v;
        refEnergy += v * v;
    }
    transform(seg, false);
    transform(ref, false);
    for (std::size_t i = 0; i < m; ++i) {
        seg[i] *= std::conj(ref[i]);
    }
    transform(seg, true);

    // Energy of the recording under the burst at each lag, from running sums.
    std::vector<double> prefix(static_cast<std::size_t>(lags + n) + 1, 0.0);
    for (std::ptrdiff_t i = 0; i < lags - 1 + n; ++i) {
        const double v = x[static_cast<std::size_t>(first + i)];
        prefix[static_cast<std::size_t>(i) + 1] = prefix[static_cast<std::size_t>(i)] + v * v;
    }
    std::vector<double> ncc(static_cast<std::size_t>(lags), 0.0);
    std::ptrdiff_t best = 0;
    for (std::ptrdiff_t j = 0; j < lags; ++j) {
        const double dot = seg[static_cast<std::size_t>(j)].real() / static_cast<double>(m);
        const double energy =
            prefix[static_cast<std::size_t>(j + n)] - prefix[static_cast<std::size_t>(j)];
        // Below a thousandth of one step of the 16-bit scale per sample there is nothing to hear,
        // and rounding in the sums could make a ratio of nothing look like a match.
        if (energy > static_cast<double>(n) * 1e-3 && refEnergy > 0.0) {
            ncc[static_cast<std::size_t>(j)] = dot / std::sqrt(energy * refEnergy);
        }
        if (std::abs(ncc[static_cast<std::size_t>(j)]) >
            std::abs(ncc[static_cast<std::size_t>(best)])) {
            best = j;
        }
    }
    const double peak = std::abs(ncc[static_cast<std::size_t>(best)]);

    // The spread of the correlation away from the peak's main lobe.
    double sum = 0.0;
    double sumSquares = 0.0;
    std::size_t counted = 0;
    for (std::ptrdiff_t j = 0; j < lags; ++j) {
        if (std::abs(j - best) <= kLobeSamples) {
            continue;
        }
        const double v = ncc[static_cast<std::size_t>(j)];
        sum += v;
        sumSquares += v * v;
        ++counted;
    }
    double sigmas = 0.0;
    if (counted > 1) {
        const double mean = sum / static_cast<double>(counted);
        const double spread =
            std::sqrt(std::max(0.0, sumSquares / static_cast<double>(counted) - mean * mean));
        sigmas = spread > 0.0 ? peak / spread
                              : (peak > 0.0 ? std::numeric_limits<double>::infinity() : 0.0);
    }

    // The peak's position to a fraction of a sample: the vertex of the parabola through it and
    // its neighbours, taken on the side of the peak's sign.
    double offset = 0.0;
    if (best > 0 && best + 1 < lags) {
        const double sign = ncc[static_cast<std::size_t>(best)] < 0.0 ? -1.0 : 1.0;
        const double a = sign * ncc[static_cast<std::size_t>(best - 1)];
        const double b = sign * ncc[static_cast<std::size_t>(best)];
        const double c = sign * ncc[static_cast<std::size_t>(best + 1)];
        const double curve = a - 2.0 * b + c;
        if (curve < 0.0) {
            offset = std::clamp(0.5 * (a - c) / curve, -0.5, 0.5);
        }
    }
    const double start = static_cast<double>(first + best) + offset;
    result.correlation = peak;
    result.delayMs = (start - static_cast<double>(base) - fraction) * 1000.0 / kProbeRateHz;
    result.heard = peak >= thresholds.heardCorrelation && sigmas >= thresholds.heardSigmas;
    if (result.heard) {
        // The part of the recording that is the burst: its projection on the burst, so the room's
        // noise under it does not count; the gain found in the band applies to the whole burst.
        const double dot = seg[static_cast<std::size_t>(best)].real() / static_cast<double>(m);
        const double gain = std::abs(dot) / refEnergy;
        double playedEnergy = 0.0;
        for (const std::int16_t v : played) {
            playedEnergy += static_cast<double>(v) * v;
        }
        const double rms = gain * std::sqrt(playedEnergy / static_cast<double>(n));
        result.levelDbfs =
            rms > 0.0 ? std::max(-120.0, 20.0 * std::log10(rms / kFullScale)) : -120.0;
    }
    return result;
}

std::string decimal(double value, int places) {
    return fixedDecimal(value, places);
}

std::string channelText(const std::string& name, const ChannelResult& channel) {
    std::string out = name;
    out += ": ";
    if (!channel.heard) {
        return out + HC_TR("Speakers", "没有听到");
    }
    out += HC_TR("Speakers", "听到");
    if (channel.levelDbfs) {
        // A true minus sign, as the level elsewhere in the window is written.
        const double level = std::round(*channel.levelDbfs);
        out += ' ';
        out += level < 0.0 ? "\u2212" + decimal(-level, 0) : decimal(level, 0);
        out += " dBFS";
    }
    return out;
}

} // namespace

std::size_t probeBurstStart(int channel) {
    return samplesOf(kProbeLeadMs + (channel == 0 ? 0 : kProbeSpacingMs));
}

std::size_t probeFrames() {
    return samplesOf(kProbeLeadMs + kProbeSpacingMs + kProbeBurstMs + kProbeTailMs);
}

std::size_t probeRecordFrames() {
    return samplesOf(kProbeLeadMs + kProbeSpacingMs + kProbeBurstMs + kLatestMs);
}

std::vector<std::int16_t> probeBurst(int channel, std::uint32_t seed,
                                     const ProbeThresholds& thresholds) {
    return scaledBurst(channel, seed, thresholds);
}

std::vector<std::int16_t> probeSignal(std::uint32_t seed, const ProbeThresholds& thresholds) {
    std::vector<std::int16_t> out(probeFrames() * 2, 0);
    for (int channel = 0; channel < 2; ++channel) {
        const std::vector<std::int16_t> burst = scaledBurst(channel, seed, thresholds);
        const std::size_t start = probeBurstStart(channel);
        for (std::size_t n = 0; n < burst.size(); ++n) {
            out[(start + n) * 2 + static_cast<std::size_t>(channel)] = burst[n];
        }
    }
    return out;
}

SpeakerResult analyseProbe(const ProbeRecording& recording, std::uint32_t seed,
                           const ProbeThresholds& thresholds) {
    SpeakerResult result;
    result.timed = recording.timed;
    std::vector<double> x(recording.samples.begin(), recording.samples.end());
    if (!x.empty()) {
        double mean = 0.0;
        for (double v : x) {
            mean += v;
        }
        mean /= static_cast<double>(x.size());
        for (double& v : x) {
            v -= mean;
        }
        bandPass(x);
    }
    for (int channel = 0; channel < 2; ++channel) {
        const std::vector<std::int16_t> burst = scaledBurst(channel, seed, thresholds);
        double expected = recording.playStart + static_cast<double>(probeBurstStart(channel));
        const std::size_t middle = probeBurstStart(channel) + burst.size() / 2;
        for (const ProbeRecording::Shift& shift : recording.shifts) {
            expected += shift.from <= middle ? shift.samples : 0.0;
        }
        (channel == 0 ? result.left : result.right) = findBurst(x, burst, expected, thresholds);
    }
    const ChannelResult* best = nullptr;
    for (const ChannelResult* channel : {&result.left, &result.right}) {
        if (channel->heard && (best == nullptr || channel->correlation > best->correlation)) {
            best = channel;
        }
    }
    result.confidence = best != nullptr
                            ? best->correlation
                            : std::max(result.left.correlation, result.right.correlation);
    // Without the server's timing the lag is from wherever the recording began: not a round trip.
    if (recording.timed && best != nullptr && best->correlation >= thresholds.delayCorrelation) {
        result.roundTripMs = best->delayMs;
    }
    return result;
}

std::string speakerResultText(const SpeakerResult& result) {
    std::string out = channelText(HC_TR("Speakers", "左声道"), result.left);
    out += "; ";
    out += channelText(HC_TR("Speakers", "右声道"), result.right);
    out += "; ";
    out += HC_TR("Speakers", "延迟");
    out += ' ';
    if (result.roundTripMs) {
        out += decimal(std::round(*result.roundTripMs), 0);
        out += " ms";
    } else {
        out += HC_TR("Speakers", "无法测量");
    }
    return out;
}

std::string speakerResultJson(std::string_view output, std::string_view input,
                              const SpeakerResult& result) {
    const auto number = [](JsonObject& json, std::string_view name,
                           const std::optional<double>& value) {
        if (value) {
            json.number(name, *value, 1);
        } else {
            json.null(name);
        }
    };
    JsonObject json;
    json.text("output", output)
        .text("input", input)
        .boolean("left_heard", result.left.heard)
        .boolean("right_heard", result.right.heard);
    number(json, "left_level_db", result.left.levelDbfs);
    number(json, "right_level_db", result.right.levelDbfs);
    number(json, "round_trip_ms", result.roundTripMs);
    return json.number("confidence", result.confidence, 3).line();
}

} // namespace hc
