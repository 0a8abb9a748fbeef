// Writes the colour ramp of the spectrum bars as a 32-bit BMP: 10 x 64 pixels, one colour per
// row, red at the top shading through orange to yellow at the bottom.
//
// Usage: make_gradient <output.bmp>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <vector>

namespace {

constexpr int kWidth = 10;
constexpr int kHeight = 64;
constexpr int kHeaderBytes = 54;
constexpr int kTrailingBytes = 2; // counted in the file size, as the format allows
constexpr int kFileBytes = kHeaderBytes + kWidth * kHeight * 4 + kTrailingBytes;
constexpr int kPixelsPerMetre = 2834; // 72 dpi

// Green at every eighth row (and the last); the rows between follow a monotone cubic through
// these points, so the ramp starts and ends slowly and climbs about 4 to 5 per row in between.
constexpr std::array<double, 9> kKeyRows = {0, 8, 16, 24, 32, 40, 48, 56, 63};
constexpr std::array<double, 9> kKeyGreen = {0, 22, 54, 89, 124, 159, 197, 231, 253};

// Fritsch-Carlson monotone cubic interpolation.
double greenAt(double row) {
    constexpr std::size_t n = kKeyRows.size();
    std::array<double, n> slope{};
    std::array<double, n - 1> secant{};
    for (std::size_t i = 0; i + 1 < n; ++i) {
        secant[i] = (kKeyGreen[i + 1] - kKeyGreen[i]) / (kKeyRows[i + 1] - kKeyRows[i]);
    }
    slope[0] = secant[0];
    slope[n - 1] = secant[n - 2];
    for (std::size_t i = 1; i + 1 < n; ++i) {
        slope[i] = secant[i - 1] * secant[i] <= 0 ? 0 : (secant[i - 1] + secant[i]) / 2;
    }
    std::size_t k = 0;
    while (k + 2 < n && row > kKeyRows[k + 1]) {
        ++k;
    }
    const double h = kKeyRows[k + 1] - kKeyRows[k];
    const double t = (row - kKeyRows[k]) / h;
    const double h00 = 2 * t * t * t - 3 * t * t + 1;
    const double h10 = t * t * t - 2 * t * t + t;
    const double h01 = -2 * t * t * t + 3 * t * t;
    const double h11 = t * t * t - t * t;
    return h00 * kKeyGreen[k] + h10 * h * slope[k] + h01 * kKeyGreen[k + 1] +
           h11 * h * slope[k + 1];
}

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_gradient <output.bmp>\n";
        return 2;
    }
    std::vector<std::uint8_t> bmp;
    bmp.reserve(kFileBytes);
    bmp.push_back('B');
    bmp.push_back('M');
    put32(bmp, kFileBytes);
    put32(bmp, 0);
    put32(bmp, kHeaderBytes);
    put32(bmp, 40);
    put32(bmp, kWidth);
    put32(bmp, kHeight); // positive: rows stored bottom-up
    put16(bmp, 1);
    put16(bmp, 32);
    put32(bmp, 0); // no compression
    put32(bmp, 0); // image size may be 0 when uncompressed
    put32(bmp, kPixelsPerMetre);
    put32(bmp, kPixelsPerMetre);
    put32(bmp, 0);
    put32(bmp, 0);
    for (int stored = 0; stored < kHeight; ++stored) {
        const int row = kHeight - 1 - stored;
        const auto green = static_cast<std::uint8_t>(std::lround(greenAt(row)));
        for (int x = 0; x < kWidth; ++x) {
            bmp.insert(bmp.end(), {0, green, 255, 0}); // blue, green, red, reserved
        }
    }
    bmp.insert(bmp.end(), kTrailingBytes, 0);

    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
    if (!file) {
        std::cerr << "make_gradient: cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
