#pragma once
// RIFF/WAVE reading and writing, with no sound server involved. The reader takes untrusted bytes:
// every size is checked against what it was given and nothing past the end is read.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace hc {

inline constexpr std::uint16_t kWavFormatPcm = 1;
inline constexpr std::size_t kWavHeaderBytes = 44;

struct WavFormat {
    std::uint16_t formatTag = kWavFormatPcm;
    std::uint16_t channels = 0;
    std::uint32_t sampleRateHz = 0;
    std::uint32_t bytesPerSecond = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;

    bool operator==(const WavFormat&) const = default;
};

// PCM with derived fields filled in: block align = channels * bits / 8, bytes per second =
// rate * block align.
WavFormat pcmFormat(std::uint16_t channels, std::uint32_t sampleRateHz,
                    std::uint16_t bitsPerSample);

struct WavView {
    WavFormat format;
    // Whole sample frames only, pointing into the bytes that were parsed.
    std::span<const std::uint8_t> data;
};

// Accepts a RIFF/WAVE file with a "fmt " chunk describing 8- or 16-bit PCM (channels 1 to 32,
// a rate of 1 Hz to 384 kHz, a consistent block align) and a "data" chunk holding at least one
// whole frame, the two chunks in either order, other chunks skipped. Chunks of odd size are
// followed by a pad byte. A chunk that claims more bytes than are there, a truncated header, or
// any other format: nullopt.
std::optional<WavView> parseWav(std::span<const std::uint8_t> bytes);

// The canonical 44-byte header for `dataBytes` of samples: RIFF, "fmt " of 16 bytes, "data".
std::vector<std::uint8_t> wavHeader(const WavFormat& format, std::uint32_t dataBytes);

// Header followed by the samples.
std::vector<std::uint8_t> makeWav(const WavFormat& format, std::span<const std::uint8_t> samples);

// Writes header and samples to a new file beside `path` (same folder) and renames it over `path`,
// so that readers see either the old file or the complete new one. True only when every byte was
// written and the rename succeeded; on failure the temporary file is removed and `path` is left as
// it was. A `path` naming a directory fails.
bool saveWavFile(const std::string& path, const WavFormat& format,
                 std::span<const std::uint8_t> samples);

} // namespace hc
