#pragma once
// The real program started on the test's virtual screen, and its main window worked the way a
// user would: clicks on controls by name, looks at them, closes the window.
#include "runtime/draw/image.h"
#include "tests/support/canvas_picture.h"
#include "tests/support/screen.h"
#include "tests/support/window_view.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hc::test {

class MainWindowOnScreen {
public:
    // Starts `program` with `environment` (NAME=value entries) added and waits up to 20 s for its
    // main window.
    MainWindowOnScreen(const std::string& program, const std::vector<std::string>& environment);
    // For a start that shows a message box titled `startUpBoxTitle` before the main window: waits
    // up to 20 s for the box and closes it as its close button does, then waits for the window.
    MainWindowOnScreen(const std::string& program, const std::vector<std::string>& environment,
                       const std::string& startUpBoxTitle);

    // Whether the start-up box came (with the second constructor).
    bool startUpBoxShown() const { return startUpBoxShown_; }

    // Whether the main window appeared; nothing below may be called when it did not.
    bool shown() const { return id_.has_value(); }
    ProgramOnScreen& program() { return program_; }
    unsigned long id() const { return *id_; }

    // A click on the centre of `control`.
    void click(std::string_view control);
    // A click on a point of the client area with no control under it: moves the pointer off the
    // buttons, so that their look does not depend on hovering, and starts nothing.
    void clickNowhere();
    void close();
    // Whether the program has not exited yet.
    bool running();

    // The pixels of `control` as the screen shows them.
    Image look(std::string_view control) const;
    // How many rows of the trace canvas 画板1 below the label over it hold the trace's colour:
    // 1 for a flat trace, more while it follows a sound.
    std::size_t traceRows() const;
    // The pixels of `control` once they have stayed the same for `span` while meeting `wanted`
    // (any look when it is empty); nothing when that has not happened within `limit`. A control
    // that holds still has finished what it was doing: a window partly repainted, a box closing
    // over it or a transient look never passes.
    std::optional<Image> steadyLook(std::string_view control, std::chrono::milliseconds span,
                                    std::chrono::milliseconds limit,
                                    const std::function<bool(const Image&)>& wanted = {}) const;
    // The look of `control` at rest with the pointer away from it, once it has held still for a
    // moment (a window just shown may still be painting); throws when it never does.
    Image restingLook(std::string_view control);
    CanvasPicture canvas() const;

private:
    ProgramOnScreen program_;
    std::optional<unsigned long> id_;
    bool startUpBoxShown_ = false;
    ScreenRect client_{};
    CanvasView pictures_;
};

} // namespace hc::test
