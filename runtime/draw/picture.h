#pragma once
// Decoding of the picture files the program carries: JPEG (through libjpeg) and uncompressed
// 24- or 32-bit BMP. Both readers check every size against the bytes they were given and refuse
// anything they cannot decode in full; neither reads past the end of its input.
#include "runtime/draw/image.h"

#include <cstdint>
#include <optional>
#include <span>

namespace hc {

// Pictures larger than this in either direction are refused rather than decoded.
inline constexpr int kMaxPictureSide = 8192;

std::optional<Image> decodeJpeg(std::span<const std::uint8_t> bytes);
std::optional<Image> decodeBmp(std::span<const std::uint8_t> bytes);
// Chooses the reader by the file's signature.
std::optional<Image> decodePicture(std::span<const std::uint8_t> bytes);

} // namespace hc
