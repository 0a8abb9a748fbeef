#pragma once
// The description a window is built from: the window's own settings, its controls in definition
// order, and which handler each event goes to. Plain data, so it can be checked without a screen.
// The texts are as written, marked for translation; the runtime shows them translated.
#include "runtime/draw/image.h"
#include "runtime/language/text.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace hc {

enum class ControlKind {
    Button,
    Label,
    TransLabel, // transparent label: no background of its own, reports mouse releases
    GroupBox,
    DrawPanel, // canvas: background colour, optional tiled picture, or frames drawn into it
    ComboBox,  // drop-down list without edit field; items carry integer values
    StatusBar, // docks along the bottom of the window's client area
    Timer,     // not visible
    WaveRecord // the recorder; not visible, supplied by the media runtime
};

enum class EventKind {
    Created,          // window: after its controls exist, before it is first shown
    CanClose,         // window: may refuse closing by answering false
    Destroyed,        // window: before its controls go
    Clicked,          // button
    Periodic,         // timer
    ListItemSelected, // combo box: after the user's choice (never raised by writing the selection)
    LeftButtonUp      // transparent label: left mouse button released over it
};

struct ComboItem {
    SourceText text;
    std::int32_t value = 0;
};

struct ControlDefinition {
    std::string_view name;
    ControlKind kind = ControlKind::Label;
    std::string_view parent; // empty: the window itself
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    SourceText text; // caption, group title, or the status bar's part 0
    bool disabled = false;
    bool tabStop = false;
    std::optional<Color> background;       // none: the system's button-face colour
    std::span<const std::uint8_t> picture; // a canvas's stored background picture (tiled)
    int periodMs = 0;                      // timers
    std::span<const ComboItem> items;      // combo boxes
};

struct EventBinding {
    std::string_view control; // empty: the window
    EventKind event = EventKind::Clicked;
    std::string_view handler;
};

struct WindowDefinition {
    SourceText caption;
    std::string_view captionArgument; // put in the caption's place of %1
    int outerWidth = 0;               // frame and caption included, as designed
    int outerHeight = 0;
    int clientWidth = 0; // what the controls are laid out in
    int clientHeight = 0;
    int storedX = 0; // ignored: the window is centred when first shown
    int storedY = 0;
    std::span<const ControlDefinition> controls;
    std::span<const EventBinding> events;
};

// Property indexes understood by FormRuntime::readProperty / writeProperty.
namespace property {
inline constexpr int kWidth = 2;             // int, outer size in pixels
inline constexpr int kHeight = 3;            // int
inline constexpr int kDisabled = 6;          // bool
inline constexpr int kTimerPeriod = 8;       // int ms; below 0 counts as 0; 0 stops
inline constexpr int kCaptionOrPicture = 10; // button or label text, or canvas picture (bytes)
inline constexpr int kCurrentSelection = 19; // int, 0-based, clamped to -1 ... count - 1
} // namespace property

// The window's title as it shows: the caption in the program's language, its argument in place.
inline std::string windowTitle(const WindowDefinition& definition) {
    return withArgs(translated(definition.caption), {definition.captionArgument});
}

} // namespace hc
