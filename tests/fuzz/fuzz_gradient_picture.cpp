// libFuzzer target: the picture object the spectrum display cuts its bars from, loaded from
// arbitrary bytes as it is from the bar gradient file. A loaded picture must have a bitmap of a
// size within the readers' limit, fully opaque, and a refused one must leave no bitmap behind.
#include "runtime/draw/picture.h"
#include "runtime/draw/picture_object.h"
#include "tests/fuzz/require.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

using hc::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hc::PictureObject picture;
    const bool loaded = picture.load(std::span<const std::uint8_t>(data, size));
    const hc::gdi::Bitmap* bitmap = picture.handle();
    require(loaded == (bitmap != nullptr));
    if (!loaded) {
        return 0;
    }
    const hc::Image& image = bitmap->image();
    require(image.width >= 1 && image.width <= hc::kMaxPictureSide);
    require(image.height >= 1 && image.height <= hc::kMaxPictureSide);
    require(image.pixels.size() ==
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    require(std::all_of(image.pixels.begin(), image.pixels.end(),
                        [](hc::Color c) { return (c >> 24) == 0xFFu; }));
    picture.clear();
    require(picture.handle() == nullptr);
    return 0;
}
