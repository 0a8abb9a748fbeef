/*
 * Feeds captured blocks into a LiveLevel's meter on the capture thread, posts a status line every
 * kBlocksPerLevelLine blocks, and hands the verdict on only when it changes. startLiveLevel and
 * stopLiveLevel create and drop the LiveLevel in AppState around capture. noteMicrophone restarts
 * the meter when a microphone comes or goes. measureRecording measures a saved WAV file with a
 * meter of its own, which showRecordingLevel holds in the same line.
 */
#include "monitor/live_level.h"

#include "runtime/files/wav.h"

#include <fstream>
#include <iterator>
#include <vector>

namespace hc {

LiveLevel::LiveLevel(std::uint32_t captureRateHz, std::shared_ptr<TextPost> post)
    : meter(captureRateHz, kLiveLevelSpan), line(std::move(post)) {}

void startLiveLevel(AppState& state, std::uint32_t captureRateHz, std::shared_ptr<TextPost> line) {
    state.liveLevel =
        line != nullptr ? std::make_shared<LiveLevel>(captureRateHz, std::move(line)) : nullptr;
}

void stopLiveLevel(AppState& state) {
    state.liveLevel.reset();
}

namespace {

// lastVerdict starts empty, so the first verdict always goes out; repeated verdicts call nothing.
void tellVerdict(LiveLevel& level, Verdict verdict) {
    if (level.lastVerdict != verdict) {
        level.lastVerdict = verdict;
        if (level.verdictChanged) {
            level.verdictChanged(verdict);
        }
    }
}

} // namespace

void measureBlock(LiveLevel& level, std::span<const std::uint8_t> block) {
    if (!level.microphone) {
        return; // the displays' picture of nothing, not something heard
    }
    level.meter.addBytes(block);
    // The count starts at 0, so the first block posts; after that it is reset to 7, so every 8th
    // block posts.
    if (level.blocksToLine > 0) {
        --level.blocksToLine;
        return;
    }
    level.blocksToLine = kBlocksPerLevelLine - 1;
    const LevelFigures figures = level.meter.figures();
    level.line->post(liveLevelText(figures.peakDbfs, figures.verdict));
    tellVerdict(level, figures.verdict);
}

void noteMicrophone(LiveLevel& level, bool present) {
    level.meter.clear();
    level.microphone = present;
    level.blocksToLine = 0;
    if (!present) {
        level.line->post(verdictText(Verdict::NoMicrophone));
        tellVerdict(level, Verdict::NoMicrophone);
    }
}

// A file that cannot be opened yields no bytes, which go to parseWav like any other content.
std::optional<LevelFigures> measureRecording(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    const std::optional<WavView> wav = parseWav(bytes);
    if (!wav) {
        return std::nullopt;
    }
    // A span of zero remembers everything, so the figures cover the whole recording.
    LevelMeter meter(wav->format.sampleRateHz * wav->format.channels, std::chrono::milliseconds{0});
    if (wav->format.bitsPerSample == 16) {
        meter.addBytes(wav->data);
    } else {
        // 8-bit samples are unsigned around 128; on the 16-bit scale each step is 256.
        std::vector<std::int16_t> wide;
        wide.reserve(wav->data.size());
        for (const std::uint8_t b : wav->data) {
            // Example: byte 0 gives −32768, 128 gives 0 and 255 gives 32512.
            wide.push_back(static_cast<std::int16_t>((b - 128) * 256));
        }
        meter.add(wide);
    }
    return meter.figures();
}

void showRecordingLevel(AppState& state, const std::string& path, bool cutShort) {
    if (!state.liveLevel) {
        return;
    }
    if (const std::optional<LevelFigures> figures = measureRecording(path)) {
        state.liveLevel->line->hold(recordingLevelText(*figures, cutShort), kRecordingLevelHold);
    }
}

} // namespace hc
