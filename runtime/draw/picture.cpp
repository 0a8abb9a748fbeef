#include "runtime/draw/picture.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <vector>

namespace hc {

namespace {

std::uint32_t le16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8);
}

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
    return le16(b, at) | (le16(b, at + 2) << 16);
}

// libjpeg reports fatal errors through error_exit, which must not return; it jumps back to the
// decoder's frame. Only plain data lives between setjmp and the jump, so no destructor is skipped.
struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void onJpegError(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    std::longjmp(error->jump, 1);
}

void ignoreJpegMessage(j_common_ptr /*info*/) {}

// The part of decodeJpeg that libjpeg may jump out of; it owns nothing that needs destruction.
bool readJpeg(jpeg_decompress_struct* info, JpegError* error, std::span<const std::uint8_t> bytes,
              Image* out, std::vector<std::uint8_t>* row) {
    if (setjmp(error->jump) != 0) {
        return false;
    }
    jpeg_mem_src(info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK) {
        return false;
    }
    if (info->image_width == 0 || info->image_height == 0 ||
        info->image_width > static_cast<unsigned>(kMaxPictureSide) ||
        info->image_height > static_cast<unsigned>(kMaxPictureSide)) {
        return false;
    }
    info->out_color_space = JCS_RGB;
    jpeg_start_decompress(info);
    if (info->output_components != 3) {
        return false;
    }
    const int width = static_cast<int>(info->output_width);
    const int height = static_cast<int>(info->output_height);
    // The pixels are reserved, not filled: memory is touched only as rows arrive, so a short file
    // that claims a huge picture costs no more than the rows it really holds.
    out->width = width;
    out->height = height;
    out->pixels.clear();
    out->pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    row->resize(static_cast<std::size_t>(width) * 3);
    while (info->output_scanline < info->output_height) {
        JSAMPROW rows[1] = {row->data()};
        if (jpeg_read_scanlines(info, rows, 1) != 1) {
            return false;
        }
        // Data that ends early is padded by libjpeg with a warning: count it as damage, and stop
        // at the first such row rather than decoding padding.
        if (info->err->num_warnings != 0) {
            return false;
        }
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = row->data() + static_cast<std::size_t>(x) * 3;
            out->pixels.push_back(rgb(p[0], p[1], p[2]));
        }
    }
    jpeg_finish_decompress(info);
    return true;
}

} // namespace

std::optional<Image> decodeJpeg(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) {
        return std::nullopt;
    }
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = onJpegError;
    error.manager.output_message = ignoreJpegMessage;
    jpeg_create_decompress(&info);
    Image image;
    std::vector<std::uint8_t> row;
    const bool ok = readJpeg(&info, &error, bytes, &image, &row);
    jpeg_destroy_decompress(&info);
    if (!ok) {
        return std::nullopt;
    }
    return image;
}

std::optional<Image> decodeBmp(std::span<const std::uint8_t> bytes) {
    constexpr std::size_t kFileHeader = 14;
    constexpr std::size_t kInfoHeader = 40;
    if (bytes.size() < kFileHeader + kInfoHeader || bytes[0] != 'B' || bytes[1] != 'M') {
        return std::nullopt;
    }
    const std::uint32_t pixelOffset = le32(bytes, 10);
    const std::uint32_t infoSize = le32(bytes, 14);
    const auto width = static_cast<std::int32_t>(le32(bytes, 18));
    const auto storedHeight = static_cast<std::int32_t>(le32(bytes, 22));
    const std::uint32_t planes = le16(bytes, 26);
    const std::uint32_t bits = le16(bytes, 28);
    const std::uint32_t compression = le32(bytes, 30);
    if (infoSize < kInfoHeader || planes != 1 || (bits != 24 && bits != 32) || compression != 0) {
        return std::nullopt;
    }
    // A negative height means rows stored top-down. INT32_MIN has no positive counterpart.
    if (width <= 0 || width > kMaxPictureSide || storedHeight == 0 ||
        storedHeight < -kMaxPictureSide || storedHeight > kMaxPictureSide) {
        return std::nullopt;
    }
    const bool bottomUp = storedHeight > 0;
    const int height = bottomUp ? storedHeight : -storedHeight;
    const std::size_t bytesPerPixel = bits / 8;
    const std::size_t stride = (static_cast<std::size_t>(width) * bytesPerPixel + 3) / 4 * 4;
    if (pixelOffset < kFileHeader + infoSize || pixelOffset > bytes.size() ||
        bytes.size() - pixelOffset < stride * static_cast<std::size_t>(height)) {
        return std::nullopt;
    }
    Image image(width, height);
    for (int stored = 0; stored < height; ++stored) {
        const int y = bottomUp ? height - 1 - stored : stored;
        const std::uint8_t* p =
            bytes.data() + pixelOffset + stride * static_cast<std::size_t>(stored);
        for (int x = 0; x < width; ++x, p += bytesPerPixel) {
            image.at(x, y) = rgb(p[2], p[1], p[0]);
        }
    }
    return image;
}

std::optional<Image> decodePicture(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        return decodeBmp(bytes);
    }
    return decodeJpeg(bytes);
}

} // namespace hc
