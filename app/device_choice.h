#pragma once
// Which output and which input the program tests: the choice made in the window's context menu
// (remembered between runs), or the one named on the command line for a single run, else the
// system's defaults. A chosen device that is absent leaves the default in use until it is back.
// The devices in use are named in a part of the status bar of their own, kept current as the
// choice, the devices and the defaults change.
//
// Threads: the GUI thread. The sound server's notices reach it through FormRuntime::post.
#include "app/command_options.h"
#include "runtime/files/settings.h"
#include "runtime/form/form_runtime.h"
#include "runtime/language/text.h"
#include "runtime/sound/sound_server.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hc {

// Devices named for one run; empty for none.
struct DeviceRequest {
    std::string output;
    std::string input;
};

inline constexpr SourceText kSystemDefaultText = HC_TR_NOOP("DeviceChoice", "系统默认");
inline constexpr SourceText kOutputHeading = HC_TR_NOOP("DeviceChoice", "输出设备");
inline constexpr SourceText kInputHeading = HC_TR_NOOP("DeviceChoice", "输入设备");
inline constexpr SourceText kNoDeviceName = HC_TR_NOOP("DeviceChoice", "无");
// Settings keys of the remembered choice.
inline constexpr std::string_view kOutputKey = "devices/output";
inline constexpr std::string_view kInputKey = "devices/input";

// The status parts naming the devices in use, and their labels.
inline constexpr std::string_view kOutputPart = "output";
inline constexpr std::string_view kInputPart = "input";
inline constexpr SourceText kOutputLabel = HC_TR_NOOP("DeviceChoice", "输出: ");
inline constexpr SourceText kInputLabel = HC_TR_NOOP("DeviceChoice", "输入: ");

// The status text naming a device in use (an empty name: none).
std::string deviceInUseText(const SoundDevice& device);

// Said after the device in use when the chosen one is not there and the default stands in.
inline constexpr SourceText kChosenGoneText =
    HC_TR_NOOP("DeviceChoice", " (所选设备不在，使用系统默认)");

// The menu's lines for what the server offers: a heading, "系统默认" (with the device that is
// now) and every output, then a separator, a heading, "系统默认" and every input. Devices with the
// same description are told apart by their names. The device in use is checked: the chosen one
// while it is there, else "系统默认". Each item is bound to its device as it is made: picking it
// calls `chooseOutput` or `chooseInput` with the device's name (empty for the default); with no
// callbacks, items have no handlers.
std::vector<MenuEntry>
deviceMenuLines(const SoundDevices& devices, const std::string& chosenOutput,
                const std::string& chosenInput,
                const std::function<void(const std::string&)>& chooseOutput = {},
                const std::function<void(const std::string&)>& chooseInput = {});

class DeviceChoice {
public:
    // Puts the devices of `request`, else the remembered ones, in use on `sound`.
    DeviceChoice(FormRuntime& form, SoundServer& sound, Settings& settings,
                 const DeviceRequest& request);
    ~DeviceChoice();
    DeviceChoice(const DeviceChoice&) = delete;
    DeviceChoice& operator=(const DeviceChoice&) = delete;

    // Once the main window exists: adds the status parts that name the devices to `statusBar`,
    // left of the part named `before`, and opens the device menu on a right click.
    void attach(std::string_view statusBar, std::string_view before = {});

    // A choice from the menu: in use at once and remembered. An empty name: the default.
    void chooseOutput(const std::string& name);
    void chooseInput(const std::string& name);

    // The menu as it would open now, with its handlers.
    std::vector<MenuEntry> menu();

private:
    void showDevicesInUse(const DevicesInUse& inUse);

    FormRuntime& form_;
    SoundServer& sound_;
    Settings& settings_;
    std::string statusBar_;
    // Work posted from the sound server's thread checks this before it touches the object.
    std::shared_ptr<DeviceChoice*> self_;
};

} // namespace hc
