#pragma once
// The speakers checked through the microphone: a known signal played on one channel at a time
// (left, then right), and what the microphone recorded meanwhile judged per channel — heard or
// not, how loud it arrived, and how long it took to come back. Pure: no widget, no sound server;
// the window, the command line and the tests share it.
//
// The signal is band-limited noise (200 Hz to 5 kHz, which small speakers and microphones pass
// and a 16 kHz microphone keeps whole), a different stretch of it per channel, made from a seed so
// that the analysis knows exactly what was played. Noise correlates with itself at one lag only,
// and the two channels' stretches do not correlate with each other, so a microphone that hears
// both at once still tells them apart, and the lag of the peak is the delay.
//
// Each channel is found by normalised cross-correlation of its burst with the recording over
// every lag from kEarliestMs to kLatestMs after the burst was played. The recording's mean is
// taken off first, so a constant offset is no sound; the correlation is normalised by the energy
// of the recording under the burst, so a loud recording is not a better match than a quiet one;
// its sign is ignored, so a speaker or microphone wired with reversed polarity is still heard.
//
// "Round trip" is the delay from where the recording says the played signal started
// (ProbeRecording::playStart, placed by the sound layer: see runtime/sound/speaker_probe.h for
// what that includes) to where the burst is found. Where the recording's timing is unknown, the
// delay is measured from the recording's first sample and is not a round trip.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Texts for the user are marked for translation and translated (runtime/language/text.h).
#include "runtime/language/text.h"

namespace hc {

// The played signal's rate and the recording's: the microphone's capture format (mono, 16-bit).
inline constexpr std::uint32_t kProbeRateHz = 16000;

// The layout of the played signal, in milliseconds from its first sample. A short lead of silence
// lets the output start before the first burst (a stream's first block may be cut or faded);
// the right burst starts a second after the left, so a delay up to kLatestMs puts each echo in
// a stretch of the recording where its own burst is searched for.
inline constexpr int kProbeLeadMs = 100;
inline constexpr int kProbeBurstMs = 500;
inline constexpr int kProbeSpacingMs = 1000; // from the left burst's start to the right's
inline constexpr int kProbeTailMs = 100;     // silence after the right burst
// The delays searched. Bluetooth playback adds 100–250 ms to what a wired output takes, and a
// desktop's buffers up to about 200 ms more; a second covers both with room. Reported timing can
// be a little early, so a small negative delay is searched too and reported as it is.
inline constexpr int kEarliestMs = -50;
inline constexpr int kLatestMs = 1000;

// Levels of the played signal and the judgement's lines.
struct ProbeThresholds {
    // The bursts' RMS: loud enough that a microphone a metre away hears them well above a quiet
    // room, 12 dB below full scale so that noise peaks (about 4 times the RMS) never clip.
    double burstRmsDbfs = -16.0;
    // A channel is heard when its correlation peak reaches this. A 500 ms burst of this band has
    // about 4800 degrees of freedom, so noise alone correlates with it by 1/sqrt(4800) = 0.014 in
    // the mean at one lag, and by about 4.5 times that at the highest of the searched lags; over
    // 80 noise recordings the highest seen is 0.076. 0.15 keeps twice that away, and a burst that
    // arrives 10 dB under white room noise (8 dB under it in its band) still reaches 0.37.
    double heardCorrelation = 0.15;
    // ... and stands this many standard deviations above the correlation at the other lags. A hum
    // or a tone that happens to share some of the burst's spectrum raises the correlation at
    // every lag alike; a sound that is the burst raises it at one lag only.
    double heardSigmas = 8.0;
    // Below this correlation a delay is not given: the peak may be a reflection rather than the
    // direct sound, or sit a few samples off in the noise.
    double delayCorrelation = 0.3;
};

// The played signal: interleaved stereo 16-bit samples at kProbeRateHz, left burst on the left
// channel only, then the right burst on the right channel only.
std::vector<std::int16_t> probeSignal(std::uint32_t seed = 1, const ProbeThresholds& = {});
// One channel's burst alone (0 left, 1 right), mono, as it sits in probeSignal().
std::vector<std::int16_t> probeBurst(int channel, std::uint32_t seed = 1,
                                     const ProbeThresholds& = {});
// Where a channel's burst starts in the played signal, in samples.
std::size_t probeBurstStart(int channel);
// The played signal's length, and how long to record so that the latest delay still fits.
std::size_t probeFrames();
std::size_t probeRecordFrames();

// What the microphone recorded: mono 16-bit samples at kProbeRateHz, and where in them (a
// fractional sample index, before the first sample when negative) the first played sample
// started its round trip. `timed` says whether that position came from the sound server's
// timing; without it, 0.
struct ProbeRecording {
    std::span<const std::int16_t> samples;
    double playStart = 0.0;
    bool timed = false;
    // Where the playback fell behind after its start: from played sample `from` on, the signal
    // started `samples` later than playStart says (less than 0: earlier). A burst is looked for
    // with the shifts before its middle.
    struct Shift {
        std::size_t from = 0;
        double samples = 0.0;
    };
    std::span<const Shift> shifts;
};

struct ChannelResult {
    bool heard = false;
    std::optional<double> levelDbfs; // RMS of the burst as it arrived; only when heard
    double correlation = 0.0;        // the peak's normalised correlation, 0 to 1
    double delayMs = 0.0;            // the peak's lag (meaningful when heard)
};

struct SpeakerResult {
    ChannelResult left;
    ChannelResult right;
    // The round trip (see above) from the more confident heard channel; none when no channel was
    // heard, its correlation is below delayCorrelation, or the recording is not timed.
    std::optional<double> roundTripMs;
    // The correlation the delay was (or would have been) taken from: the best channel's, 0 to 1.
    double confidence = 0.0;
    bool timed = false;
    bool bothHeard() const { return left.heard && right.heard; }
};

SpeakerResult analyseProbe(const ProbeRecording& recording, std::uint32_t seed = 1,
                           const ProbeThresholds& = {});

// "左声道: 听到 −23 dBFS; 右声道: 没有听到; 延迟 42 ms", or "延迟 无法测量".
std::string speakerResultText(const SpeakerResult& result);
// One JSON object: output, input, left_heard, right_heard, left_level_db, right_level_db,
// round_trip_ms (null when not measured), confidence.
std::string speakerResultJson(std::string_view output, std::string_view input,
                              const SpeakerResult& result);

} // namespace hc
