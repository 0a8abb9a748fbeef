#pragma once
// The unit the live displays work on: one filled capture buffer of 512 signed 16-bit
// little-endian mono samples in time order.
#include <cstddef>
#include <cstdint>
#include <span>

namespace hc {

inline constexpr std::size_t kBlockBytes = 1024;
inline constexpr std::size_t kBlockSamples = kBlockBytes / 2;

// Sample n of a block; the caller has checked that the block is whole.
inline std::int32_t sampleAt(std::span<const std::uint8_t> block, std::size_t n) {
    const auto low = static_cast<std::uint16_t>(block[2 * n]);
    const auto high = static_cast<std::uint16_t>(block[2 * n + 1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

} // namespace hc
