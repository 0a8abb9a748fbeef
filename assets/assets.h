#pragma once
// The media the program carries inside itself. Each is one complete file, exactly as committed
// under assets/; the arrays live for the whole run and are never changed.
#include <cstdint>
#include <span>
#include <string_view>

namespace hc::assets {

// Colour ramp of the spectrum bars: 32-bit BMP, 10 x 64, red at the top to yellow at the bottom.
extern const std::span<const std::uint8_t> barGradient;

// The scene of the headphone test: baseline JFIF JPEG, 256 x 191, YCbCr without subsampling.
// The three side pictures add sound waves at the left speaker, the right speaker or both to the
// idle scene and are otherwise the same picture.
extern const std::span<const std::uint8_t> leftPicture;
extern const std::span<const std::uint8_t> rightPicture;
extern const std::span<const std::uint8_t> bothPicture;
extern const std::span<const std::uint8_t> idlePicture;

// Voice clips: canonical 44-byte-header WAV, PCM 16-bit stereo at 44100 Hz, each shorter than
// 800 ms. The left clip is silent on the right channel, the right clip on the left; the both
// clip carries the voice on both channels, the right slightly quieter. A Chinese voice, and the
// same made with an English one.
extern const std::span<const std::uint8_t> leftSound;
extern const std::span<const std::uint8_t> rightSound;
extern const std::span<const std::uint8_t> bothSound;
extern const std::span<const std::uint8_t> leftSoundEnglish;
extern const std::span<const std::uint8_t> rightSoundEnglish;
extern const std::span<const std::uint8_t> bothSoundEnglish;

// The three clips of one voice.
struct VoiceClips {
    std::span<const std::uint8_t> left;
    std::span<const std::uint8_t> right;
    std::span<const std::uint8_t> both;
};

// The clips spoken in `language` ("zh", "en"); the Chinese ones for a language without its own.
VoiceClips voiceClips(std::string_view language);

} // namespace hc::assets
