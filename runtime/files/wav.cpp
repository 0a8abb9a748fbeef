#include "runtime/files/wav.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hc {
namespace {

constexpr std::uint16_t kMaxChannels = 32;
constexpr std::uint32_t kMaxRateHz = 384000;
constexpr std::size_t kChunkHeaderBytes = 8;
constexpr std::size_t kMinFmtBytes = 16;

std::uint16_t readU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t readU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool hasTag(const std::uint8_t* p, const char (&tag)[5]) {
    return std::memcmp(p, tag, 4) == 0;
}

void putU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
    }
}

void putTag(std::vector<std::uint8_t>& out, const char (&tag)[5]) {
    out.insert(out.end(), tag, tag + 4);
}

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

// Opens a file of a fresh name beside `path`. O_EXCL keeps two savers (or a stale leftover) from
// sharing a file; mode 0666 lets the umask decide the permissions, as for any file the user makes.
int createBeside(const std::string& path, std::string& tempPath) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 16; ++attempt) {
        tempPath = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

bool acceptable(const WavFormat& f) {
    if (f.formatTag != kWavFormatPcm || (f.bitsPerSample != 8 && f.bitsPerSample != 16)) {
        return false;
    }
    if (f.channels < 1 || f.channels > kMaxChannels || f.sampleRateHz < 1 ||
        f.sampleRateHz > kMaxRateHz) {
        return false;
    }
    // The block align is what frames are cut by; a file that disagrees with itself about it
    // cannot be played correctly. The byte rate is advisory and not checked.
    return f.blockAlign == f.channels * (f.bitsPerSample / 8);
}

} // namespace

WavFormat pcmFormat(std::uint16_t channels, std::uint32_t sampleRateHz,
                    std::uint16_t bitsPerSample) {
    WavFormat f;
    f.formatTag = kWavFormatPcm;
    f.channels = channels;
    f.sampleRateHz = sampleRateHz;
    f.bitsPerSample = bitsPerSample;
    f.blockAlign = static_cast<std::uint16_t>(channels * (bitsPerSample / 8));
    f.bytesPerSecond = sampleRateHz * f.blockAlign;
    return f;
}

std::optional<WavView> parseWav(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 12 || !hasTag(bytes.data(), "RIFF") || !hasTag(bytes.data() + 8, "WAVE")) {
        return std::nullopt;
    }
    // Writers that stream often leave the RIFF size wrong; the chunks themselves are checked
    // strictly, so the walk only needs a bound that never exceeds the bytes given.
    const std::uint64_t riffEnd = 8 + static_cast<std::uint64_t>(readU32(bytes.data() + 4));
    const std::size_t end =
        riffEnd < 12 ? bytes.size()
                     : static_cast<std::size_t>(std::min<std::uint64_t>(riffEnd, bytes.size()));

    std::optional<WavFormat> format;
    std::optional<std::span<const std::uint8_t>> data;
    std::size_t pos = 12;
    while (end - pos >= kChunkHeaderBytes && !(format && data)) {
        const std::uint8_t* chunk = bytes.data() + pos;
        const std::uint32_t size = readU32(chunk + 4);
        const std::size_t body = pos + kChunkHeaderBytes;
        if (size > end - body) {
            return std::nullopt;
        }
        if (hasTag(chunk, "fmt ") && !format) {
            if (size < kMinFmtBytes) {
                return std::nullopt;
            }
            const std::uint8_t* f = bytes.data() + body;
            format = WavFormat{readU16(f),     readU16(f + 2),  readU32(f + 4),
                               readU32(f + 8), readU16(f + 12), readU16(f + 14)};
        } else if (hasTag(chunk, "data") && !data) {
            data = bytes.subspan(body, size);
        }
        // The pad byte after an odd-sized chunk may be missing at the very end of a file.
        pos = body + size;
        if ((size & 1U) != 0 && pos < end) {
            ++pos;
        }
    }
    if (!format || !data || !acceptable(*format)) {
        return std::nullopt;
    }
    const std::size_t frames = data->size() / format->blockAlign;
    if (frames == 0) {
        return std::nullopt;
    }
    return WavView{*format, data->first(frames * format->blockAlign)};
}

std::vector<std::uint8_t> wavHeader(const WavFormat& format, std::uint32_t dataBytes) {
    std::vector<std::uint8_t> out;
    out.reserve(kWavHeaderBytes);
    putTag(out, "RIFF");
    putU32(out, dataBytes + 36);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    putU32(out, 16);
    putU16(out, format.formatTag);
    putU16(out, format.channels);
    putU32(out, format.sampleRateHz);
    putU32(out, format.bytesPerSecond);
    putU16(out, format.blockAlign);
    putU16(out, format.bitsPerSample);
    putTag(out, "data");
    putU32(out, dataBytes);
    return out;
}

std::vector<std::uint8_t> makeWav(const WavFormat& format, std::span<const std::uint8_t> samples) {
    std::vector<std::uint8_t> out = wavHeader(format, static_cast<std::uint32_t>(samples.size()));
    out.insert(out.end(), samples.begin(), samples.end());
    return out;
}

bool saveWavFile(const std::string& path, const WavFormat& format,
                 std::span<const std::uint8_t> samples) {
    if (path.empty() || samples.size() > UINT32_MAX - 36) {
        return false;
    }
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        return false;
    }
    std::string tempPath;
    const int fd = createBeside(path, tempPath);
    if (fd < 0) {
        return false;
    }
    const auto header = wavHeader(format, static_cast<std::uint32_t>(samples.size()));
    // fsync before the rename: otherwise a crash soon after could leave the new name pointing
    // at a file whose data never reached the disk.
    bool ok = writeAll(fd, header) && writeAll(fd, samples) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(tempPath.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(tempPath.c_str());
    }
    return ok;
}

} // namespace hc
