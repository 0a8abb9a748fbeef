// Rounding, number text, the elapsed count and the recording's path.
#include "recording/recording_text.h"

#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace hc {
namespace {

// One row of the rounding table: `places` digits after the point, where a negative count rounds to
// tens (-1 turns 1234.5 into 1230).
struct RoundCase {
    double value;
    int places;
    double expected;
};

// 1.005 is stored a little below 1.005, yet it must give 1.01. Likewise 12.345 must give 12.35. So
// roundTo has to lean ties away from zero rather than round the stored value as it is.
TEST(RoundTo, HalfAwayFromZeroWithBias) {
    const RoundCase cases[] = {
        {0.5, 0, 1.0},    {-0.5, 0, -1.0},       {1.25, 1, 1.3},       {-1.25, 1, -1.3},
        {1.005, 2, 1.01}, {12.345, 2, 12.35},    {1.2, 2, 1.2},        {2.0, 2, 2.0},
        {0.004, 2, 0.0},  {0.005, 2, 0.01},      {1234.5, -1, 1230.0}, {1235.0, -1, 1240.0},
        {0.999, 2, 1.0},  {7.0 / 3.0, 3, 2.333},
    };
    for (const RoundCase& c : cases) {
        // EXPECT_DOUBLE_EQ allows a few units of last place, so 2.333 compares with the nearest
        // double rather than an exact result.
        EXPECT_DOUBLE_EQ(roundTo(c.value, c.places), c.expected) << c.value << " to " << c.places;
    }
}

// == cannot tell -0.0 from 0.0, so the sign is read with signbit. A small negative value like
// -0.001 must round to a zero that keeps its minus sign.
TEST(RoundTo, SignedZeros) {
    EXPECT_TRUE(std::signbit(roundTo(-0.0, 2)));
    EXPECT_FALSE(std::signbit(roundTo(0.0, 2)));
    const double smallNegative = roundTo(-0.001, 2);
    EXPECT_EQ(smallNegative, 0.0);
    EXPECT_TRUE(std::signbit(smallNegative));
}

// At most 13 significant digits, so 1/3 gives thirteen threes. There is no trailing point or
// zeros, and negative zero loses its sign.
TEST(NumberToText, ShortestUpToThirteenDigits) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.5, "0.5"},     {1.25, "1.25"},
        {2.0, "2"},       {12.35, "12.35"},
        {1.2, "1.2"},     {3.0, "3"},
        {0.0, "0"},       {-0.0, "0"},
        {-1.5, "-1.5"},   {1.0 / 3.0, "0.3333333333333"},
        {22.05, "22.05"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(numberToText(c.value), c.text) << c.value;
    }
}

// The count shows seconds whatever the format: bytes captured over the format's bytes per second.
TEST(ElapsedText, SecondsOfTheRecordingsFormat) {
    const struct {
        std::int32_t position;
        std::int32_t bytesPerSecond;
        const char* count;
    } cases[] = {
        {16000, 16000, "1"},    // 1 ch, 8000 Hz, 16 bit
        {8000, 16000, "0.5"},   //
        {20000, 16000, "1.25"}, //
        {19200, 16000, "1.2"},  // 1.2, not 1.20
        {48000, 16000, "3"},    // 3, without a decimal point
        {8000, 8000, "1"},      // 1 ch, 8000 Hz, 8 bit
        {98800, 8000, "12.35"}, //
        {176400, 176400, "1"},  // 2 ch, 44100 Hz, 16 bit
        {352799, 176400, "2"},  // 1.999994 rounds up
        {26460, 44100, "0.6"},  // 2 ch, 22050 Hz, 8 bit
        {11025, 22050, "0.5"},  // 1 ch, 11025 Hz, 16 bit
        {0, 16000, "0"},        //
        {-1, 16000, "0"},       // no capture open: negative zero
        {-1, 8000, "0"},        //
        {16000, 0, "0"},        // no rate known
    };
    // A position of -1 over 16000 is -0.0000625, which rounds to negative zero. It must still
    // print as "0".
    for (const auto& c : cases) {
        EXPECT_EQ(elapsedText(c.position, c.bytesPerSecond),
                  std::string("已经录制时间(秒):") + c.count)
            << c.position << " bytes at " << c.bytesPerSecond << " bytes/s";
    }
}

// Saves TMPDIR before each test and puts it back, or unsets it, afterwards, so the cases that
// change it reach no later test.
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("TMPDIR")) {
            saved_ = old;
        }
    }
    void TearDown() override {
        if (saved_) {
            setenv("TMPDIR", saved_->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }

private:
    std::optional<std::string> saved_;
};

// An unset or empty TMPDIR falls back to /tmp/. A slash is added only when the value lacks one,
// and relative paths are kept as given.
TEST_F(TempFolder, OneSeparatorBeforeTheFileName) {
    const struct {
        const char* tmpdir; // nullptr: unset
        const char* folder;
    } cases[] = {
        {nullptr, "/tmp/"},         {"", "/tmp/"}, {"/var/tmp", "/var/tmp/"},
        {"/var/tmp/", "/var/tmp/"}, {"/", "/"},    {"relative/dir", "relative/dir/"},
    };
    for (const auto& c : cases) {
        if (c.tmpdir != nullptr) {
            setenv("TMPDIR", c.tmpdir, 1);
        } else {
            unsetenv("TMPDIR");
        }
        // Gives the unset case a printable name, since the null pointer itself cannot be streamed.
        const std::string label = c.tmpdir != nullptr ? c.tmpdir : "(unset)";
        EXPECT_EQ(tempFolderPath(), c.folder) << label;
        // The recording is always abc.wav placed straight after the folder's single separator.
        EXPECT_EQ(recordingPath(), std::string(c.folder) + "abc.wav") << label;
    }
}

} // namespace
} // namespace hc
