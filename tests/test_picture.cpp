// Picture readers: the bar gradient, and refusal of damaged files.
#include "assets/assets.h"
#include "runtime/draw/picture.h"

#include <gtest/gtest.h>
#include <vector>

using namespace hc;

// The asset is 10 pixels wide and 64 high at 32 bits each, so its size is 54 header bytes +
// 10·64·4 = 2560 pixel bytes + 2 trailing bytes = 2616.
TEST(BarGradient, FileLayoutAndColourRamp) {
    const auto bytes = assets::barGradient;
    ASSERT_EQ(bytes.size(), 2616u);
    // Reads four bytes at `at` as a little-endian unsigned value, the byte order of every
    // multi-byte header field checked below.
    const auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(bytes[at]) |
               static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
               static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
               static_cast<std::uint32_t>(bytes[at + 3]) << 24;
    };
    const auto u16 = [&](std::size_t at) {
        // Promotes the bytes to int, so the result is an int and compares directly with the plain
        // literals 1 and 32.
        return bytes[at] | bytes[at + 1] << 8;
    };
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(u32(2), 2616u);
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(u32(18), 10u);
    EXPECT_EQ(u32(22), 64u);
    EXPECT_EQ(u16(26), 1);
    EXPECT_EQ(u16(28), 32);
    EXPECT_EQ(u32(30), 0u);
    EXPECT_EQ(u32(34), 0u);
    EXPECT_EQ(u32(38), 2834u);
    EXPECT_EQ(u32(42), 2834u);
    EXPECT_EQ(u32(46), 0u);
    EXPECT_EQ(u32(50), 0u);
    EXPECT_EQ(bytes[2614], 0);
    EXPECT_EQ(bytes[2615], 0);

    const auto image = decodeBmp(bytes);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 10);
    ASSERT_EQ(image->height, 64);
    const std::pair<int, unsigned> keyRows[] = {
        {0, 0}, {8, 22}, {16, 54}, {24, 89}, {32, 124}, {40, 159}, {48, 197}, {56, 231}, {63, 253}};
    // Fixed sample rows pin the ramp's exact green values at the top, bottom and seven points
    // between.
    for (auto [row, green] : keyRows) {
        EXPECT_EQ(greenOf(image->at(0, row)), green) << "row " << row;
    }
    unsigned previous = 0;
    for (int y = 0; y < 64; ++y) {
        const Color c = image->at(0, y);
        EXPECT_GE(redOf(c), 254u);
        EXPECT_EQ(blueOf(c), 0u);
        EXPECT_GE(greenOf(c), previous) << "green rises from top to bottom";
        // The check above keeps green from falling, so this unsigned difference is the step size;
        // if green did fall, the difference would wrap to a huge value and fail here too.
        EXPECT_LE(greenOf(c) - previous, 6u);
        previous = greenOf(c);
        for (int x = 1; x < 10; ++x) {
            EXPECT_EQ(image->at(x, y), c) << "one colour per row";
        }
    }
}

TEST(PictureReaders, RefuseDamagedFiles) {
    const std::vector<std::uint8_t> good(assets::barGradient.begin(), assets::barGradient.end());
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // Copies the good file and changes one byte, so each case differs from a decodable file only
    // in the field named.
    auto with = [&](std::size_t at, std::uint8_t value) {
        auto b = good;
        b[at] = value;
        return b;
    };
    // For example, with(11, 0x40) raises the pixel offset stored at byte 10 from 54 to 54 + 0x4000
    // = 16438, past the 2616-byte file.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"only the signature", {'B', 'M'}},
        {"truncated pixels", std::vector<std::uint8_t>(good.begin(), good.end() - 200)},
        {"pixel offset beyond the file", with(11, 0x40)},
        {"compressed", with(30, 1)},
        {"8 bits per pixel", with(28, 8)},
        {"zero width", with(18, 0)},
        {"huge width", with(21, 0x7F)},
        {"jpeg signature only", {0xFF, 0xD8, 0xFF, 0xE0}},
        {"jpeg header cut short", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0}},
        {"random text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(decodePicture(c.bytes)) << c.name;
    }
    // The untouched copy must still decode, so each refusal above comes from its own damage.
    EXPECT_TRUE(decodePicture(good));
}

TEST(PictureReaders, RefuseJpegsWhoseDataEndsEarly) {
    const std::vector<std::uint8_t> good(assets::idlePicture.begin(), assets::idlePicture.end());
    ASSERT_TRUE(decodePicture(good));
    // The baseline frame header: FF C0, length, precision, height, width.
    std::size_t frame = 0;
    // Stops with frame + 9 in range, so the bytes up to frame + 8, which hold height and width,
    // can be read.
    while (frame + 9 < good.size() && !(good[frame] == 0xFF && good[frame + 1] == 0xC0)) {
        ++frame;
    }
    ASSERT_LT(frame + 9, good.size());
    // Keeps the first `keep` bytes and writes `side` big-endian into both height and width; for
    // 8192 these are 0x20 and 0x00. `keep` must exceed frame + 8 for these writes to land.
    auto claiming = [&](unsigned side, std::size_t keep) {
        auto b = std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(keep));
        for (std::size_t at : {frame + 5, frame + 7}) {
            b[at] = static_cast<std::uint8_t>(side >> 8);
            b[at + 1] = static_cast<std::uint8_t>(side & 0xFF);
        }
        return b;
    };
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
        {"cut in the middle of the scan", std::vector(good.begin(), good.begin() + 4000)},
        {"claiming 8192 x 8192 in a few kilobytes", claiming(8192, 3000)},
        {"claiming 8192 x 8192 with its whole data", claiming(8192, good.size())},
    };
    for (const auto& [name, bytes] : cases) {
        EXPECT_FALSE(decodePicture(bytes)) << name;
    }
}
