/*
 * Tests the WAV writer and reader using files built byte by byte: small helpers read little-endian
 * fields and assemble chunks, fmt bodies and RIFF wrappers whose stated sizes may differ from the
 * bytes present. The writer tests check every header field makeWav writes for each recorder format
 * and read the result back with parseWav. The reader tests pass malformed and unusual files
 * through a buffer of exactly the file's size. The file tests run saveWavFile inside a per-test
 * temporary directory and check what is left there afterwards.
 */
#include "runtime/files/wav.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace hc {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Reads four bytes low first; the top byte is widened to uint32_t before its shift, so a value of
// 0x80 or more lands in an unsigned result.
std::uint32_t u32At(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16)) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t u16At(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
// Copies n bytes from offset at, so the caller must keep at + n within the buffer.
std::string tagAt(const Bytes& b, std::size_t at, std::size_t n = 4) {
    return std::string(b.begin() + static_cast<std::ptrdiff_t>(at),
                       b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

// Appends low byte first: 0x12345678 becomes 78 56 34 12.
void put32(Bytes& b, std::uint32_t v) {
    for (int s = 0; s < 32; s += 8) {
        b.push_back(static_cast<std::uint8_t>(v >> s));
    }
}

// A chunk with a stated size that may differ from the bytes given, and an optional pad byte.
Bytes chunk(const std::string& tag, const Bytes& body, std::optional<std::uint32_t> size = {},
            bool pad = true) {
    // Layout is the tag, the stated size (the body's length unless given), the body, then one zero
    // only when pad is set and the body is odd: body {1, 2, 3} gives 4 + 4 + 3 + 1 = 12 bytes.
    Bytes out(tag.begin(), tag.end());
    put32(out, size.value_or(static_cast<std::uint32_t>(body.size())));
    out.insert(out.end(), body.begin(), body.end());
    if (pad && body.size() % 2 == 1) {
        out.push_back(0);
    }
    return out;
}

// Builds the 16 bytes of a PCM fmt body plus extra zero bytes; channels, block align and bits are
// written as one low byte with a zero high byte, so only values up to 255 come out as given.
Bytes fmtBody(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
              std::optional<std::uint16_t> blockAlign = {}, std::size_t extra = 0) {
    // Defaults to whole bytes per frame: 2 channels of 16 bits give 4; passing blockAlign lets a
    // case state a wrong one.
    const auto align = blockAlign.value_or(static_cast<std::uint16_t>(channels * bits / 8));
    Bytes b;
    b.push_back(static_cast<std::uint8_t>(tag));
    b.push_back(static_cast<std::uint8_t>(tag >> 8));
    b.push_back(static_cast<std::uint8_t>(channels));
    b.push_back(0);
    put32(b, rate);
    // The byte rate always follows the align used, so only the align itself can be made
    // inconsistent.
    put32(b, rate * align);
    b.push_back(static_cast<std::uint8_t>(align));
    b.push_back(0);
    b.push_back(static_cast<std::uint8_t>(bits));
    b.push_back(0);
    b.insert(b.end(), extra, 0);
    return b;
}

Bytes riff(const std::vector<Bytes>& chunks, std::optional<std::uint32_t> riffSize = {}) {
    Bytes body{'W', 'A', 'V', 'E'};
    for (const auto& c : chunks) {
        body.insert(body.end(), c.begin(), c.end());
    }
    Bytes out{'R', 'I', 'F', 'F'};
    // The RIFF size counts "WAVE" plus every chunk unless a case overrides it.
    put32(out, riffSize.value_or(static_cast<std::uint32_t>(body.size())));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Mono 16-bit frames are 2 bytes, so kFourSamples holds four frames.
const Bytes kFmt16Mono = fmtBody(1, 1, 8000, 16);
const Bytes kFourSamples = {1, 2, 3, 4, 5, 6, 7, 8};

TEST(WavWriter, HeaderFieldsAndRoundTripForEveryRecorderFormat) {
    // Two channel counts, four rates and two sample sizes: 16 formats in all.
    for (std::uint16_t channels : {1, 2}) {
        for (std::uint32_t rate : {8000u, 11025u, 22050u, 44100u}) {
            for (std::uint16_t bits : {8, 16}) {
                SCOPED_TRACE(testing::Message() << channels << " ch " << rate << " Hz " << bits);
                const WavFormat format = pcmFormat(channels, rate, bits);
                const std::uint16_t align = static_cast<std::uint16_t>(channels * bits / 8);
                // Seven frames per format; i * 37 + 11 wraps modulo 256, so neighbouring bytes
                // differ and a shifted copy would show.
                Bytes samples(static_cast<std::size_t>(align) * 7);
                for (std::size_t i = 0; i < samples.size(); ++i) {
                    samples[i] = static_cast<std::uint8_t>(i * 37 + 11);
                }
                const Bytes file = makeWav(format, samples);

                ASSERT_EQ(file.size(), kWavHeaderBytes + samples.size());
                EXPECT_EQ(tagAt(file, 0), "RIFF");
                // 4 bytes of "WAVE", 24 of fmt chunk and 8 of data chunk header give 36 plus the
                // samples.
                EXPECT_EQ(u32At(file, 4), samples.size() + 36);
                EXPECT_EQ(tagAt(file, 8, 8), "WAVEfmt ");
                EXPECT_EQ(u32At(file, 16), 16u);
                EXPECT_EQ(u16At(file, 20), 1);
                EXPECT_EQ(u16At(file, 22), channels);
                EXPECT_EQ(u32At(file, 24), rate);
                // For example 44100 Hz stereo 16-bit: align 4, byte rate 176400.
                EXPECT_EQ(u32At(file, 28), rate * align);
                EXPECT_EQ(u16At(file, 32), align);
                EXPECT_EQ(u16At(file, 34), bits);
                EXPECT_EQ(tagAt(file, 36), "data");
                EXPECT_EQ(u32At(file, 40), samples.size());

                const auto parsed = parseWav(file);
                ASSERT_TRUE(parsed.has_value());
                EXPECT_EQ(parsed->format, format);
                EXPECT_EQ(Bytes(parsed->data.begin(), parsed->data.end()), samples);
            }
        }
    }
}

struct ParseCase {
    const char* name;
    Bytes file;
    // No accepted case has zero data bytes, so 0 can mark refusal without ambiguity.
    std::size_t expectedDataBytes; // 0: refused
};

// Files checked by the reader: what must be refused (nothing may be read past the end) and the
// unusual layouts that are still valid.
std::vector<ParseCase> parseCases() {
    const Bytes data = chunk("data", kFourSamples);
    const Bytes fmt = chunk("fmt ", kFmt16Mono);
    // good is 52 bytes: RIFF header 0..12, fmt chunk 12..36 with its body from 20, data chunk
    // header 36..44 and samples 44..52; the cuts below at 11, 30 and 44 fall in the RIFF header,
    // the fmt body and just before the samples.
    const Bytes good = riff({fmt, data});
    return {
        {"empty", {}, 0},
        {"truncated RIFF header", Bytes(good.begin(), good.begin() + 11), 0},
        {"header cut inside fmt", Bytes(good.begin(), good.begin() + 30), 0},
        {"header cut before data body", Bytes(good.begin(), good.begin() + 44), 0},
        {"not WAVE",
         [&] {
             auto b = good;
             // Offset 8 is the first letter of "WAVE".
             b[8] = 'X';
             return b;
         }(),
         0},
        {"no data chunk", riff({fmt}), 0},
        {"no fmt chunk", riff({data}), 0},
        {"empty data", riff({fmt, chunk("data", {})}), 0},
        {"data smaller than one frame", riff({fmt, chunk("data", {7})}), 0},
        {"data size beyond the file", riff({fmt, chunk("data", kFourSamples, 1000)}), 0},
        {"data size near 4 GiB", riff({fmt, chunk("data", kFourSamples, 0xFFFFFFF0u)}), 0},
        {"fmt size beyond the file", riff({chunk("fmt ", kFmt16Mono, 5000)}), 0},
        {"fmt too short",
         riff({chunk("fmt ", Bytes(kFmt16Mono.begin(), kFmt16Mono.begin() + 14)), data}), 0},
        {"odd junk chunk without its pad", riff({fmt, chunk("junk", {1, 2, 3}, {}, false), data}),
         0},
        {"float format", riff({chunk("fmt ", fmtBody(3, 1, 8000, 32)), data}), 0},
        {"24-bit PCM", riff({chunk("fmt ", fmtBody(1, 1, 8000, 24)), data}), 0},
        {"zero channels", riff({chunk("fmt ", fmtBody(1, 0, 8000, 16, 2)), data}), 0},
        {"zero rate", riff({chunk("fmt ", fmtBody(1, 1, 0, 16)), data}), 0},
        {"block align disagrees", riff({chunk("fmt ", fmtBody(1, 2, 8000, 16, 2)), data}), 0},

        {"plain", good, 8},
        {"data before fmt", riff({data, fmt}), 8},
        {"odd junk chunk with pad byte before data", riff({fmt, chunk("junk", {1, 2, 3}), data}),
         8},
        {"fmt with extension bytes", riff({chunk("fmt ", fmtBody(1, 1, 8000, 16, {}, 2)), data}),
         8},
        {"odd data size: whole frames only", riff({fmt, chunk("data", {1, 2, 3, 4, 5})}), 4},
        {"odd data at the end without pad",
         riff({chunk("fmt ", fmtBody(1, 1, 8000, 8)), chunk("data", {1, 2, 3}, {}, false)}), 3},
        {"RIFF size larger than the file", riff({fmt, data}, 0xFFFFFFFFu), 8},
        {"RIFF size zero", riff({fmt, data}, 0), 8},
        {"trailing bytes after the RIFF",
         [&] {
             auto b = good;
             b.push_back(9);
             return b;
         }(),
         8},
    };
}

TEST(WavReader, RefusesMalformedAndAcceptsUnusualLayouts) {
    for (const auto& c : parseCases()) {
        SCOPED_TRACE(c.name);
        // A copy of exactly the file's size, so that any overread shows under AddressSanitizer.
        const auto exact =
            std::make_unique<std::uint8_t[]>(std::max<std::size_t>(c.file.size(), 1));
        // The unique_ptr holds at least one byte so the empty case still gets a valid pointer, but
        // the span below keeps the file's true length.
        std::copy(c.file.begin(), c.file.end(), exact.get());
        const auto parsed = parseWav(std::span<const std::uint8_t>(exact.get(), c.file.size()));
        if (c.expectedDataBytes == 0) {
            EXPECT_FALSE(parsed.has_value());
        } else {
            ASSERT_TRUE(parsed.has_value());
            EXPECT_EQ(parsed->data.size(), c.expectedDataBytes);
            // Together with the next check, the returned samples must lie inside the input buffer.
            EXPECT_GE(parsed->data.data(), exact.get());
            EXPECT_LE(parsed->data.data() + parsed->data.size(), exact.get() + c.file.size());
        }
    }
}

TEST(WavReader, DataChunkPointsAtTheSamples) {
    // The data chunk comes first, so the format must be found after it.
    const Bytes file = riff({chunk("data", kFourSamples), chunk("fmt ", kFmt16Mono)});
    const auto parsed = parseWav(file);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(Bytes(parsed->data.begin(), parsed->data.end()), kFourSamples);
    EXPECT_EQ(parsed->format, pcmFormat(1, 8000, 16));
}

class WavFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The name carries the process id and test name so concurrent runs and separate tests
        // never share a directory.
        dir_ = fs::temp_directory_path() /
               ("hc-wav-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears whatever an earlier interrupted run may have left under the same name.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static Bytes readAll(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        // The extra parentheses make the first argument an expression, so this is not parsed as a
        // function declaration.
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) {
            out.push_back(e.path().filename().string());
        }
        // Sorted so comparisons do not depend on directory iteration order.
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path dir_;
};

TEST_F(WavFileTest, WritesTheWholeFileAndReplacesAnOldOne) {
    const fs::path target = dir_ / "abc.wav";
    // An existing file with unrelated contents that the save must replace.
    std::ofstream(target) << "old contents";
    const WavFormat format = pcmFormat(2, 22050, 16);
    const Bytes samples(400, 0x5A);
    ASSERT_TRUE(saveWavFile(target.string(), format, samples));
    EXPECT_EQ(readAll(target), makeWav(format, samples));
    // Only the target remains, so no side file is left after the write.
    EXPECT_EQ(names(), std::vector<std::string>{"abc.wav"});

    // With no samples the file is the header alone.
    ASSERT_TRUE(saveWavFile(target.string(), format, {}));
    EXPECT_EQ(readAll(target), wavHeader(format, 0));
}

TEST_F(WavFileTest, FailuresReportFalseAndLeaveNothingBehind) {
    const fs::path file = dir_ / "plain";
    std::ofstream(file) << "x";
    fs::create_directory(dir_ / "folder");
    const WavFormat format = pcmFormat(1, 8000, 16);
    const Bytes samples(64, 1);
    // Targets that cannot be written: a missing parent folder, an existing folder, a path under a
    // regular file, and a name under /proc.
    for (const fs::path& target : {dir_ / "missing" / "abc.wav", dir_ / "folder", file / "abc.wav",
                                   fs::path("/proc/hc-no-such-place.wav")}) {
        SCOPED_TRACE(target.string());
        EXPECT_FALSE(saveWavFile(target.string(), format, samples));
    }
    EXPECT_FALSE(saveWavFile("", format, samples));
    EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
    // The folder given as target is neither replaced nor written into.
    EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
    EXPECT_EQ(names(), (std::vector<std::string>{"folder", "plain"}));
}

// A write that fails part way (the disk fills up) must neither report success nor leave a
// truncated file where the old one was.
TEST_F(WavFileTest, ShortWriteKeepsTheOldFile) {
    const fs::path target = dir_ / "abc.wav";
    // 44-byte header plus 10 samples: 54 bytes.
    const Bytes old = makeWav(pcmFormat(1, 8000, 8), Bytes(10, 0x80));
    std::ofstream(target, std::ios::binary)
        .write(reinterpret_cast<const char*>(old.data()), static_cast<std::streamsize>(old.size()));
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past the size limit returns an error instead of ending the
    // process.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // 4096 bytes is far below the 100000 sample bytes about to be written, so the write stops part
    // way.
    limited.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool saved_ok = saveWavFile(target.string(), pcmFormat(1, 8000, 16), Bytes(100000, 3));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(saved_ok);
    // The failed save left the old 54 bytes untouched.
    EXPECT_EQ(readAll(target), old);
    EXPECT_EQ(names(), std::vector<std::string>{"abc.wav"});
}

} // namespace
} // namespace hc
