// libFuzzer target: the RIFF/WAVE reader that playAudio runs on the bytes it is given, before any
// stream is made. Besides memory errors it checks what the player relies on: the samples lie inside
// the input, hold whole frames of an accepted format, and survive being written and read again.
#include "runtime/files/wav.h"
#include "tests/fuzz/require.h"

#include <cstddef>
#include <cstdint>
#include <span>

using hc::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto wav = hc::parseWav(bytes);
    if (!wav) {
        return 0;
    }
    const hc::WavFormat& f = wav->format;
    require(f.formatTag == hc::kWavFormatPcm);
    require(f.bitsPerSample == 8 || f.bitsPerSample == 16);
    require(f.channels >= 1 && f.blockAlign == f.channels * (f.bitsPerSample / 8));
    require(!wav->data.empty() && wav->data.size() % f.blockAlign == 0);
    require(wav->data.data() >= data && wav->data.data() + wav->data.size() <= data + size);

    const auto rewritten = hc::makeWav(f, wav->data);
    const auto again = hc::parseWav(rewritten);
    require(again.has_value());
    require(again->format == f);
    require(again->data.size() == wav->data.size());
    for (std::size_t i = 0; i < wav->data.size(); ++i) {
        require(again->data[i] == wav->data[i]);
    }
    return 0;
}
