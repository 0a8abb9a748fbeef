// The one-click fix in the real main window (in-process, offscreen platform, a private server of
// each kind), wired as the program's entry wires it: with the rig's devices spoilt by pactl the
// cause's part names the cause; a click on that part, or the fixes of the context menu, leave
// the server reporting the devices put right, the part empty again and the level hearing the
// tone.
#include "app/cause_bar.h"
#include "app/main_window.h"
#include "tests/support/program_in_process.h"
#include "tests/support/pulse_fixture.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/sound_rig.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace rig = hc::testing;
using namespace std::chrono_literals;

constexpr std::string_view kStatusBar = "状态条1";

std::vector<hc::CauseCode> codesOf(const std::vector<hc::Cause>& causes) {
    std::vector<hc::CauseCode> codes;
    codes.reserve(causes.size());
    for (const hc::Cause& cause : causes) {
        codes.push_back(cause.code);
    }
    return codes;
}

bool has(const std::optional<std::string>& text, const std::string& part) {
    return text && text->find(part) != std::string::npos;
}

class CauseFixWindow : public ::testing::Test, protected hc::test::ProgramInProcess {
protected:
    hc::test::ScratchFolder temp{"hc-cause-fix"};
    // After the program's parts, before them gone, as in the program's entry.
    hc::CauseBar causes{form, sound};

    void SetUp() override {
        ASSERT_TRUE(rig::pactl("info").has_value()) << "the fixture's server must be running";
        ::setenv("TMPDIR", temp.path().c_str(), 1);
        program.verdictHeard = causes.verdictListener();
        hc::loadMainWindow(program);
        causes.attach(kStatusBar);
        // A tone at about −12 dBFS: "ok" whenever the microphone lets it through.
        tone_ = std::make_unique<rig::MicFeed>(
            rig::sine(1000.0, 8200.0, rig::kMicRateHz, rig::kMicRateHz), true);
    }
    void TearDown() override {
        if (form.windowAlive()) {
            static_cast<QWidget*>(form.nativeObject("画板1"))->window()->close();
        }
        tone_.reset();
        putRigRight();
        ::unsetenv("TMPDIR");
    }

    // The rig's devices as the fixture made them, so that one row's failure leaves the next its
    // own start.
    static void putRigRight() {
        rig::pactl("set-source-mute mic 0");
        rig::pactl("set-source-volume mic 100%");
        rig::pactl("set-sink-mute speakers 0");
        rig::pactl("set-sink-volume speakers 100%");
    }

    std::string causeText() const { return form.statusPartText(kStatusBar, "cause"); }
    std::string levelText() const { return form.statusPartText(kStatusBar, "level"); }
    bool levelHearsTheTone(std::chrono::milliseconds limit) {
        return hc::test::eventuallyWithEvents(
            form, [this] { return levelText().ends_with("正常"); }, limit);
    }

    // A left click on the cause's part as the mouse gives it: press and release inside it.
    void clickCausePart() {
        auto* bar = static_cast<QWidget*>(form.nativeObject(kStatusBar));
        ASSERT_NE(bar, nullptr);
        QLabel* part = nullptr;
        for (QLabel* label : bar->findChildren<QLabel*>()) {
            // Its whole text, or where the part is too narrow for it, its tool tip.
            const QString whole = QString::fromStdString(causeText());
            if (label->isVisible() && !whole.isEmpty() &&
                (label->text() == whole || label->toolTip() == whole)) {
                part = label;
            }
        }
        ASSERT_NE(part, nullptr) << "no part shows " << causeText();
        const QPointF at(part->width() / 2.0, part->height() / 2.0);
        const QPointF global = part->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(part, &press);
        QCoreApplication::sendEvent(part, &release);
    }

    // Every fix the context menu offers, chosen one at a time as a user would, the menu opened
    // anew each time; how many were chosen.
    int chooseEveryMenuFix() {
        int chosen = 0;
        for (int round = 0; round < 8; ++round) {
            bool found = false;
            for (const hc::MenuEntry& entry : causes.menu()) {
                if (entry.kind == hc::MenuEntry::Kind::Item && entry.chosen) {
                    entry.chosen();
                    ++chosen;
                    found = true;
                    break;
                }
            }
            if (!found) {
                break;
            }
            form.delayWithEvents(100);
        }
        return chosen;
    }

    std::unique_ptr<rig::MicFeed> tone_;
};

TEST_F(CauseFixWindow, OneClickPutsTheDevicesRight) {
    enum class By { PartClick, Menu };
    struct Row {
        const char* what;
        std::vector<std::string> spoil;
        std::vector<hc::CauseCode> shown; // the causes while spoilt, in order
        By by;
        std::vector<std::string> reported; // what pactl says once fixed
    };
    using hc::CauseCode;
    const Row rows[] = {
        // The microphone muted: the level hears nothing, and one click unmutes it.
        {"muted mic, click",
         {"set-source-mute mic 1"},
         {CauseCode::InputMuted},
         By::PartClick,
         {"get-source-mute mic", "Mute: no"}},
        // The same from the menu, with its volume at 3 % besides: two fixes, both offered.
        {"muted mic at 3 %, menu",
         {"set-source-mute mic 1", "set-source-volume mic 3%"},
         {CauseCode::InputMuted, CauseCode::InputVolumeLow},
         By::Menu,
         {"get-source-mute mic", "Mute: no", "get-source-volume mic", "/ 100% /"}},
        // Muted speakers are named though the microphone hears its tone; a click unmutes them.
        {"muted speakers, click",
         {"set-sink-mute speakers 1"},
         {CauseCode::OutputMuted},
         By::PartClick,
         {"get-sink-mute speakers", "Mute: no"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        putRigRight();
        ASSERT_TRUE(levelHearsTheTone(8s)) << levelText();
        EXPECT_EQ(causeText(), "") << "a healthy rig shows no cause";
        for (const std::string& command : row.spoil) {
            ASSERT_TRUE(rig::pactl(command).has_value()) << command;
        }
        ASSERT_TRUE(hc::test::eventuallyWithEvents(
            form, [&] { return codesOf(causes.causes()) == row.shown; }, 8s))
            << causeText();
        EXPECT_EQ(causeText(), hc::causeLineText(causes.causes()));
        EXPECT_FALSE(causeText().empty());
        // Nothing changed before the click.
        EXPECT_TRUE(has(rig::pactl(row.reported[0]), "Mute: yes")) << row.reported[0];

        if (row.by == By::PartClick) {
            clickCausePart();
        } else {
            EXPECT_EQ(chooseEveryMenuFix(), static_cast<int>(row.shown.size()));
        }
        for (std::size_t i = 0; i + 1 < row.reported.size(); i += 2) {
            EXPECT_TRUE(has(rig::pactl(row.reported[i]), row.reported[i + 1]))
                << row.reported[i] << ": " << rig::pactl(row.reported[i]).value_or("(none)");
        }
        EXPECT_TRUE(hc::test::eventuallyWithEvents(
            form, [&] { return causes.causes().empty() && causeText().empty(); }, 3s))
            << causeText();
        EXPECT_TRUE(levelHearsTheTone(3s)) << levelText();
    }
}

} // namespace
