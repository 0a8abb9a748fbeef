#pragma once
// A plain 32-bit picture in memory: rows top to bottom, each pixel 0xFFRRGGBB (the layout of
// QImage::Format_RGB32, so the window layer can show it without conversion).
#include <cstdint>
#include <vector>

namespace hc {

using Color = std::uint32_t;

constexpr Color rgb(unsigned red, unsigned green, unsigned blue) {
    return 0xFF000000u | ((red & 0xFFu) << 16) | ((green & 0xFFu) << 8) | (blue & 0xFFu);
}
constexpr unsigned redOf(Color c) {
    return (c >> 16) & 0xFFu;
}
constexpr unsigned greenOf(Color c) {
    return (c >> 8) & 0xFFu;
}
constexpr unsigned blueOf(Color c) {
    return c & 0xFFu;
}

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Color> pixels; // width * height

    Image() = default;
    Image(int w, int h, Color fill = rgb(0, 0, 0))
        : width(w), height(h),
          pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}

    Color& at(int x, int y) {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
    Color at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
    Color* row(int y) {
        return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    }
    const Color* row(int y) const {
        return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

} // namespace hc
