#pragma once
// A picture made from the bytes of an image file, owning its decoded bitmap: what the spectrum
// display cuts its coloured bars from.
#include "runtime/draw/gdi.h"

#include <cstdint>
#include <memory>
#include <span>

namespace hc {

class PictureObject {
public:
    // Decodes the file; false (and an empty picture) when it cannot.
    bool load(std::span<const std::uint8_t> bytes);
    // The decoded bitmap; null while empty. Valid until clear() or destruction.
    gdi::Bitmap* handle() const { return bitmap_.get(); }
    // Releases the picture and its bitmap.
    void clear() { bitmap_.reset(); }

private:
    std::unique_ptr<gdi::Bitmap> bitmap_;
};

} // namespace hc
