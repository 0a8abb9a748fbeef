#pragma once
// Runs the real program on the test's virtual screen and works its window as a user would:
// waits for it to appear, reads its place and pixels, clicks into it and closes it.
// Talks to the X server directly (Xlib and XTest), so no window manager is needed.
#include "runtime/draw/image.h"

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace hc::test {

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class ProgramOnScreen {
public:
    using Clock = std::chrono::steady_clock;

    // Starts `program` with this process's environment, `extraEnvironment` (NAME=value entries)
    // added to it and taking the place of inherited entries of the same name.
    // `arguments` follow the program's name on its command line.
    ProgramOnScreen(const std::string& program, const std::vector<std::string>& extraEnvironment,
                    const std::vector<std::string>& arguments = {});
    ~ProgramOnScreen(); // kills the program if it is still running
    ProgramOnScreen(const ProgramOnScreen&) = delete;
    ProgramOnScreen& operator=(const ProgramOnScreen&) = delete;

    // Waits until a top-level window of the program whose title contains `titlePart` is mapped;
    // returns its id, or nothing after the timeout.
    std::optional<unsigned long> waitForWindow(const std::string& titlePart,
                                               std::chrono::milliseconds timeout);
    Clock::time_point startedAt() const { return started_; }
    // When the window waitForWindow found was mapped, as seen by this process.
    Clock::time_point mappedAt() const { return mapped_; }

    // The window's client area in screen coordinates, and the screen's size.
    ScreenRect clientRect(unsigned long window) const;
    ScreenRect screenRect() const;

    // Pixels of the screen (x, y in screen coordinates), as the user sees them.
    Image grab(const ScreenRect& area) const;

    // Left click at a point of the window's client area.
    void click(unsigned long window, int x, int y) const;
    // Right click there, as opens a context menu.
    void rightClick(unsigned long window, int x, int y) const;
    // A key pressed and let go; `keysym` is an X key name such as "Down" or "Return", or several
    // joined by "+" ("Shift_L+F10"), pressed in that order and let go in the reverse, as
    // `xdotool key` does.
    void pressKey(const std::string& keysym) const;
    // Waits until the program shows a popup (a menu: a mapped window that the window system
    // leaves unmanaged), or, with `shown` false, until it shows none; whether that happened
    // within the timeout.
    bool waitForPopup(bool shown, std::chrono::milliseconds timeout) const;
    // The left button pressed at one point of the client area and let go at another, the
    // pointer moving between them as a hand would.
    void drag(unsigned long window, int fromX, int fromY, int toX, int toY) const;
    // A plain window of one colour laid over an area of the screen, as another program's
    // window would lie over the program's; returns its id for uncover(), which takes it away and
    // leaves what it covered to be painted again.
    unsigned long cover(const ScreenRect& area, Color color) const;
    void uncover(unsigned long cover) const;
    // Asks the window to close, as its close button does.
    void close(unsigned long window) const;
    // Waits until `window` is no longer shown (unmapped or destroyed); whether that happened
    // within the timeout.
    bool waitForWindowGone(unsigned long window, std::chrono::milliseconds timeout) const;
    // The program's exit code, or nothing if it is still running after the timeout.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);

    pid_t pid() const { return pid_; }

private:
    // A press and release of mouse button `button` (1 left, 3 right) at (x, y) of the client area.
    void clickWith(unsigned button, unsigned long window, int x, int y) const;
    struct Connection;
    Connection* connection_ = nullptr;
    pid_t pid_ = -1;
    bool exited_ = false;
    Clock::time_point started_{};
    Clock::time_point mapped_{};
};

} // namespace hc::test
