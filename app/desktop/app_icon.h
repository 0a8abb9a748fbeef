#pragma once
// The program's icon as PNG files, the same ones the install puts into the hicolor theme.
#include <array>
#include <cstdint>
#include <span>

namespace hc::appicon {

extern const std::span<const std::uint8_t> png16;
extern const std::span<const std::uint8_t> png32;
extern const std::span<const std::uint8_t> png64;
extern const std::span<const std::uint8_t> png256;

// Smallest first.
inline std::array<std::span<const std::uint8_t>, 4> allSizes() {
    return {png16, png32, png64, png256};
}

} // namespace hc::appicon
