#include "app/device_choice.h"

#include <utility>

namespace hc {

namespace {

// Room for the devices' names; part 0 keeps the rest of the bar for its own texts.
constexpr int kStatusPartMaxWidth = 260;

std::string nameOrNone(const SoundDevice& device) {
    return device.name.empty() ? translated(kNoDeviceName) : device.description;
}

void addList(std::vector<MenuEntry>& lines, const SourceText& heading,
             const std::vector<SoundDevice>& list, const std::string& chosen) {
    const bool chosenThere = findDevice(list, chosen) != nullptr;
    lines.push_back({MenuEntry::Kind::Heading, translated(heading)});
    lines.push_back({MenuEntry::Kind::Item, translated(kSystemDefaultText), !chosenThere});
    for (const SoundDevice& device : list) {
        lines.push_back(
            {MenuEntry::Kind::Item, device.description, chosenThere && device.name == chosen});
    }
}

} // namespace

std::string devicesInUseText(const SoundDevice& output, const SoundDevice& input) {
    return withArgs(HC_TR("DeviceChoice", "输出: %1  输入: %2"),
                    {nameOrNone(output), nameOrNone(input)});
}

std::vector<MenuEntry> deviceMenuLines(const SoundDevices& devices, const std::string& chosenOutput,
                                       const std::string& chosenInput) {
    std::vector<MenuEntry> lines;
    addList(lines, kOutputHeading, devices.outputs, chosenOutput);
    lines.push_back({MenuEntry::Kind::Separator});
    addList(lines, kInputHeading, devices.inputs, chosenInput);
    return lines;
}

DeviceChoice::DeviceChoice(FormRuntime& form, SoundServer& sound, Settings& settings,
                           const DeviceRequest& request)
    : form_(form), sound_(sound), settings_(settings),
      self_(std::make_shared<DeviceChoice*>(this)) {
    sound_.chooseOutput(!request.output.empty() ? request.output : settings_.value(kOutputKey));
    sound_.chooseInput(!request.input.empty() ? request.input : settings_.value(kInputKey));
}

DeviceChoice::~DeviceChoice() {
    // Once this returns the sound server's thread never calls the listener again; work it
    // posted before finds the object gone.
    sound_.setDevicesListener({});
    form_.setContextMenu({});
}

void DeviceChoice::attach(std::string_view statusBar) {
    statusBar_ = std::string(statusBar);
    // Right of part 0 and left of any part already there (the microphone's level), so the level
    // stands beside the name of the microphone it measures.
    statusPart_ = form_.addStatusPart(statusBar_, kStatusPartMaxWidth, 1);
    showDevicesInUse();
    const std::weak_ptr<DeviceChoice*> self = self_;
    FormRuntime* form = &form_;
    sound_.setDevicesListener([form, self] {
        form->post([self] {
            if (const auto alive = self.lock()) {
                (*alive)->showDevicesInUse();
            }
        });
    });
    form_.setContextMenu([this] { return menu(); });
}

void DeviceChoice::chooseOutput(const std::string& name) {
    sound_.chooseOutput(name);
    settings_.setValue(kOutputKey, name);
    showDevicesInUse();
}

void DeviceChoice::chooseInput(const std::string& name) {
    sound_.chooseInput(name);
    settings_.setValue(kInputKey, name);
    showDevicesInUse();
}

std::vector<MenuEntry> DeviceChoice::menu() {
    // Asked for as the menu opens, so it lists the devices there are at that moment.
    const SoundDevices devices = sound_.devices().value_or(SoundDevices{});
    std::vector<MenuEntry> lines =
        deviceMenuLines(devices, sound_.chosenOutput(), sound_.chosenInput());
    // The handlers go by position: the lines follow the lists in order.
    auto line = lines.begin();
    const auto bind = [&](const std::vector<SoundDevice>& list, auto choose) {
        ++line; // the heading
        (line++)->chosen = [this, choose] {
            (this->*choose)(std::string());
        };
        for (const SoundDevice& device : list) {
            (line++)->chosen = [this, choose, name = device.name] {
                (this->*choose)(name);
            };
        }
    };
    bind(devices.outputs, &DeviceChoice::chooseOutput);
    ++line; // the separator
    bind(devices.inputs, &DeviceChoice::chooseInput);
    return lines;
}

void DeviceChoice::showDevicesInUse() {
    if (statusPart_ > 0) {
        form_.setStatusText(statusBar_, statusPart_,
                            devicesInUseText(sound_.outputInUse(), sound_.inputInUse()));
    }
}

} // namespace hc
