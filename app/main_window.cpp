#include "app/main_window.h"

#include "app/cause_bar.h"
#include "app/check.h"
#include "app/command_line.h"
#include "app/desktop/app_icon.h"
#include "app/device_choice.h"
#include "app/window_definition.h"
#include "headphone/channel_test.h"
#include "monitor/band_bars.h"
#include "monitor/capture.h"
#include "monitor/live_level.h"
#include "monitor/surfaces.h"
#include "recording/record_playback.h"
#include "runtime/files/settings.h"
#include "runtime/language/translations.h"
#include "runtime/sound/media_runtime.h"
#include "runtime/sound/sound_server.h"
#include "runtime/sound/wave_record.h"
#include "speakers/speaker_action.h"

#include <array>
#include <optional>
#include <string_view>

namespace hc {

namespace {

constexpr std::string_view kTraceCanvas = "画板1";
constexpr std::string_view kSpectrumCanvas = "画板2";
constexpr std::string_view kStatusBar = "状态条1";
// The live level's part of the status bar, at its right-hand end. Its head (the live line whole,
// or a recording's verdict up to its ": ") is never shortened and it has the highest priority:
// the verdict is the one thing the bar must always say. It shares the room above that like two
// device names, since a recording's figures are long.
constexpr std::string_view kLevelPart = "level";
const StatusPartOptions kLevelPartOptions{
    .keepHead = true, .leastEms = 0, .share = 2, .priority = 3};

// Selects the item whose value matches; the last match wins and no match leaves the box as it
// was. Writing the selection raises no event, so the recorder is not set again from here.
void selectMatchingItem(FormRuntime& form, std::string_view box, std::int32_t value) {
    const int count = form.comboItemCount(box);
    for (int i = 0; i < count; ++i) {
        if (form.comboItemValue(box, i) == value) {
            form.writeProperty(box, property::kCurrentSelection, std::int32_t{i});
        }
    }
}

std::int32_t readSize(FormRuntime& form, std::string_view control, int index) {
    return propertyInt(form.readProperty(control, index));
}

} // namespace

void onMainWindowCreated(Program& program) {
    FormRuntime& form = program.form;
    AppState& state = *program.state;

    std::int32_t channels = 0;
    std::int32_t rate = 0;
    std::int32_t bits = 0;
    program.recorder.getFormat(&channels, &rate, &bits);
    selectMatchingItem(form, "组合框1", channels);
    selectMatchingItem(form, "组合框2", rate);
    selectMatchingItem(form, "组合框3", bits);

    setBarsAtRest(state);

    buildDrawSurfaces(state, form.controlWindowHandle(kTraceCanvas),
                      readSize(form, kTraceCanvas, property::kWidth),
                      readSize(form, kTraceCanvas, property::kHeight),
                      form.controlWindowHandle(kSpectrumCanvas),
                      readSize(form, kSpectrumCanvas, property::kWidth),
                      readSize(form, kSpectrumCanvas, property::kHeight));

    // The level's own part of the status bar; part 0 keeps its texts, and the devices in use are
    // named left of the level once the device choice joins the bar.
    form.addStatusPart(kStatusBar, kLevelPart, kLevelPartOptions);
    startLiveLevel(state, kCaptureRateHz, form.statusPartPost(kStatusBar, kLevelPart));
    if (state.liveLevel) {
        state.liveLevel->verdictChanged = program.verdictHeard;
    }

    channelTestTick(program);
    startCapture(program);
}

void onMainWindowCanClose(Program& /*program*/, const EventArgs& /*args*/) {}

void onMainWindowDestroyed(Program& program) {
    // The capture layer guarantees that no block is being drawn once the stop returns, so the
    // surfaces can go right after it.
    stopCapture(program);
    releaseDrawSurfaces(*program.state);
    stopLiveLevel(*program.state);
}

void onProgramExit(Program& program) {
    if (program.state) {
        // After the destroyed event both are done already and change nothing.
        stopCapture(program);
        releaseDrawSurfaces(*program.state);
        stopLiveLevel(*program.state);
    }
    releaseAppState(program.state);
}

HandlerTable mainWindowHandlers(Program& program) {
    Program* p = &program;
    return {
        {"onMainWindowCreated",
         [p](const EventArgs&) {
             onMainWindowCreated(*p);
         }},
        {"onMainWindowCanClose",
         [p](const EventArgs& args) {
             onMainWindowCanClose(*p, args);
         }},
        {"onMainWindowDestroyed",
         [p](const EventArgs&) {
             onMainWindowDestroyed(*p);
         }},
        {"channelTestTick",
         [p](const EventArgs&) {
             channelTestTick(*p);
         }},
        {"startChannelTest",
         [p](const EventArgs&) {
             startChannelTest(*p);
         }},
        {"stopChannelTest",
         [p](const EventArgs&) {
             stopChannelTest(*p);
         }},
        {"playSingleTestLeft",
         [p](const EventArgs&) {
             playSingleTest(*p, TestChannel::Left);
         }},
        {"playSingleTestRight",
         [p](const EventArgs&) {
             playSingleTest(*p, TestChannel::Right);
         }},
        {"playSingleTestBoth",
         [p](const EventArgs&) {
             playSingleTest(*p, TestChannel::Both);
         }},
        {"startCapture",
         [p](const EventArgs&) {
             startCapture(*p);
         }},
        {"stopCapture",
         [p](const EventArgs&) {
             stopCapture(*p);
         }},
        {"recordAndPlayBack",
         [p](const EventArgs&) {
             recordAndPlayBack(*p);
         }},
        {"showElapsed",
         [p](const EventArgs&) {
             showElapsed(*p);
         }},
        {"applyFormatChoice",
         [p](const EventArgs&) {
             applyFormatChoice(*p);
         }},
    };
}

void loadMainWindow(Program& program) {
    // The icon's theme name is the desktop entry's, as installed.
    program.form.setProgramIcon("headset-check", appicon::allSizes());
    Program* p = &program;
    program.recordingSaved = [p](const std::string& path, bool cutShort) {
        if (p->state) {
            showRecordingLevel(*p->state, path, cutShort);
        }
    };
    program.form.loadStartWindow(mainWindowDefinition(), mainWindowHandlers(program));
}

int runProgram(int& argc, char** argv, WaveInProc captureNotice) {
    // First of all, before any other thread: every text from here on is in the user's language.
    Translations translations(localeFromEnvironment());
    // The command line is read before the toolkit starts, so that --help and mistakes need no
    // screen, and device names are checked before there is a window.
    const CommandLine command = parseCommandLine(argumentsOf(argc, argv), kCommandOptions);
    if (const std::optional<int> status = answerWithoutSound(command)) {
        return *status;
    }
    if (command.has("check")) {
        return runCheck(argc, argv, command);
    }
    SoundServer sound;
    if (const std::optional<int> status = answerWithSound(command, sound)) {
        return *status;
    }
    FormRuntime form(argc, argv,
                     HC_TR("CommandLine", "--check and --list-devices work without a window"));
    translations.installToolkitCatalogue();
    Settings settings(kSettingsFile);
    // Before anything plays or records, so the first sound already goes where the choice says.
    DeviceChoice devices(form, sound, settings, requestedDevices(command));
    MediaRuntime media(sound);
    WaveRecord recorder(sound);
    Program program{form, sound, media, recorder, buildAppState(), captureNotice};
    CauseBar causes(form, sound);
    program.verdictHeard = causes.verdictListener();
    form.registerExitRoutine([&program] { onProgramExit(program); });
    loadMainWindow(program);
    devices.attach(kStatusBar, kLevelPart);
    // Right of the level whose verdict it explains.
    causes.attach(kStatusBar);
    // The speaker check joins the device menu, after its own entries.
    SpeakerCheckAction speakers(program, kStatusBar);
    // The fixes for what is wrong now come first, above the devices to choose from.
    form.setContextMenu([&causes, &devices, &speakers] {
        std::vector<MenuEntry> lines = causes.menu();
        if (!lines.empty()) {
            lines.push_back({MenuEntry::Kind::Separator});
        }
        std::vector<MenuEntry> choice = devices.menu();
        lines.insert(lines.end(), std::make_move_iterator(choice.begin()),
                     std::make_move_iterator(choice.end()));
        lines.push_back({MenuEntry::Kind::Separator});
        lines.push_back(speakers.menuEntry());
        return lines;
    });
    return form.runMessageLoop();
}

} // namespace hc
