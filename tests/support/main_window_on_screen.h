#pragma once
// The real program started on the test's virtual screen, and its main window worked the way a
// user would: clicks on controls by name, looks at them, closes the window.
#include "runtime/image.h"
#include "tests/support/canvas_picture.h"
#include "tests/support/screen.h"
#include "tests/support/window_view.h"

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
    void close();
    // Whether the program has not exited yet.
    bool running();

    // The pixels of `control` as the screen shows them.
    Image look(std::string_view control) const;
    CanvasPicture canvas() const;

private:
    ProgramOnScreen program_;
    std::optional<unsigned long> id_;
    bool startUpBoxShown_ = false;
    ScreenRect client_{};
    CanvasView pictures_;
};

} // namespace hc::test
