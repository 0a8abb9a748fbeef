#pragma once
// The microphone's level while the window is open: every captured block goes through a level
// meter on the capture thread, and a few times a second the peak of the last second and the
// verdict of that same second go to a status line: figure and word always describe the same
// samples, so a muted microphone never reads as a level with "正常" beside it. After a record
// test, that recording's figures and verdict stand in the line for a while instead.
#include "monitor/level.h"
#include "runtime/form/text_post.h"
#include "state/app_state.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace hc {

// What the live line's figure and verdict cover. One span for both: a verdict over a longer span
// than the figure beside it would stand next to a figure it no longer describes.
inline constexpr std::chrono::milliseconds kLiveLevelSpan{1000};
// Blocks between two status lines: 8 blocks of 32 ms, about four lines a second.
inline constexpr std::uint32_t kBlocksPerLevelLine = 8;
// A recording's figures show from its save, through the playback, for a few seconds after.
inline constexpr std::chrono::milliseconds kRecordingLevelHold{7000};

struct LiveLevel {
    LiveLevel(std::uint32_t captureRateHz, std::shared_ptr<TextPost> line);

    LevelMeter meter;
    const std::shared_ptr<TextPost> line;
    std::uint32_t blocksToLine = 0; // blocks until the next line goes out
    bool microphone = true;         // false from a notice of none until a notice of one
    // Told the verdict on the capture thread whenever the line shows another one (set before
    // capture starts; it must only hand the verdict on).
    std::function<void(Verdict)> verdictChanged;
    std::optional<Verdict> lastVerdict;
};

// GUI thread, before capture starts: the level goes to `line` from the first block on. A null
// line measures nothing.
void startLiveLevel(AppState& state, std::uint32_t captureRateHz, std::shared_ptr<TextPost> line);
// GUI thread, after capture has stopped.
void stopLiveLevel(AppState& state);

// One captured block into the meter; every kBlocksPerLevelLine blocks (the first included) a
// line to the status part. Capture thread.
void measureBlock(LiveLevel& level, std::span<const std::uint8_t> block);

// The capture has a microphone again, or none: the meter starts afresh either way (what it heard
// came from a microphone that is gone); with none, the line says so at once and blocks are not
// measured until one is back. Capture thread.
void noteMicrophone(LiveLevel& level, bool present);

// The figures of a WAV recording (8- or 16-bit PCM, its channels judged together); nullopt when
// the file cannot be read as one.
std::optional<LevelFigures> measureRecording(const std::string& path);
// Holds the recording's figures in the live level's line (nothing without a live level, or
// when the file cannot be read); a recording that `cutShort` says so in place of a verdict.
// GUI thread.
void showRecordingLevel(AppState& state, const std::string& path, bool cutShort);

} // namespace hc
