// The media compiled into the program: the arrays are the committed files; the pictures are
// plain baseline JFIF files whose scene keeps the speakers and the screen under the fixed click
// areas and draws the waves only where they belong; the clips have the canonical header, the
// channel layout their side names, a length below the 800 ms step and a sensible level.
#include "assets/assets.h"
#include "runtime/draw/picture.h"
#include "runtime/files/wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

using namespace hc;

namespace {

using Bytes = std::span<const std::uint8_t>;

std::vector<std::uint8_t> readCommittedFile(const std::string& name) {
    std::ifstream file(std::string(HC_ASSETS_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(EmbeddedMedia, ArraysAreTheCommittedFilesByteForByte) {
    const struct {
        const char* file;
        Bytes bytes;
    } assetsTable[] = {
        {"bar_gradient.bmp", assets::barGradient}, {"idle.jpg", assets::idlePicture},
        {"left.jpg", assets::leftPicture},         {"right.jpg", assets::rightPicture},
        {"both.jpg", assets::bothPicture},         {"left.wav", assets::leftSound},
        {"right.wav", assets::rightSound},         {"both.wav", assets::bothSound},
        {"left_en.wav", assets::leftSoundEnglish}, {"right_en.wav", assets::rightSoundEnglish},
        {"both_en.wav", assets::bothSoundEnglish},
    };
    for (const auto& asset : assetsTable) {
        const auto committed = readCommittedFile(asset.file);
        ASSERT_FALSE(committed.empty()) << asset.file;
        EXPECT_TRUE(std::ranges::equal(committed, asset.bytes)) << asset.file;
    }
}

// ---- Pictures -------------------------------------------------------------------------------

constexpr int kPictureWidth = 256;
constexpr int kPictureHeight = 191;

struct Rect { // corners inclusive
    int left, top, right, bottom;
    bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// Where the waves may be drawn, and the JPEG blocks those areas touch: without chroma
// subsampling each 8 x 8 block is coded on its own, so nothing outside the touched blocks may
// change when the waves are added.
constexpr Rect kLeftWaves{9, 80, 67, 117};
constexpr Rect kRightWaves{193, 80, 250, 117};

constexpr Rect blocksTouching(Rect r) {
    return {r.left / 8 * 8, r.top / 8 * 8, r.right / 8 * 8 + 7, r.bottom / 8 * 8 + 7};
}

// The click areas of the window over the picture.
constexpr Rect kLeftSpeakerClick{10, 49, 56, 96};
constexpr Rect kRightSpeakerClick{199, 48, 245, 95};
constexpr Rect kScreenClick{77, 25, 170, 72};

bool isYellow(Color c) {
    return redOf(c) >= 200 && greenOf(c) >= 170 && blueOf(c) <= 110;
}
// The speakers' grey-white; the light-blue desk and sky have too little red to count.
bool isSpeakerWhite(Color c) {
    const unsigned low = std::min({redOf(c), greenOf(c), blueOf(c)});
    const unsigned high = std::max({redOf(c), greenOf(c), blueOf(c)});
    return low >= 170 && high - low <= 40;
}
// The monitor's dark-blue screen; the sky behind it is a lighter, greener blue.
bool isScreenBlue(Color c) {
    return blueOf(c) >= 60 && blueOf(c) >= redOf(c) + 40 && greenOf(c) < 90 && redOf(c) < 60;
}

template <typename Predicate> int countIn(const Image& image, Rect area, Predicate predicate) {
    int count = 0;
    for (int y = area.top; y <= area.bottom; ++y) {
        for (int x = area.left; x <= area.right; ++x) {
            count += predicate(image.at(x, y)) ? 1 : 0;
        }
    }
    return count;
}

// The rows and columns of `area` holding at least `minPerLine` matching pixels; with 1, the
// bounds of every matching pixel. A larger count ignores anti-aliased edges of other shapes.
template <typename Predicate>
std::optional<Rect> boundsOf(const Image& image, Rect area, Predicate predicate,
                             int minPerLine = 1) {
    std::vector<int> perRow(static_cast<std::size_t>(area.bottom - area.top + 1));
    std::vector<int> perColumn(static_cast<std::size_t>(area.right - area.left + 1));
    for (int y = area.top; y <= area.bottom; ++y) {
        for (int x = area.left; x <= area.right; ++x) {
            if (predicate(image.at(x, y))) {
                ++perRow[static_cast<std::size_t>(y - area.top)];
                ++perColumn[static_cast<std::size_t>(x - area.left)];
            }
        }
    }
    const auto span = [&](const std::vector<int>& counts) -> std::optional<std::pair<int, int>> {
        const auto full = [&](int n) {
            return n >= minPerLine;
        };
        const auto first = std::ranges::find_if(counts, full);
        if (first == counts.end()) {
            return std::nullopt;
        }
        const auto last = std::ranges::find_if(counts.rbegin(), counts.rend(), full);
        return std::pair{static_cast<int>(first - counts.begin()),
                         static_cast<int>(counts.rend() - last) - 1};
    };
    const auto rows = span(perRow);
    const auto columns = span(perColumn);
    if (!rows || !columns) {
        return std::nullopt;
    }
    return Rect{area.left + columns->first, area.top + rows->first, area.left + columns->second,
                area.top + rows->second};
}

Image decoded(Bytes bytes) {
    auto image = decodeJpeg(bytes);
    EXPECT_TRUE(image);
    return image ? *image : Image(kPictureWidth, kPictureHeight);
}

struct Segment {
    std::uint8_t marker;
    Bytes payload; // after the two length bytes
};

// Splits a JPEG into its marker segments up to and including the scan header, then checks that
// the entropy-coded data holds nothing but stuffed bytes and restart markers and ends with EOI at
// the very end of the file. Anything malformed fails the calling test.
std::vector<Segment> jpegSegments(Bytes bytes) {
    std::vector<Segment> segments;
    EXPECT_TRUE(bytes.size() >= 4 && bytes[0] == 0xFF && bytes[1] == 0xD8) << "SOI first";
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (bytes[at] != 0xFF) {
            ADD_FAILURE() << "expected a marker at offset " << at;
            return segments;
        }
        const std::uint8_t marker = bytes[at + 1];
        const std::size_t length = (std::size_t{bytes[at + 2]} << 8) | bytes[at + 3];
        if (length < 2 || at + 2 + length > bytes.size()) {
            ADD_FAILURE() << "segment runs past the end at offset " << at;
            return segments;
        }
        segments.push_back({marker, bytes.subspan(at + 4, length - 2)});
        at += 2 + length;
        if (marker == 0xDA) {
            break;
        }
    }
    for (; at + 1 < bytes.size(); ++at) {
        if (bytes[at] != 0xFF) {
            continue;
        }
        const std::uint8_t next = bytes[at + 1];
        if (next == 0xD9) {
            EXPECT_EQ(at + 2, bytes.size()) << "EOI ends the file";
            return segments;
        }
        EXPECT_TRUE(next == 0x00 || (next >= 0xD0 && next <= 0xD7))
            << "marker 0x" << std::hex << int{next} << " inside the scan";
        ++at;
    }
    ADD_FAILURE() << "no EOI";
    return segments;
}

struct PictureCase {
    const char* name;
    Bytes bytes;
    bool leftWaves;
    bool rightWaves;
};

const PictureCase kPictures[] = {
    {"idle", assets::idlePicture, false, false},
    {"left", assets::leftPicture, true, false},
    {"right", assets::rightPicture, false, true},
    {"both", assets::bothPicture, true, true},
};

void PrintTo(const PictureCase& c, std::ostream* out) {
    *out << c.name;
}

class Picture : public testing::TestWithParam<PictureCase> {};

INSTANTIATE_TEST_SUITE_P(Media, Picture, testing::ValuesIn(kPictures),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_P(Picture, IsBaselineJfif101WithoutSubsamplingOrOtherMarkers) {
    const auto segments = jpegSegments(GetParam().bytes);
    ASSERT_FALSE(segments.empty());

    // Only what a baseline decoder needs: JFIF header first, tables, one frame, one scan.
    EXPECT_EQ(segments.front().marker, 0xE0);
    for (const auto& s : segments) {
        EXPECT_TRUE(s.marker == 0xE0 || s.marker == 0xDB || s.marker == 0xC4 || s.marker == 0xC0 ||
                    s.marker == 0xDA)
            << "unexpected marker 0x" << std::hex << int{s.marker};
    }
    const auto count = [&](std::uint8_t m) {
        return std::ranges::count(segments, m, &Segment::marker);
    };
    EXPECT_EQ(count(0xE0), 1);
    EXPECT_EQ(count(0xC0), 1);
    EXPECT_EQ(count(0xDA), 1);

    const auto app0 = std::ranges::find(segments, std::uint8_t{0xE0}, &Segment::marker);
    ASSERT_NE(app0, segments.end());
    // "JFIF\0", version 1.01, units 1 (dots per inch), 72 x 72, no thumbnail.
    const std::vector<std::uint8_t> expectedApp0 = {'J', 'F', 'I', 'F', 0,  1, 1,
                                                    1,   0,   72,  0,   72, 0, 0};
    EXPECT_TRUE(std::ranges::equal(app0->payload, expectedApp0));

    const auto frame = std::ranges::find(segments, std::uint8_t{0xC0}, &Segment::marker);
    ASSERT_NE(frame, segments.end());
    ASSERT_EQ(frame->payload.size(), 6u + 3u * 3u);
    const Bytes f = frame->payload;
    EXPECT_EQ(f[0], 8) << "8-bit samples";
    EXPECT_EQ((f[1] << 8) | f[2], kPictureHeight);
    EXPECT_EQ((f[3] << 8) | f[4], kPictureWidth);
    ASSERT_EQ(f[5], 3) << "three components";
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(f[6 + 3 * c], c + 1) << "JFIF component ids 1, 2, 3 are Y, Cb, Cr";
        EXPECT_EQ(f[7 + 3 * c], 0x11) << "component " << c << " sampled 1x1";
    }

    const auto scan = std::ranges::find(segments, std::uint8_t{0xDA}, &Segment::marker);
    ASSERT_NE(scan, segments.end());
    ASSERT_EQ(scan->payload.size(), 1u + 3u * 2u + 3u);
    const Bytes s = scan->payload;
    EXPECT_EQ(s[0], 3) << "one interleaved scan of all components";
    EXPECT_EQ(s[7], 0);
    EXPECT_EQ(s[8], 63);
    EXPECT_EQ(s[9], 0);

    const auto image = decodeJpeg(GetParam().bytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, kPictureWidth);
    EXPECT_EQ(image->height, kPictureHeight);
}

TEST_P(Picture, DiffersFromIdleOnlyInTheBlocksOfItsWaves) {
    const Image idle = decoded(assets::idlePicture);
    const Image picture = decoded(GetParam().bytes);
    const Rect leftBlocks = blocksTouching(kLeftWaves);
    const Rect rightBlocks = blocksTouching(kRightWaves);
    int changedOutside = 0;
    int changedLeft = 0;
    int changedRight = 0;
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            if (picture.at(x, y) == idle.at(x, y)) {
                continue;
            }
            if (leftBlocks.contains(x, y)) {
                ++changedLeft;
            } else if (rightBlocks.contains(x, y)) {
                ++changedRight;
            } else {
                ++changedOutside;
            }
        }
    }
    EXPECT_EQ(changedOutside, 0);
    EXPECT_EQ(changedLeft > 0, GetParam().leftWaves);
    EXPECT_EQ(changedRight > 0, GetParam().rightWaves);
}

TEST_P(Picture, YellowWavesOnlyAtTheSpeakersItNames) {
    const Image image = decoded(GetParam().bytes);
    const struct {
        Rect area;
        bool expected;
        int centreX; // a column through the speaker's middle, crossing every arc once
    } sides[] = {{kLeftWaves, GetParam().leftWaves, 36}, {kRightWaves, GetParam().rightWaves, 222}};
    for (const auto& side : sides) {
        const int yellow = countIn(image, side.area, isYellow);
        if (!side.expected) {
            EXPECT_EQ(yellow, 0) << "no waves at x " << side.area.left;
            continue;
        }
        EXPECT_GE(yellow, 150) << "waves at x " << side.area.left;
        int arcs = 0;
        bool inArc = false;
        for (int y = side.area.top; y <= side.area.bottom; ++y) {
            const bool now = isYellow(image.at(side.centreX, y));
            arcs += now && !inArc ? 1 : 0;
            inArc = now;
        }
        EXPECT_EQ(arcs, 4) << "four concentric arcs at x " << side.area.left;
    }
    const int yellowElsewhere = countIn(image, {0, 0, kPictureWidth - 1, kPictureHeight - 1},
                                        [](Color c) { return isYellow(c); }) -
                                countIn(image, kLeftWaves, isYellow) -
                                countIn(image, kRightWaves, isYellow);
    EXPECT_EQ(yellowElsewhere, 0);
}

// Measured on the idle scene: the others equal it outside the wave blocks (above), and inside
// them JPEG ringing around the yellow turns some light-blue desk pixels almost white.
TEST(Scene, SpeakersAndScreenLieUnderTheClickAreas) {
    const Image image = decoded(assets::idlePicture);
    // Search a little beyond each click area (not so far as to reach the white arrows on the
    // desk or the frame): every speaker pixel must still lie inside the area.
    const struct {
        Rect click;
        Rect search;
        Rect expected;
    } speakers[] = {
        {kLeftSpeakerClick, {4, 43, 62, 102}, {19, 59, 53, 86}},
        {kRightSpeakerClick, {193, 42, 251, 101}, {205, 59, 239, 86}},
    };
    for (const auto& s : speakers) {
        const auto bounds = boundsOf(image, s.search, isSpeakerWhite);
        ASSERT_TRUE(bounds) << "speaker at x " << s.expected.left;
        EXPECT_TRUE(s.click.contains(bounds->left, bounds->top) &&
                    s.click.contains(bounds->right, bounds->bottom))
            << "speaker at x " << s.expected.left << " spans " << bounds->left << ".."
            << bounds->right << " x " << bounds->top << ".." << bounds->bottom;
        EXPECT_NEAR(bounds->left, s.expected.left, 2);
        EXPECT_NEAR(bounds->right, s.expected.right, 2);
        EXPECT_NEAR(bounds->top, s.expected.top, 2);
        EXPECT_NEAR(bounds->bottom, s.expected.bottom, 2);
        // The body is solid, not a few stray light pixels.
        const int area =
            (s.expected.right - s.expected.left) * (s.expected.bottom - s.expected.top);
        EXPECT_GE(countIn(image, s.click, isSpeakerWhite), area / 2);
    }

    const auto screen = boundsOf(image, {60, 20, 190, 80}, isScreenBlue, 10);
    ASSERT_TRUE(screen);
    EXPECT_NEAR(screen->left, 70, 2);
    EXPECT_NEAR(screen->right, 175, 2);
    EXPECT_NEAR(screen->top, 35, 2);
    EXPECT_NEAR(screen->bottom, 69, 2);
    // Most of the third click area shows the screen itself.
    const Rect onScreen{kScreenClick.left, 35, kScreenClick.right, 69};
    const int screenPixels =
        (onScreen.right - onScreen.left + 1) * (onScreen.bottom - onScreen.top + 1);
    EXPECT_GE(countIn(image, onScreen, isScreenBlue), screenPixels * 9 / 10);
}

// ---- Voice clips ----------------------------------------------------------------------------

constexpr std::uint32_t kClipRateHz = 44100;
constexpr double kFullScale = 32768.0;

enum class Layout { LeftOnly, RightOnly, RightAt95PercentOfLeft };

struct ClipCase {
    const char* name;
    Bytes bytes;
    Layout layout;
};

const ClipCase kClips[] = {
    {"left", assets::leftSound, Layout::LeftOnly},
    {"right", assets::rightSound, Layout::RightOnly},
    {"both", assets::bothSound, Layout::RightAt95PercentOfLeft},
    {"left_en", assets::leftSoundEnglish, Layout::LeftOnly},
    {"right_en", assets::rightSoundEnglish, Layout::RightOnly},
    {"both_en", assets::bothSoundEnglish, Layout::RightAt95PercentOfLeft},
};

struct Stereo {
    std::vector<int> left, right;
};

Stereo samplesOf(Bytes bytes) {
    Stereo s;
    const auto view = parseWav(bytes);
    EXPECT_TRUE(view);
    if (!view) {
        return s;
    }
    const Bytes data = view->data;
    const auto sample = [&](std::size_t at) {
        return static_cast<std::int16_t>(data[at] | (data[at + 1] << 8));
    };
    for (std::size_t at = 0; at + 4 <= data.size(); at += 4) {
        s.left.push_back(sample(at));
        s.right.push_back(sample(at + 2));
    }
    return s;
}

double rmsDbfs(const std::vector<int>& channel) {
    double sum = 0;
    for (const int v : channel) {
        sum += static_cast<double>(v) * v;
    }
    return 20 * std::log10(std::sqrt(sum / static_cast<double>(channel.size())) / kFullScale);
}

int peakOf(const std::vector<int>& channel) {
    int peak = 0;
    for (const int v : channel) {
        peak = std::max(peak, std::abs(v));
    }
    return peak;
}

void PrintTo(const ClipCase& c, std::ostream* out) {
    *out << c.name;
}

class Clip : public testing::TestWithParam<ClipCase> {};

INSTANTIATE_TEST_SUITE_P(Media, Clip, testing::ValuesIn(kClips),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_P(Clip, HasTheCanonicalHeaderAndNoOtherChunk) {
    const Bytes b = GetParam().bytes;
    ASSERT_GT(b.size(), kWavHeaderBytes);
    // The header is exactly the canonical one for this much data: RIFF size, a 16-byte "fmt "
    // chunk for PCM, "data" at offset 36 running to the end of the file; so no other chunk.
    const auto expected = wavHeader(pcmFormat(2, kClipRateHz, 16),
                                    static_cast<std::uint32_t>(b.size() - kWavHeaderBytes));
    EXPECT_TRUE(std::ranges::equal(b.first(kWavHeaderBytes), expected));
    EXPECT_EQ((b.size() - kWavHeaderBytes) % 4, 0u) << "whole frames";
    // The program's own reader, which hands the clip to the sound server, agrees.
    const auto view = parseWav(b);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->format, pcmFormat(2, kClipRateHz, 16));
    EXPECT_EQ(view->data.data(), b.data() + kWavHeaderBytes);
    EXPECT_EQ(view->data.size(), b.size() - kWavHeaderBytes);
}

TEST_P(Clip, LastsLessThanOneStepAndHasNoSilentEnds) {
    const Stereo s = samplesOf(GetParam().bytes);
    const double ms = 1000.0 * static_cast<double>(s.left.size()) / kClipRateHz;
    EXPECT_GE(ms, 500.0);
    EXPECT_LE(ms, 790.0) << "must end before the next 800 ms step";

    const auto& voice = GetParam().layout == Layout::RightOnly ? s.right : s.left;
    const auto audible = [](int v) {
        return std::abs(v) >= kFullScale / 100;
    };
    const auto first = std::ranges::find_if(voice, audible);
    ASSERT_NE(first, voice.end());
    const auto last = std::ranges::find_if(voice.rbegin(), voice.rend(), audible);
    const std::size_t fiveMs = kClipRateHz / 200;
    EXPECT_LE(static_cast<std::size_t>(first - voice.begin()), fiveMs);
    EXPECT_LE(static_cast<std::size_t>(last - voice.rbegin()), fiveMs);
}

TEST_P(Clip, ChannelLayoutAndLevel) {
    const Stereo s = samplesOf(GetParam().bytes);
    ASSERT_FALSE(s.left.empty());
    const auto allZero = [](const std::vector<int>& c) {
        return std::ranges::all_of(c, [](int v) { return v == 0; });
    };
    switch (GetParam().layout) {
    case Layout::LeftOnly:
        EXPECT_TRUE(allZero(s.right));
        break;
    case Layout::RightOnly:
        EXPECT_TRUE(allZero(s.left));
        break;
    case Layout::RightAt95PercentOfLeft:
        for (std::size_t i = 0; i < s.left.size(); ++i) {
            ASSERT_LE(std::abs(s.right[i] - 0.95 * s.left[i]), 1.0) << "frame " << i;
        }
        break;
    }
    const auto& voice = GetParam().layout == Layout::RightOnly ? s.right : s.left;
    EXPECT_NEAR(rmsDbfs(voice), -16.0, 1.0);
    EXPECT_LT(peakOf(voice), 0.8 * kFullScale);
    EXPECT_GT(peakOf(voice), 0.4 * kFullScale) << "a voice, not a whisper";
}

} // namespace

// The channel test's voice follows the catalogue's word for it; a language without clips of its
// own keeps the Chinese voice.
TEST(VoiceClips, AreTheLanguagesOwnElseTheChinese) {
    const struct {
        const char* language;
        Bytes left, right, both;
    } rows[] = {
        {"en", assets::leftSoundEnglish, assets::rightSoundEnglish, assets::bothSoundEnglish},
        {"zh", assets::leftSound, assets::rightSound, assets::bothSound},
        {"de", assets::leftSound, assets::rightSound, assets::bothSound},
        {"", assets::leftSound, assets::rightSound, assets::bothSound},
    };
    for (const auto& row : rows) {
        const assets::VoiceClips clips = assets::voiceClips(row.language);
        EXPECT_EQ(clips.left.data(), row.left.data()) << row.language;
        EXPECT_EQ(clips.right.data(), row.right.data()) << row.language;
        EXPECT_EQ(clips.both.data(), row.both.data()) << row.language;
    }
}
