// The main window's definition, row by row: every control's kind, parent, place, size, text and
// settings in stacking order, the combo items with their values, and the event wiring.
#include "app/window_definition.h"
#include "assets/assets.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace hc;

namespace {

using K = ControlKind;

// One expected control per row, compared field by field against the definition. An empty parent
// string must match the definition exactly, as the group boxes, timers and bottom controls show.
struct Row {
    const char* name;
    K kind;
    const char* parent;
    int x, y, width, height;
    const char* text;
};

// In definition order, which is stacking order among siblings (earlier above later).
const Row kRows[] = {
    {"透明标签5", K::TransLabel, "", 17, 114, 255, 24, "麦克风测试-反馈曲线(吹话筒会动 即为正常)"},
    {"标签1", K::Label, "分组框2", 8, 88, 256, 35, ""},
    {"透明标签3", K::TransLabel, "画板3", 77, 25, 94, 48, ""},
    {"透明标签1", K::TransLabel, "画板3", 10, 49, 47, 48, ""},
    {"透明标签2", K::TransLabel, "画板3", 199, 48, 47, 48, ""},
    {"按钮2", K::Button, "画板3", 10, 157, 50, 24, "停止"},
    {"按钮1", K::Button, "分组框1", 207, 173, 50, 24, "播放"},
    {"时钟1", K::Timer, "", 392, 232, 27, 27, ""},
    {"画板3", K::DrawPanel, "分组框1", 8, 16, 258, 193, ""},
    {"画板1", K::DrawPanel, "分组框2", 8, 100, 256, 110, ""},
    {"画板2", K::DrawPanel, "分组框2", 8, 16, 256, 72, ""},
    {"分组框2", K::GroupBox, "", 8, 11, 275, 218, "耳机测试-反馈曲线"},
    {"分组框1", K::GroupBox, "", 290, 11, 275, 218, "耳机测试部分"},
    {"停止录音", K::Button, "", 32, 560, 81, 24, "停止获取数据"},
    {"开始录音", K::Button, "", 32, 528, 81, 24, "开始获取数据"},
    {"状态条1", K::StatusBar, "", 0, 524, 359, 20, "程序已准备好。。。。"},
    {"组合框3", K::ComboBox, "", 256, 280, 100, 20, ""},
    {"组合框2", K::ComboBox, "", 152, 280, 100, 20, ""},
    {"组合框1", K::ComboBox, "", 48, 280, 100, 20, ""},
    {"录音控件", K::WaveRecord, "", 328, 576, 26, 26, ""},
    {"时间时钟", K::Timer, "", 328, 552, 26, 26, ""},
    {"停止按钮", K::Button, "", 125, 536, 167, 25, "测试耳机"},
    {"录音按钮", K::Button, "", 200, 236, 167, 25, "录制一段声音并试听"},
};

// Finds a control by a linear search over the definition and returns the first one whose name
// matches, so a duplicate name would hide the later control.
const ControlDefinition& control(std::string_view name) {
    for (const ControlDefinition& def : mainWindowDefinition().controls) {
        if (def.name == name) {
            return def;
        }
    }
    // A name that matches nothing throws with that name. Googletest reports this as a failure of
    // the calling test instead of the test going on with a wrong control.
    throw std::out_of_range(std::string(name));
}

} // namespace

// The outer size is larger than the client size by 6 across and 30 down, so a change to one pair
// needs a matching change to the other.
TEST(MainWindowDefinition, WindowSettings) {
    const WindowDefinition& window = mainWindowDefinition();
    EXPECT_EQ(window.outerWidth, 580);
    EXPECT_EQ(window.outerHeight, 310);
    EXPECT_EQ(window.clientWidth, 574);
    EXPECT_EQ(window.clientHeight, 280);
    EXPECT_EQ(window.storedX, 50);
    EXPECT_EQ(window.storedY, 50);
    // One version everywhere: the title's is the project's, as --version and the package say.
    EXPECT_TRUE(hc::windowTitle(window).ends_with(std::string(" · 版本 ") + HC_PROJECT_VERSION))
        << hc::windowTitle(window);
}

TEST(MainWindowDefinition, ControlsInStackingOrder) {
    const auto controls = mainWindowDefinition().controls;
    // Asserting the count first keeps kRows[i] in range. Without it, an extra control in the
    // definition would make the loop read past the table.
    ASSERT_EQ(controls.size(), std::size(kRows));
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const ControlDefinition& def = controls[i];
        const Row& row = kRows[i];
        // Every failure inside the loop is labelled with the row's name, so a mismatch can be told
        // apart from the others.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(def.name, row.name);
        EXPECT_EQ(def.kind, row.kind);
        EXPECT_EQ(def.parent, row.parent);
        // The four geometry values are compared as one tuple, so a failure prints the whole
        // rectangle at once.
        EXPECT_EQ(std::tie(def.x, def.y, def.width, def.height),
                  std::tie(row.x, row.y, row.width, row.height));
        // Rows with "" demand that the control's text is empty, not merely that it is unchecked.
        EXPECT_EQ(def.text.view(), row.text);
    }
}

// Only 停止录音 starts disabled. Only the two capture buttons and the three combo boxes are tab stops;
// every other control must be neither disabled nor a tab stop, so a new control added to the
// definition has to follow this rule too.
TEST(MainWindowDefinition, InitialSettings) {
    EXPECT_TRUE(control("停止录音").disabled);
    for (const ControlDefinition& def : mainWindowDefinition().controls) {
        const bool tabStop =
            def.name == "停止录音" || def.name == "开始录音" || def.kind == K::ComboBox;
        EXPECT_EQ(def.tabStop, tabStop) << def.name;
        if (def.name != "停止录音") {
            EXPECT_FALSE(def.disabled) << def.name;
        }
    }
    EXPECT_EQ(control("时钟1").periodMs, 800);
    // 时间时钟 is expected to start with a period of 0, unlike 时钟1's 800 ms.
    EXPECT_EQ(control("时间时钟").periodMs, 0);

    const ControlDefinition& pictureCanvas = control("画板3");
    // An unset background stands for the button-face colour, as the failure message records.
    EXPECT_FALSE(pictureCanvas.background) << "button-face colour";
    // The sizes are asserted before std::equal because that three-iterator form reads as many
    // bytes from idlePicture as picture holds.
    ASSERT_EQ(pictureCanvas.picture.size(), assets::idlePicture.size());
    EXPECT_TRUE(std::equal(pictureCanvas.picture.begin(), pictureCanvas.picture.end(),
                           assets::idlePicture.begin()));
    for (const char* canvas : {"画板1", "画板2"}) {
        // Only the two blue canvases carry a background colour and no picture.
        EXPECT_EQ(control(canvas).background, rgb(68, 143, 170)) << canvas;
        EXPECT_TRUE(control(canvas).picture.empty()) << canvas;
    }
    EXPECT_FALSE(control("标签1").background) << "button-face colour";
}

TEST(MainWindowDefinition, ComboItemsWithValues) {
    using Items = std::vector<std::pair<std::string, std::int32_t>>;
    const std::pair<const char*, Items> boxes[] = {
        {"组合框1", {{"单声道", 1}, {"立体声双声道", 2}}},
        {"组合框2", {{"8000HZ", 8000}, {"11025HZ", 11025}, {"22050HZ", 22050}, {"44100HZ", 44100}}},
        {"组合框3", {{"8字节", 8}, {"16字节", 16}}},
    };
    // Items are collected in definition order and compared as whole vectors. Any reordering, extra
    // item or changed value fails; for example, 组合框2 must hold exactly four rates, from 8000 up to
    // 44100.
    for (const auto& [box, expected] : boxes) {
        Items items;
        for (const ComboItem& item : control(box).items) {
            items.emplace_back(item.text.view(), item.value);
        }
        EXPECT_EQ(items, expected) << box;
    }
}

TEST(MainWindowDefinition, EventWiring) {
    using Binding = std::tuple<std::string, EventKind, std::string>;
    // Bindings sit in a set, so their order in the definition does not matter. The window's own
    // events carry an empty control name, and all three combo boxes share applyFormatChoice.
    const std::set<Binding> expected = {
        {"", EventKind::Created, "onMainWindowCreated"},
        {"", EventKind::CanClose, "onMainWindowCanClose"},
        {"", EventKind::Destroyed, "onMainWindowDestroyed"},
        {"时钟1", EventKind::Periodic, "channelTestTick"},
        {"按钮1", EventKind::Clicked, "startChannelTest"},
        {"按钮2", EventKind::Clicked, "stopChannelTest"},
        {"透明标签1", EventKind::LeftButtonUp, "playSingleTestLeft"},
        {"透明标签2", EventKind::LeftButtonUp, "playSingleTestRight"},
        {"透明标签3", EventKind::LeftButtonUp, "playSingleTestBoth"},
        {"开始录音", EventKind::Clicked, "startCapture"},
        {"停止录音", EventKind::Clicked, "stopCapture"},
        {"录音按钮", EventKind::Clicked, "recordAndPlayBack"},
        {"时间时钟", EventKind::Periodic, "showElapsed"},
        {"组合框1", EventKind::ListItemSelected, "applyFormatChoice"},
        {"组合框2", EventKind::ListItemSelected, "applyFormatChoice"},
        {"组合框3", EventKind::ListItemSelected, "applyFormatChoice"},
    };
    std::set<Binding> actual;
    for (const EventBinding& binding : mainWindowDefinition().events) {
        // emplace returns false in .second when an identical binding is already in the set. A
        // duplicate is therefore reported here, because the set comparison below would silently
        // merge it.
        EXPECT_TRUE(
            actual
                .emplace(std::string(binding.control), binding.event, std::string(binding.handler))
                .second)
            << "bound twice: " << binding.control;
    }
    EXPECT_EQ(actual, expected);
}
