/*
 * Turns an image file's bytes into the bitmap the picture owns.
 */
#include "runtime/draw/picture_object.h"

#include "runtime/draw/picture.h"

namespace hc {

bool PictureObject::load(std::span<const std::uint8_t> bytes) {
    // Reset first so a failed load leaves the picture empty.
    bitmap_.reset();
    auto image = decodePicture(bytes);
    if (!image) {
        return false;
    }
    bitmap_ = std::make_unique<gdi::Bitmap>(image->width, image->height);
    bitmap_->image() = std::move(*image);
    return true;
}

} // namespace hc
