#pragma once
// The microphone's level and a verdict in plain words, from 16-bit samples. Pure: no widget, no
// sound server; the live window, the record test's summary and the command-line check share it.
//
// Samples are taken in 32 ms chunks. Each chunk keeps its lowest and highest sample, their sum,
// the sum of their squares and how many of them clipped; every figure is worked out from the
// chunks a meter remembers, so memory and the cost per sample stay constant however long it runs.
//
// Levels are in dBFS against 32768, so −32768 is 0 dBFS and a sine at full scale has an RMS of
// about −3 dBFS. A constant offset is not sound: peak, RMS, noise floor and the silence rule are
// measured from the mean of what the meter remembers, so a microphone whose converter sits at a
// fixed value reads as silent rather than as a steady level. Clipping is counted on the raw
// samples, since that is where the converter runs out of range.
#include "runtime/files/json.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hc {

enum class Verdict {
    NoMicrophone, // nothing to listen to
    Silent,       // no sample above the silence level
    Quiet,        // some signal, peaks below the quiet level
    Ok,           // peaks from the quiet level up, without clipping
    Clipping,     // more than the allowed share of samples at or above the clip level
};

// "no-microphone", "silent", "quiet", "ok", "clipping": for scripts.
std::string_view verdictKey(Verdict verdict);
// The verdict as the window says it.
std::string verdictText(Verdict verdict);

// Where the verdict's lines lie. Speech peaks 11 to 14 dB above its RMS in the program's own
// voice clips (more in live speech), so peaks held below −30 dBFS mean speech some 15 dB or more
// under the −26 dBFS that calls and recognisers expect: quiet, but clearly a working microphone.
// A muted or dead input gives zeros or a few bits of noise, far below −60 dBFS.
struct LevelThresholds {
    double silentDbfs = -60.0;     // a sample above this is sound
    double quietDbfs = -30.0;      // peaks below this are quiet
    double clipDbfs = -1.0;        // a sample at or above this has clipped
    double clipSharePercent = 0.1; // more clipped samples than this share of all is clipping
};

// Reported for a level with no signal at all (digital silence), and the least any level reads.
inline constexpr double kFloorDbfs = -120.0;
inline constexpr std::chrono::milliseconds kChunkDuration{32};

// What a meter heard over the span it remembers.
struct LevelFigures {
    std::size_t samples = 0;
    double seconds = 0.0;
    double peakDbfs = kFloorDbfs;
    double rmsDbfs = kFloorDbfs;
    double noiseFloorDbfs = kFloorDbfs; // mean power of the quietest tenth of the chunks
    double clippedPercent = 0.0;
    Verdict verdict = Verdict::Silent;
};

class LevelMeter {
public:
    // `samplesPerSecond` counts every sample fed (for interleaved channels, rate × channels).
    // `remembered` is the span the figures and the verdict cover, rounded up to whole chunks;
    // zero remembers everything fed.
    LevelMeter(std::uint32_t samplesPerSecond, std::chrono::milliseconds remembered,
               LevelThresholds thresholds = {});

    void add(std::span<const std::int16_t> samples);
    // Little-endian 16-bit samples; an odd last byte is ignored.
    void addBytes(std::span<const std::uint8_t> bytes);
    // Forgets everything heard.
    void clear();

    // The highest level within `span` before the newest sample (rounded up to whole chunks, and
    // never beyond what the meter remembers).
    double recentPeakDbfs(std::chrono::milliseconds span) const;
    LevelFigures figures() const;

    std::size_t chunkSamples() const { return chunkSamples_; }
    // The least sample magnitude that counts as clipped.
    std::int32_t clipSample() const { return clipSample_; }

    struct Chunk {
        std::int32_t low = 0;
        std::int32_t high = 0;
        std::int64_t sum = 0;
        std::int64_t sumSquares = 0;
        std::uint32_t count = 0;
        std::uint32_t clipped = 0;
    };

private:
    // A run that does not reach past the end of the chunk being filled.
    void accumulate(std::span<const std::int16_t> run);
    void closeChunk();
    // The newest `count` chunks, the one being filled included when it holds samples.
    std::vector<Chunk> newest(std::size_t count) const;

    std::uint32_t samplesPerSecond_;
    std::size_t chunkSamples_;
    std::size_t capacity_; // whole chunks remembered; 0 for all
    LevelThresholds thresholds_;
    double soundAmplitude_; // a distance from the mean beyond this is sound
    std::int32_t clipSample_;
    std::vector<Chunk> chunks_; // a ring once it holds capacity_ chunks
    std::size_t oldest_ = 0;
    Chunk current_;
};

// The figures as lines for a person, and as one JSON object for a script (the input's name is
// escaped; levels in dBFS with one decimal).
std::string levelReportText(std::string_view input, std::string_view description,
                            const LevelFigures& figures);
std::string levelReportJson(std::string_view input, const LevelFigures& figures);
// The same object when nothing could be heard: every figure null, the verdict "no-microphone",
// and the input null unless one was being listened to (a microphone that went away).
std::string noMicrophoneReportJson(std::string_view input);
// The same two as objects, for a caller that adds fields of its own.
JsonObject levelReportObject(std::string_view input, const LevelFigures& figures);
JsonObject noMicrophoneReportObject(std::string_view input);

// The status line of the window: the live peak and the verdict.
std::string liveLevelText(double peakDbfs, Verdict verdict);
// The status line after a record test: that recording's figures and verdict. A recording cut
// short (its microphone went away part-way) is told as such with its length, never by a verdict
// on the part that was kept: that part may well sound "正常".
std::string recordingLevelText(const LevelFigures& figures, bool cutShort = false);

} // namespace hc
