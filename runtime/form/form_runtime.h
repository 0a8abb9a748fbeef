#pragma once
// The form runtime: builds a window from a WindowDefinition with Qt Widgets and gives the
// program what it needs of it by control name: events, property access by index, combo items,
// window handles for drawing, timers, waits that keep events flowing, message boxes, the error
// stop and the exit routine.
//
// Threads: everything here runs on the GUI thread, the thread that made the FormRuntime. The only
// things other threads may use are a canvas's front buffer, reached through controlWindowHandle(),
// and post().
//
// Once the window has been closed, every operation on its controls does nothing (reads give
// empty values), so a handler that was waiting when the window went can run on safely; it should
// still check windowAlive() and stop early.
#include "runtime/draw/gdi.h"
#include "runtime/form/form_definition.h"
#include "runtime/form/text_post.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace hc {

struct EventArgs {
    int x = 0; // mouse position in the control (LeftButtonUp)
    int y = 0;
    int keys = 0;               // mouse key state (LeftButtonUp)
    bool* allowClose = nullptr; // CanClose: set to false to refuse; left alone, the window closes
};

// One line of the window's context menu.
struct MenuEntry {
    enum class Kind { Item, Heading, Separator };
    Kind kind = Kind::Item;
    std::string text;
    bool checked = false;         // Item: shown with a check mark
    std::function<void()> chosen; // Item: run once the user has picked it and the menu has closed
};

// How a status part added at run time shows its text when the bar is short of room.
struct StatusPartOptions {
    std::string label;        // shown before the text and never shortened ("输出: ")
    bool elideMiddle = false; // shorten in the middle (names whose ends tell them apart)
    bool keepHead = false;    // the text up to its first ": " is never shortened (a verdict)
    int leastEms = 3;         // the least room kept for the rest of the text, in line heights
    int share = 1;            // weight in sharing the room above every part's least
    int priority = 1;         // when even the least widths do not fit, the lowest goes first;
                              // the definition's own part has 0
};

using EventHandler = std::function<void(const EventArgs&)>;
// Handlers by the names the definition's event bindings use.
using HandlerTable = std::map<std::string, EventHandler, std::less<>>;

using PropertyValue =
    std::variant<std::monostate, std::int32_t, bool, std::string, std::span<const std::uint8_t>>;

// Message box buttons and answers, with the values of the classic message-box interface.
namespace box {
inline constexpr int kOk = 0;
inline constexpr int kOkCancel = 1;
inline constexpr int kYesNo = 4;
inline constexpr int kSystemModal = 0x1000;
inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerCancel = 2;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;
} // namespace box

class FormRuntime {
public:
    // Starts the toolkit (initRuntime). argc/argv are the toolkit's own options, if any. Where
    // the toolkit finds no screen it can open, the process ends with exit status 1 after one line
    // on standard error: the program's name, what is missing, and `withoutWindow` (what the
    // program can still do) when given.
    FormRuntime(int& argc, char** argv, std::string_view withoutWindow = {});
    ~FormRuntime();
    FormRuntime(const FormRuntime&) = delete;
    FormRuntime& operator=(const FormRuntime&) = delete;

    // Called once on the GUI thread after the message loop has ended; never after runtimeStop.
    void registerExitRoutine(std::function<void()> routine);

    // The program's icon for its windows and boxes: the icon named `themeName` in the desktop's
    // icon theme, else the same picture from `pngs` (PNG files, one per size). The installed
    // program is in the theme; started from anywhere else (the build tree, a prefix the desktop
    // does not search) it shows its own copy. Call before loadStartWindow.
    void setProgramIcon(std::string_view themeName,
                        std::span<const std::span<const std::uint8_t>> pngs);

    // Creates the window and its controls hidden, starts every timer whose period is above 0,
    // raises the created event, then shows the window centred on the screen. A definition the
    // runtime cannot build stops the program with "载入启动窗口失败"; so does one with an event
    // binding that cannot be wired (see unresolvedBindings), before anything is built, the
    // message naming each such binding.
    void loadStartWindow(const WindowDefinition& definition, HandlerTable handlers);

    // Dispatches events until no window of the program is left, then runs the exit routine.
    int runMessageLoop();

    bool windowAlive() const;

    PropertyValue readProperty(std::string_view control, int index) const;
    void writeProperty(std::string_view control, int index, const PropertyValue& value);

    int comboItemCount(std::string_view control) const;
    // -1 for an index outside the list.
    std::int32_t comboItemValue(std::string_view control, int index) const;

    // Null when the control does not exist or the window is gone. Canvases carry a front buffer.
    gdi::WindowHandle controlWindowHandle(std::string_view control) const;

    // Parts are counted left to right from 0, the definition's own part; an index outside the
    // bar's parts changes nothing. Every part shows as much of a long text as its width holds and
    // the whole of it as its tool tip.
    void setStatusText(std::string_view statusBar, int part, std::string_view text);
    // The whole text of a part; empty for an index outside the bar's parts.
    std::string statusText(std::string_view statusBar, int part) const;
    // Adds an empty part named `name` to a status bar, left of the part named `before` (at the
    // right-hand end when empty or unknown). Parts added this way are addressed by their names,
    // which never shift as other parts come. False when there is no such bar or the name is
    // taken. The bar shares its width among its parts (see StatusPartOptions); none draws over
    // another.
    bool addStatusPart(std::string_view statusBar, std::string_view name,
                       const StatusPartOptions& options, std::string_view before = {});
    void setStatusPartText(std::string_view statusBar, std::string_view name,
                           std::string_view text);
    // The part's label and whole text; empty when there is no such part.
    std::string statusPartText(std::string_view statusBar, std::string_view name) const;
    // The post through which any thread sets the text of a named part; null when there is none.
    std::shared_ptr<TextPost> statusPartPost(std::string_view statusBar,
                                             std::string_view name) const;
    // Makes a named part a button of the bar: a left click on it runs `clicked` (on the GUI
    // thread), the pointer shows that it can be clicked, and it takes no room while its text is
    // empty. An empty function makes it a plain part again.
    void setStatusPartClick(std::string_view statusBar, std::string_view name,
                            std::function<void()> clicked);

    // A right click anywhere on the window opens a menu of what `entries` gives, asked anew each
    // time it opens so that it shows what holds at that moment; no menu while it gives nothing,
    // or during sleepBlocking. The menu dispatches events while it is open, like a message box.
    void setContextMenu(std::function<std::vector<MenuEntry>()> entries);

    // Handles events for more than `ms` milliseconds, handlers running nested inside; returns at
    // once for ms <= 0, and early when the program is ending. The thread sleeps between events.
    void delayWithEvents(int ms);

    // Blocks every handler for `ms` milliseconds (none for ms <= 0) while the window stays alive
    // on screen: paint and expose requests are served, so captions written before the wait show
    // and canvases drawn by other threads keep updating. User input (closing included) stays
    // queued by the window system and is handled after the wait, in order; timers do not fire
    // inside it, an overdue one fires once afterwards. An event raised inside the wait by other
    // means (a call queued on the GUI thread) is held back and raised after it in the order it
    // came, one periodic event per timer. The thread sleeps between events.
    void sleepBlocking(int ms);

    // A modal box without owner; events go on being dispatched while it is open. An empty title
    // gives "信息：". Its buttons read 确定, 取消, 是 and 否 (translated into the program's
    // language, runtime/language), whatever the desktop's theme would call them.
    // Returns the answer (box::kAnswer...).
    int messageBox(std::string_view text, int buttons = box::kOk, std::string_view title = {});

    // The error box titled "错误", then the process ends with exit code -1 without the exit
    // routine.
    [[noreturn]] void runtimeStop(std::string_view message, int code = 0);

    // Any thread: runs `work` on the GUI thread from its event loop, after what was posted before.
    // Work still queued when the FormRuntime goes is dropped. Not while it is being destroyed.
    void post(std::function<void()> work);

    // The toolkit's widget for a control (QWidget*, or QTimer* for timers), for tests and the
    // window layer; nullptr when absent.
    void* nativeObject(std::string_view control) const;

    // Convenience forms of the property writes used throughout the program.
    void setDisabled(std::string_view control, bool disabled) {
        writeProperty(control, property::kDisabled, disabled);
    }
    void setCaption(std::string_view control, std::string_view text) {
        writeProperty(control, property::kCaptionOrPicture, std::string(text));
    }
    void setPicture(std::string_view canvas, std::span<const std::uint8_t> bytes) {
        writeProperty(canvas, property::kCaptionOrPicture, bytes);
    }
    void setTimerPeriod(std::string_view timer, int ms) {
        writeProperty(timer, property::kTimerPeriod, std::int32_t{ms});
    }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The event bindings of `definition` that cannot be wired: a handler missing from `handlers`, or
// a control the definition does not have. One line for each, naming the binding; empty when
// every binding resolves.
std::vector<std::string> unresolvedBindings(const WindowDefinition& definition,
                                            const HandlerTable& handlers);

// Reads an int property, 0 when the value is of another kind.
std::int32_t propertyInt(const PropertyValue& value);

} // namespace hc
