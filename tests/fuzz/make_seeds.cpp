// Writes the small seed files the fuzz targets start from: WAV files of each accepted layout and a
// few damaged ones, tiny JPEGs of the kinds libjpeg decodes differently (baseline, progressive,
// grey, arithmetic coded, restart markers, CMYK), small BMPs of both depths and row orders, and
// short cuts of the committed assets.
// Usage: fuzz_seeds <assets folder> <corpus folder>   (writes into <corpus folder>/<target>/)
#include "runtime/files/wav.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <jpeglib.h>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// A file that cannot be opened reads as empty, and each caller catches that with its own
// minimum-size check.
Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns false when opening or writing failed, since either leaves the stream in a failed state.
bool writeFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Writes the low 16 bits little-endian, so 0x1234 becomes 34 12. Higher bits are dropped.
void put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFFU));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFFU));
}

// Writes the low half and then the high half, so 0x12345678 becomes 78 56 34 12.
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xFFFFU);
    put16(b, v >> 16);
}

// Copies the four characters and leaves the array's terminating NUL behind.
void putTag(Bytes& b, const char (&tag)[5]) {
    b.insert(b.end(), tag, tag + 4);
}

// Overwrites four bytes in place, little-endian. The caller must make sure at + 4 does not pass
// the end.
void set32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) {
        b[at + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFFU);
    }
}

// One period of the sine spans 16 frames, and every channel of a frame holds the same value. At 8
// bits the value is unsigned around 128 (28 to 228). At 16 bits it is signed within ±12000, and a
// negative value is stored as its two's complement through the uint16_t cast.
Bytes sineSamples(std::size_t frames, int channels, int bits) {
    Bytes out;
    for (std::size_t i = 0; i < frames; ++i) {
        const double s = std::sin(2.0 * std::numbers::pi * static_cast<double>(i) / 16.0);
        for (int c = 0; c < channels; ++c) {
            if (bits == 8) {
                out.push_back(static_cast<std::uint8_t>(128 + std::lround(100 * s)));
            } else {
                put16(out, static_cast<std::uint16_t>(std::lround(12000 * s)));
            }
        }
    }
    return out;
}

// The size field counts only the body. With pad set, an odd body gets a zero byte after it; with
// pad clear, the chunk ends odd and unpadded.
Bytes chunk(const char (&tag)[5], const Bytes& body, bool pad) {
    Bytes out;
    putTag(out, tag);
    put32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (pad && body.size() % 2 != 0) {
        out.push_back(0);
    }
    return out;
}

// Holds the 16 bytes of PCM fields. A nonzero extraBytes must be at least 2: it adds a size word
// of extraBytes - 2 followed by that many zeros. For example, 18 writes 16 and gives a 34-byte
// body.
Bytes fmtBody(const hc::WavFormat& f, std::size_t extraBytes) {
    Bytes out;
    put16(out, f.formatTag);
    put16(out, f.channels);
    put32(out, f.sampleRateHz);
    put32(out, f.bytesPerSecond);
    put16(out, f.blockAlign);
    put16(out, f.bitsPerSample);
    if (extraBytes > 0) {
        put16(out, static_cast<std::uint32_t>(extraBytes - 2));
        out.resize(out.size() + extraBytes - 2, 0);
    }
    return out;
}

// The RIFF size counts "WAVE" plus every chunk. With trueSize false it is written as 0, as a
// streamed file leaves it.
Bytes riff(const std::vector<Bytes>& chunks, bool trueSize) {
    Bytes body;
    putTag(body, "WAVE");
    for (const auto& c : chunks) {
        body.insert(body.end(), c.begin(), c.end());
    }
    Bytes out;
    putTag(out, "RIFF");
    put32(out, trueSize ? static_cast<std::uint32_t>(body.size()) : 0U);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

bool writeWavSeeds(const fs::path& assets, const fs::path& dir) {
    const auto stereo16 = hc::pcmFormat(2, 44100, 16);
    const auto mono16 = hc::pcmFormat(1, 16000, 16);
    const auto mono8 = hc::pcmFormat(1, 8000, 8);
    // A LIST body: "INFO", then an ISFT sub-chunk of 3 bytes. That makes 15 bytes in all, so
    // chunk() pads it to an even length.
    const Bytes list = {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 3, 0, 0, 0, 'h', 'c', 0};
    auto extensible = stereo16;
    extensible.formatTag = 0xFFFE;

    // The head of a committed voice clip, its sizes made to fit the cut.
    Bytes clip = readFile(assets / "left.wav");
    // The cut keeps the header plus 256 bytes of samples, so a shorter or unreadable clip fails
    // the whole run.
    if (clip.size() < hc::kWavHeaderBytes + 256) {
        return false;
    }
    clip.resize(hc::kWavHeaderBytes + 256);
    // The RIFF size at byte 4 is the cut length minus 8. Byte 40 is the data size in the canonical
    // 44-byte header layout.
    set32(clip, 4, static_cast<std::uint32_t>(clip.size() - 8));
    set32(clip, 40, 256);

    // 32 stereo 16-bit frames make 128 data bytes. Cutting 40 leaves 88 while the header still
    // claims 128.
    Bytes truncated = hc::makeWav(stereo16, sineSamples(32, 2, 16));
    truncated.resize(truncated.size() - 40);

    // Each name says which layout it covers. list_then_data_then_fmt puts the samples before the
    // format, and extensible pairs tag 0xFFFE with 40 zero-filled extra bytes.
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"clip_head.wav", clip},
        {"stereo16.wav", hc::makeWav(stereo16, sineSamples(24, 2, 16))},
        {"mono16.wav", hc::makeWav(mono16, sineSamples(32, 1, 16))},
        {"mono8.wav", hc::makeWav(mono8, sineSamples(40, 1, 8))},
        {"list_then_data_then_fmt.wav",
         riff({chunk("LIST", list, true), chunk("data", sineSamples(21, 1, 8), true),
               chunk("fmt ", fmtBody(mono8, 0), true)},
              true)},
        {"odd_data_unpadded_end.wav",
         riff({chunk("fmt ", fmtBody(mono8, 0), true), chunk("data", sineSamples(17, 1, 8), false)},
              true)},
        {"fmt_with_extension.wav", riff({chunk("fmt ", fmtBody(mono16, 18), true),
                                         chunk("data", sineSamples(16, 1, 16), true)},
                                        true)},
        {"extensible.wav", riff({chunk("fmt ", fmtBody(extensible, 40), true),
                                 chunk("data", sineSamples(8, 2, 16), true)},
                                true)},
        {"streamed_riff_size_zero.wav", riff({chunk("fmt ", fmtBody(stereo16, 0), true),
                                              chunk("data", sineSamples(8, 2, 16), true)},
                                             false)},
        {"truncated_data.wav", truncated},
    };
    // Stops at the first file that fails to write.
    for (const auto& [name, bytes] : seeds) {
        if (!writeFile(dir / name, bytes)) {
            return false;
        }
    }
    return true;
}

// One kind of JPEG to encode: the input colour space and its samples per pixel, progressive scans,
// arithmetic coding, how many MCU rows lie between restart markers (0 for none), and the quality.
struct JpegKind {
    const char* name;
    J_COLOR_SPACE space;
    int components;
    bool progressive;
    bool arithmetic;
    unsigned restartRows;
    int quality;
};

// Uses libjpeg's standard error manager, whose default error exit ends the process, so an encoding
// failure never returns here.
Bytes tinyJpeg(const JpegKind& kind, int width, int height) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long bufferBytes = 0;
    // libjpeg allocates and grows the buffer itself. It is copied out and then released with free
    // after the compressor is destroyed.
    jpeg_mem_dest(&info, &buffer, &bufferBytes);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = kind.components;
    info.in_color_space = kind.space;
    // Must come after in_color_space is set, because the defaults are derived from it; quality,
    // progression, coding and restarts then override them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, kind.quality, TRUE);
    if (kind.progressive) {
        jpeg_simple_progression(&info);
    }
    info.arith_code = kind.arithmetic ? TRUE : FALSE;
    info.restart_in_rows = static_cast<int>(kind.restartRows);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) *
                             static_cast<std::size_t>(kind.components));
    while (info.next_scanline < info.image_height) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            // Each sample is (i * 37 + row * 23) mod 256. For example, row 2 at i 1 gives 37 + 46
            // = 83.
            row[i] = static_cast<JSAMPLE>((i * 37 + std::size_t{info.next_scanline} * 23) & 0xFFU);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    Bytes out(buffer, buffer + bufferBytes);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

// An uncompressed BMP whose pixels are a simple pattern; a negative height stores rows top-down.
Bytes smallBmp(int width, int height, int bits, std::uint32_t infoBytes) {
    const std::size_t bytesPerPixel = static_cast<std::size_t>(bits) / 8;
    // Each row is rounded up to a multiple of 4 bytes. For example, 3 pixels at 24 bits are 9
    // bytes, stored as 12.
    const std::size_t stride = (static_cast<std::size_t>(width) * bytesPerPixel + 3) / 4 * 4;
    const std::size_t rows = static_cast<std::size_t>(height < 0 ? -height : height);
    // The pixels start after the 14-byte file header and the info header.
    const std::uint32_t offset = 14 + infoBytes;
    Bytes out;
    out.push_back('B');
    out.push_back('M');
    // For 3 by 2 at 24 bits this is 14 + 40 + 12 * 2 = 78.
    put32(out, static_cast<std::uint32_t>(offset + stride * rows));
    put32(out, 0);
    put32(out, offset);
    put32(out, infoBytes);
    put32(out, static_cast<std::uint32_t>(width));
    // A negative height keeps its two's-complement bits, so -3 reaches the reader as a top-down
    // image of 3 rows.
    put32(out, static_cast<std::uint32_t>(height));
    put16(out, 1);
    put16(out, static_cast<std::uint32_t>(bits));
    // Only the first 16 info-header bytes are written. Zeroing the rest leaves compression at 0
    // (uncompressed), both for 40-byte headers and for the 108-byte V4 header.
    out.resize(offset, 0);
    for (std::size_t y = 0; y < rows; ++y) {
        for (std::size_t i = 0; i < stride; ++i) {
            // The pattern also fills each row's padding bytes.
            out.push_back(static_cast<std::uint8_t>((y * 50 + i * 9) & 0xFFU));
        }
    }
    return out;
}

bool writeBmpSeeds(const fs::path& assets, const fs::path& dir) {
    Bytes gradient = readFile(assets / "bar_gradient.bmp");
    if (gradient.size() < 64) {
        return false;
    }
    // Keeps the 14-byte file header and the 40-byte info header, with no pixels. The size check
    // above makes sure these 54 bytes exist.
    Bytes header(gradient.begin(), gradient.begin() + 54);
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"bar_gradient.bmp", gradient},
        {"bar_gradient_header_only.bmp", header},
        {"rgb24_3x2_bottom_up.bmp", smallBmp(3, 2, 24, 40)},
        {"rgb32_4x3_top_down.bmp", smallBmp(4, -3, 32, 40)},
        {"rgb32_2x2_v4_header.bmp", smallBmp(2, 2, 32, 108)},
    };
    for (const auto& [name, bytes] : seeds) {
        if (!writeFile(dir / name, bytes)) {
            return false;
        }
    }
    return true;
}

bool writeCanvasSeeds(const fs::path& assets, const fs::path& dir) {
    const std::vector<JpegKind> kinds = {
        {"baseline", JCS_RGB, 3, false, false, 0, 75},
        {"progressive", JCS_RGB, 3, true, false, 0, 75},
        {"grey", JCS_GRAYSCALE, 1, false, false, 0, 90},
        {"arithmetic", JCS_RGB, 3, false, true, 0, 75},
        {"restart_every_row", JCS_RGB, 3, false, false, 1, 50},
        {"cmyk", JCS_CMYK, 4, false, false, 0, 75},
    };
    std::vector<std::pair<std::string, Bytes>> seeds;
    seeds.reserve(kinds.size() + 3);
    for (const auto& kind : kinds) {
        // At 19 by 11 neither side is a multiple of 8, so the edge blocks of each image are
        // partial.
        seeds.emplace_back(std::string(kind.name) + ".jpg", tinyJpeg(kind, 19, 11));
    }
    const Bytes idle = readFile(assets / "idle.jpg");
    // The 3000-byte cut below must be a strict prefix, so anything under 4000 bytes is refused.
    if (idle.size() < 4000) {
        return false;
    }
    seeds.emplace_back("idle.jpg", idle);
    seeds.emplace_back("idle_cut.jpg", Bytes(idle.begin(), idle.begin() + 3000));
    // A non-JPEG picture in this corpus starts the canvas fuzzer on its other decoding path as
    // well.
    seeds.emplace_back("rgb32_4x3_top_down.bmp", smallBmp(4, -3, 32, 40));
    for (const auto& [name, bytes] : seeds) {
        if (!writeFile(dir / name, bytes)) {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <assets folder> <corpus folder>\n", argv[0]);
        return 2;
    }
    const fs::path assets = argv[1];
    const fs::path corpus = argv[2];
    // All three folders are made before any seed is written; create_directories throws if one
    // cannot be made.
    for (const char* target : {"fuzz_wav", "fuzz_gradient_picture", "fuzz_canvas_picture"}) {
        fs::create_directories(corpus / target);
    }
    // The writes stop at the first failure, so later targets get no seeds.
    const bool ok = writeWavSeeds(assets, corpus / "fuzz_wav") &&
                    writeBmpSeeds(assets, corpus / "fuzz_gradient_picture") &&
                    writeCanvasSeeds(assets, corpus / "fuzz_canvas_picture");
    if (!ok) {
        std::fprintf(stderr, "fuzz_seeds: could not read the assets or write the seeds\n");
        return 1;
    }
    return 0;
}
