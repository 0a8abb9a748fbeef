// The real program under an English and a Chinese locale, seen and heard from outside: the
// buttons show the language's captions (compared with the toolkit's own drawing of each caption
// in this process, on the same screen) and the speakers play the language's voice (the first
// clip of the channel test, read back from the speakers' monitor and compared with the clips the
// program carries).
#include "assets/assets.h"
#include "runtime/files/wav.h"
#include "tests/support/button_face.h"
#include "tests/support/main_window_on_screen.h"
#include "tests/support/sound_rig.h"
#include "tests/support/window_layout.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <span>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using hc::Image;
using hc::testing::Clock;

namespace {

// Two drawings of one caption differ in none or a few pixels, two captions in hundreds.
constexpr int kSameFace = 20;
constexpr int kOtherFace = 100;

std::vector<double> leftChannelOf(std::span<const std::uint8_t> wav) {
    std::vector<double> left;
    const auto view = hc::parseWav(wav);
    if (!view) {
        return left;
    }
    for (std::size_t at = 0; at + 4 <= view->data.size(); at += 4) {
        left.push_back(static_cast<std::int16_t>(view->data[at] | (view->data[at + 1] << 8)));
    }
    return left;
}

// How alike a heard stretch is to a clip: the best normalised cross-correlation of the clip with
// the stretch at any lag (1: the same waveform, whatever the level).
double likeness(const std::vector<double>& heard, const std::vector<double>& clip) {
    double best = 0;
    double clipEnergy = 0;
    for (const double v : clip) {
        clipEnergy += v * v;
    }
    for (std::size_t lag = 0; lag + clip.size() <= heard.size(); ++lag) {
        double dot = 0;
        double heardEnergy = 0;
        for (std::size_t i = 0; i < clip.size(); ++i) {
            dot += heard[lag + i] * clip[i];
            heardEnergy += heard[lag + i] * heard[lag + i];
        }
        if (heardEnergy > 0 && clipEnergy > 0) {
            best = std::max(best, dot / std::sqrt(heardEnergy * clipEnergy));
        }
    }
    return best;
}

struct Language {
    const char* name;
    std::vector<std::string> environment;
    const char* stop;   // 按钮2
    const char* record; // 录音按钮
    std::span<const std::uint8_t> leftClip;
};

// The locale of the person running the tests must not decide: every variable is set or emptied.
const Language kEnglish{"English",
                        {"LANGUAGE=", "LC_ALL=", "LC_MESSAGES=", "LANG=en_US.UTF-8"},
                        "Stop",
                        "Record and play back",
                        hc::assets::leftSoundEnglish};
const Language kChinese{"Chinese",
                        {"LANGUAGE=", "LC_ALL=", "LC_MESSAGES=", "LANG=zh_CN.UTF-8"},
                        "停止",
                        "录制一段声音并试听",
                        hc::assets::leftSound};
const Language kAsWritten{"C locale",
                          {"LANGUAGE=", "LC_ALL=C.UTF-8"},
                          "停止",
                          "录制一段声音并试听",
                          hc::assets::leftSound};

class LanguageOnScreen : public ::testing::TestWithParam<Language> {};

TEST_P(LanguageOnScreen, CaptionsAndVoiceAreTheLanguages) {
    const Language& language = GetParam();
    const Language& other = std::string(language.name) == kEnglish.name ? kChinese : kEnglish;
    // Listen before launching, so the left step played at start-up is heard from its beginning.
    hc::testing::MonitorCapture speakers;
    ASSERT_TRUE(hc::testing::eventually([&] { return speakers.frames() > 0; }, 5s))
        << "the speakers' monitor delivers nothing";
    hc::test::MainWindowOnScreen window(HC_PROGRAM_PATH, language.environment);
    ASSERT_TRUE(window.shown()) << "no main window";

    // The first step's clip, whole: the left one, played as the window opens. The right one
    // follows 800 ms after it starts, after a gap of silence.
    ASSERT_TRUE(hc::testing::eventually(
        [&] {
            return speakers.firstLoudAt() != Clock::time_point{} &&
                   Clock::now() > speakers.firstLoudAt() + 1200ms;
        },
        10s))
        << "nothing played";
    window.click("按钮2"); // no more steps; the captions rest
    speakers.stop();

    const struct {
        const char* control;
        const char* expected;
        const char* otherLanguage;
    } buttons[] = {{"按钮2", language.stop, other.stop},
                   {"录音按钮", language.record, other.record}};
    for (const auto& button : buttons) {
        SCOPED_TRACE(button.control);
        const Image shown = window.restingLook(button.control);
        const hc::test::ScreenRect rect = hc::test::clientRectOf(button.control);
        const Image expected =
            hc::test::drawnButton(button.expected, rect.width, rect.height, true);
        const Image wrong =
            hc::test::drawnButton(button.otherLanguage, rect.width, rect.height, true);
        EXPECT_LE(hc::test::facePixelsApart(shown, expected), kSameFace) << button.expected;
        EXPECT_GE(hc::test::facePixelsApart(shown, wrong), kOtherFace) << button.otherLanguage;
    }

    const std::vector<std::vector<std::int16_t>> channels = speakers.channels();
    const auto clips = hc::testing::clipsOn(channels);
    ASSERT_FALSE(clips.empty());
    const std::vector<std::int16_t>& left = channels[0];
    const std::size_t from = clips[0].firstFrame > 2000 ? clips[0].firstFrame - 2000 : 0;
    const std::size_t to = std::min(left.size(), clips[0].lastFrame + 2000);
    const std::vector<double> heard(left.begin() + static_cast<std::ptrdiff_t>(from),
                                    left.begin() + static_cast<std::ptrdiff_t>(to));
    const double asExpected = likeness(heard, leftChannelOf(language.leftClip));
    const double asOther = likeness(heard, leftChannelOf(other.leftClip));
    EXPECT_GT(asExpected, 0.9) << "the heard clip is not the " << language.name << " voice";
    EXPECT_LT(asOther, 0.5) << "the heard clip sounds like the " << other.name << " voice";

    window.close();
    EXPECT_EQ(window.program().waitForExit(10s), 0);
}

INSTANTIATE_TEST_SUITE_P(Locales, LanguageOnScreen,
                         ::testing::Values(kEnglish, kChinese, kAsWritten),
                         [](const ::testing::TestParamInfo<Language>& row) {
                             std::string name = row.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

} // namespace
