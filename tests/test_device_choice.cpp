// The device choice in-process with the real main window (offscreen screen, private sound server,
// a headset plugged in and out with pactl): the status bar names the devices in use and follows
// the choice, the server's defaults and devices coming and going; the menu lists what is there
// with the device in use checked; a choice is remembered, a run's request is not, and a chosen
// device that is gone leaves the default in use until it is back.
#include "app/device_choice.h"
#include "app/main_window.h"
#include "tests/support/headset_devices.h"
#include "tests/support/program_in_process.h"
#include "tests/support/scratch_folder.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace hc::test {
namespace {

using namespace std::chrono_literals;
namespace rig = hc::testing;
using rig::HeadsetPlugged;

constexpr std::string_view kStatusBar = "状态条1";
constexpr std::chrono::milliseconds kFollowLimit = 2s;

// One line of the menu as the user reads it.
struct Line {
    MenuEntry::Kind kind;
    std::string text;
    bool checked = false;
    bool operator==(const Line&) const = default;
};

std::vector<Line> linesOf(const std::vector<MenuEntry>& menu) {
    std::vector<Line> lines;
    for (const MenuEntry& entry : menu) {
        // Which device "系统默认" is now is checked on its own (DeviceMenuLines below).
        const bool systemDefault = entry.text.starts_with(kSystemDefaultText.view());
        lines.push_back({entry.kind,
                         systemDefault ? std::string(kSystemDefaultText.view()) : entry.text,
                         entry.checked});
        EXPECT_EQ(entry.kind == MenuEntry::Kind::Item, static_cast<bool>(entry.chosen))
            << entry.text << ": items, and only items, have handlers";
    }
    return lines;
}

constexpr auto kItem = MenuEntry::Kind::Item;
constexpr auto kHeading = MenuEntry::Kind::Heading;
constexpr auto kSeparator = MenuEntry::Kind::Separator;

// The menu with the rig's devices and the headset: `output` and `input` are the checked lines,
// by their text.
std::vector<Line> menuWithHeadset(const std::string& output, const std::string& input) {
    std::vector<Line> lines{{kHeading, "输出设备"}};
    for (const char* text :
         {"系统默认", "speakers", "micsink", HeadsetPlugged::kOutputDescription, "Headset-Sink"}) {
        lines.push_back({kItem, text, output == text});
    }
    lines.push_back({kSeparator, ""});
    lines.push_back({kHeading, "输入设备"});
    for (const char* text : {"系统默认", "mic", HeadsetPlugged::kMicDescription}) {
        lines.push_back({kItem, text, input == text});
    }
    return lines;
}

// The menu's lines for the server's lists, without a server: devices sharing a description are
// told apart by their names, "系统默认" names the device it is now, and each line's handler
// chooses the device that line names, whatever its place.
TEST(DeviceMenuLines, SameDescriptionsToldApartDefaultNamedAndHandlersBoundToTheirDevice) {
    SoundDevices devices;
    devices.outputs = {{"null1", "Null Output"}, {"hdmi", "HDMI"}, {"null2", "Null Output"}};
    devices.inputs = {{"usbmic", "USB 耳机 Headset Ünïcode"}};
    devices.defaultOutput = "null2";
    devices.defaultInput = "";
    std::vector<std::string> picked;
    const std::vector<MenuEntry> lines = deviceMenuLines(
        devices, "hdmi", "gone", [&](const std::string& name) { picked.push_back("out:" + name); },
        [&](const std::string& name) { picked.push_back("in:" + name); });
    const std::vector<Line> expected{
        {kHeading, "输出设备"},
        {kItem, "系统默认 (Null Output (null2))", false},
        {kItem, "Null Output (null1)", false},
        {kItem, "HDMI", true},
        {kItem, "Null Output (null2)", false},
        {kSeparator, ""},
        {kHeading, "输入设备"},
        {kItem, "系统默认", true}, // no microphone is the default: nothing to name
        {kItem, "USB 耳机 Headset Ünïcode", false},
    };
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].text, expected[i].text) << i;
        EXPECT_EQ(lines[i].checked, expected[i].checked) << lines[i].text;
        if (lines[i].chosen) {
            lines[i].chosen();
        }
    }
    EXPECT_EQ(picked, (std::vector<std::string>{"out:", "out:null1", "out:hdmi", "out:null2",
                                                "in:", "in:usbmic"}));
}

// The settings folder points at a scratch folder before anything reads it.
class ConfigFolder {
public:
    ConfigFolder() { ::setenv("XDG_CONFIG_HOME", folder_.path().c_str(), 1); }
    const std::filesystem::path& path() const { return folder_.path(); }

private:
    ScratchFolder folder_{"hc-device-choice"};
};

class DeviceChoiceInWindow : public ::testing::Test,
                             protected ConfigFolder,
                             protected ProgramInProcess {
protected:
    void TearDown() override {
        if (devices_) {
            // The loop ends at once; its end runs the exit routine, which stops the capture.
            form.post([] { QCoreApplication::exit(0); });
            form.runMessageLoop();
            devices_.reset();
        }
        rig::pactl("set-default-sink speakers");
        rig::pactl("set-default-source mic");
    }

    // The window as the program's entry builds it, with `request` for this run.
    void open(const DeviceRequest& request = {}) {
        devices_ = std::make_unique<DeviceChoice>(form, sound, settings_, request);
        form.registerExitRoutine([this] { onProgramExit(program); });
        loadMainWindow(program);
        devices_->attach(kStatusBar, "level");
    }

    // Both device parts, as they read side by side.
    std::string status() const {
        return form.statusPartText(kStatusBar, kOutputPart) + "  " +
               form.statusPartText(kStatusBar, kInputPart);
    }
    bool statusBecomes(const std::string& wanted) {
        return eventuallyWithEvents(
            form, [&] { return status() == wanted; }, kFollowLimit);
    }

    Settings settings_{kSettingsFile};
    std::unique_ptr<DeviceChoice> devices_;
};

TEST_F(DeviceChoiceInWindow, StatusNamesTheDefaultsAndFollowsThem) {
    open();
    EXPECT_EQ(status(), "输出: speakers  输入: mic");
    EXPECT_EQ(form.statusText(kStatusBar, 0), "程序已准备好。。。。") << "part 0 keeps its text";
    // The microphone's level and verdict stand right of its name.
    const auto levelStarts = [this](const std::string& start) {
        return eventuallyWithEvents(
            form, [&] { return form.statusPartText(kStatusBar, "level").starts_with(start); },
            kFollowLimit);
    };
    EXPECT_TRUE(levelStarts("电平 ")) << form.statusPartText(kStatusBar, "level");

    const HeadsetPlugged headset;
    ASSERT_TRUE(rig::pactl(std::string("set-default-sink ") + HeadsetPlugged::kOutput));
    EXPECT_TRUE(statusBecomes("输出: Headphones  输入: mic")) << status();
    ASSERT_TRUE(rig::pactl(std::string("set-default-source ") + HeadsetPlugged::kMic));
    EXPECT_TRUE(statusBecomes("输出: Headphones  输入: Headset-Microphone")) << status();
    // A monitor as the default source is no microphone.
    ASSERT_TRUE(rig::pactl("set-default-source speakers.monitor"));
    EXPECT_TRUE(statusBecomes("输出: Headphones  输入: 无")) << status();
    EXPECT_TRUE(levelStarts("没有麦克风")) << form.statusPartText(kStatusBar, "level");
}

TEST_F(DeviceChoiceInWindow, MenuListsTheDevicesThereAreWithTheOneInUseChecked) {
    open();
    const std::vector<Line> rigOnly{{kHeading, "输出设备"},    {kItem, "系统默认", true},
                                    {kItem, "speakers"},       {kItem, "micsink"},
                                    {kSeparator, ""},          {kHeading, "输入设备"},
                                    {kItem, "系统默认", true}, {kItem, "mic"}};
    EXPECT_EQ(linesOf(devices_->menu()), rigOnly);
    {
        const HeadsetPlugged headset;
        EXPECT_TRUE(eventuallyWithEvents(
            form,
            [&] { return linesOf(devices_->menu()) == menuWithHeadset("系统默认", "系统默认"); },
            kFollowLimit));
        devices_->chooseOutput(HeadsetPlugged::kOutput);
        devices_->chooseInput(HeadsetPlugged::kMic);
        EXPECT_EQ(linesOf(devices_->menu()), menuWithHeadset(HeadsetPlugged::kOutputDescription,
                                                             HeadsetPlugged::kMicDescription));
    }
    // Gone again: the menu lists the rig's devices, the defaults in use.
    EXPECT_TRUE(eventuallyWithEvents(
        form, [&] { return linesOf(devices_->menu()) == rigOnly; }, kFollowLimit));
}

TEST_F(DeviceChoiceInWindow, MenuChoiceIsUsedAtOnceRememberedAndFallsBackWhileAbsent) {
    open();
    auto headset = std::make_unique<HeadsetPlugged>();
    ASSERT_TRUE(eventuallyWithEvents(
        form, [&] { return sound.devices()->outputs.size() == 4; }, kFollowLimit));

    // The menu's own handlers, as a pick runs them.
    const auto pick = [&](const std::string& text, int section) {
        int seen = -1;
        for (const MenuEntry& entry : devices_->menu()) {
            seen += entry.kind == MenuEntry::Kind::Heading ? 1 : 0;
            const bool same = text == kSystemDefaultText.view() ? entry.text.starts_with(text)
                                                                : entry.text == text;
            if (seen == section && entry.kind == MenuEntry::Kind::Item && same) {
                entry.chosen();
                return;
            }
        }
        ADD_FAILURE() << "no line " << text;
    };
    pick(HeadsetPlugged::kOutputDescription, 0);
    pick(HeadsetPlugged::kMicDescription, 1);
    EXPECT_EQ(status(), "输出: Headphones  输入: Headset-Microphone") << "at once";
    EXPECT_EQ(Settings(kSettingsFile).value(kOutputKey), HeadsetPlugged::kOutput);
    EXPECT_EQ(Settings(kSettingsFile).value(kInputKey), HeadsetPlugged::kMic);

    headset->unplug();
    // The defaults stand in, and the bar says the chosen devices are gone.
    const std::string gone(kChosenGoneText.view());
    EXPECT_TRUE(statusBecomes("输出: speakers" + gone + "  输入: mic" + gone)) << status();
    EXPECT_EQ(Settings(kSettingsFile).value(kOutputKey), HeadsetPlugged::kOutput)
        << "still remembered while absent";

    headset = std::make_unique<HeadsetPlugged>();
    EXPECT_TRUE(statusBecomes("输出: Headphones  输入: Headset-Microphone")) << status();

    pick("系统默认", 0);
    pick("系统默认", 1);
    EXPECT_EQ(status(), "输出: speakers  输入: mic");
    EXPECT_EQ(Settings(kSettingsFile).value(kOutputKey), "");
    EXPECT_EQ(Settings(kSettingsFile).value(kInputKey), "");
}

TEST_F(DeviceChoiceInWindow, RememberedChoiceStartsTheRunAndARequestOverridesItUnsaved) {
    const HeadsetPlugged headset;
    Settings(kSettingsFile).setValue(kOutputKey, HeadsetPlugged::kOutput);
    Settings(kSettingsFile).setValue(kInputKey, "speakers.monitor"); // never a microphone
    open({"micsink", ""});
    EXPECT_EQ(sound.chosenOutput(), "micsink");
    // The remembered monitor is no microphone: the default stands in, and the bar says so.
    EXPECT_EQ(status(), "输出: micsink  输入: mic" + std::string(kChosenGoneText.view()));
    EXPECT_EQ(Settings(kSettingsFile).value(kOutputKey), HeadsetPlugged::kOutput);
}

TEST_F(DeviceChoiceInWindow, RememberedChoiceIsInUseFromTheStart) {
    const HeadsetPlugged headset;
    Settings(kSettingsFile).setValue(kOutputKey, HeadsetPlugged::kOutput);
    Settings(kSettingsFile).setValue(kInputKey, HeadsetPlugged::kMic);
    open();
    EXPECT_EQ(status(), "输出: Headphones  输入: Headset-Microphone");
}

} // namespace
} // namespace hc::test
