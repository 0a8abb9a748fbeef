#include "app/device_choice.h"

#include "app/posted.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace hc {

namespace {

// The device parts: the label always shown, a long name shortened in the middle, since the ends
// of names tell devices apart ("... Headphones" and "... HDMI 2"); a second in priority only to
// the level's verdict.
StatusPartOptions devicePart(const SourceText& label) {
    return {
        .label = translated(label), .elideMiddle = true, .leastEms = 3, .share = 1, .priority = 2};
}

std::string nameOrNone(const SoundDevice& device) {
    return device.name.empty() ? translated(kNoDeviceName) : device.description;
}

// What a line says of a device: its description, and where another device of the list has the
// same one, its name too, so that the two can be told apart.
std::string lineText(const std::vector<SoundDevice>& list, const SoundDevice& device) {
    const auto same = std::count_if(list.begin(), list.end(), [&](const SoundDevice& other) {
        return other.description == device.description;
    });
    return same > 1 ? device.description + " (" + device.name + ")" : device.description;
}

// One list's lines, each item bound to the device it names as it is made.
void addList(std::vector<MenuEntry>& lines, const SourceText& heading,
             const std::vector<SoundDevice>& list, const std::string& chosen,
             const std::string& systemDefault,
             const std::function<void(const std::string&)>& choose) {
    const bool chosenThere = findDevice(list, chosen) != nullptr;
    lines.push_back({MenuEntry::Kind::Heading, translated(heading)});
    // "系统默认" says which device that is now.
    std::string defaultText = translated(kSystemDefaultText);
    if (const SoundDevice* current = findDevice(list, systemDefault)) {
        defaultText += " (" + lineText(list, *current) + ")";
    }
    lines.push_back({MenuEntry::Kind::Item, defaultText, !chosenThere,
                     choose ? std::function<void()>([choose] { choose({}); }) : nullptr});
    for (const SoundDevice& device : list) {
        lines.push_back(
            {MenuEntry::Kind::Item, lineText(list, device), chosenThere && device.name == chosen,
             choose ? std::function<void()>([choose, name = device.name] { choose(name); })
                    : nullptr});
    }
}

} // namespace

std::string deviceInUseText(const SoundDevice& device) {
    return nameOrNone(device);
}

std::vector<MenuEntry> deviceMenuLines(const SoundDevices& devices, const std::string& chosenOutput,
                                       const std::string& chosenInput,
                                       const std::function<void(const std::string&)>& chooseOutput,
                                       const std::function<void(const std::string&)>& chooseInput) {
    std::vector<MenuEntry> lines;
    addList(lines, kOutputHeading, devices.outputs, chosenOutput, devices.defaultOutput,
            chooseOutput);
    lines.push_back({MenuEntry::Kind::Separator});
    addList(lines, kInputHeading, devices.inputs, chosenInput, devices.defaultInput, chooseInput);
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

void DeviceChoice::attach(std::string_view statusBar, std::string_view before) {
    statusBar_ = std::string(statusBar);
    // Left of `before` (the microphone's level), so the level stands beside the name of the
    // microphone it measures.
    form_.addStatusPart(statusBar_, kOutputPart, devicePart(kOutputLabel), before);
    form_.addStatusPart(statusBar_, kInputPart, devicePart(kInputLabel), before);
    showDevicesInUse(sound_.devicesInUse());
    // The notice carries what is in use now, so the GUI thread never asks the sound thread back.
    sound_.setDevicesListener(
        postedWhileAlive(form_, self_, [](DeviceChoice& choice, const DevicesInUse& inUse) {
            choice.showDevicesInUse(inUse);
        }));
    form_.setContextMenu([this] { return menu(); });
}

void DeviceChoice::chooseOutput(const std::string& name) {
    sound_.chooseOutput(name);
    // A failed write is warned of by the settings; the choice holds for this run all the same.
    settings_.setValue(kOutputKey, name);
    showDevicesInUse(sound_.devicesInUse());
}

void DeviceChoice::chooseInput(const std::string& name) {
    sound_.chooseInput(name);
    settings_.setValue(kInputKey, name);
    showDevicesInUse(sound_.devicesInUse());
}

std::vector<MenuEntry> DeviceChoice::menu() {
    // Asked for as the menu opens, so it lists the devices there are at that moment.
    const SoundDevices devices = sound_.devices().value_or(SoundDevices{});
    return deviceMenuLines(
        devices, sound_.chosenOutput(), sound_.chosenInput(),
        [this](const std::string& name) { chooseOutput(name); },
        [this](const std::string& name) { chooseInput(name); });
}

void DeviceChoice::showDevicesInUse(const DevicesInUse& inUse) {
    if (statusBar_.empty()) {
        return;
    }
    // A chosen device that has gone leaves the default in use: the part says so, rather than
    // silently naming another device.
    const auto text = [](const SoundDevice& device, const std::string& chosen) {
        std::string line = deviceInUseText(device);
        if (!chosen.empty() && device.name != chosen) {
            line += translated(kChosenGoneText);
        }
        return line;
    };
    form_.setStatusPartText(statusBar_, kOutputPart, text(inUse.output, inUse.chosenOutput));
    form_.setStatusPartText(statusBar_, kInputPart, text(inUse.input, inUse.chosenInput));
}

} // namespace hc
