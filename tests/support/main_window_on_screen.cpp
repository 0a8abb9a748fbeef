#include "tests/support/main_window_on_screen.h"

#include <chrono>

namespace hc::test {

using namespace std::chrono_literals;

MainWindowOnScreen::MainWindowOnScreen(const std::string& program,
                                       const std::vector<std::string>& environment)
    : program_(program, environment) {
    id_ = program_.waitForWindow("headset-check", 20s);
    if (id_) {
        client_ = program_.clientRect(*id_);
    }
}

MainWindowOnScreen::MainWindowOnScreen(const std::string& program,
                                       const std::vector<std::string>& environment,
                                       const std::string& startUpBoxTitle)
    : program_(program, environment) {
    if (const auto box = program_.waitForWindow(startUpBoxTitle, 20s)) {
        startUpBoxShown_ = true;
        program_.close(*box);
    }
    id_ = program_.waitForWindow("headset-check", 20s);
    if (id_) {
        client_ = program_.clientRect(*id_);
    }
}

void MainWindowOnScreen::click(std::string_view control) {
    const auto [x, y] = centreOf(control);
    program_.click(*id_, x, y);
}

void MainWindowOnScreen::close() {
    program_.close(*id_);
}

bool MainWindowOnScreen::running() {
    return !program_.waitForExit(0ms).has_value();
}

Image MainWindowOnScreen::look(std::string_view control) const {
    return program_.grab(onScreen(client_, control));
}

CanvasPicture MainWindowOnScreen::canvas() const {
    return pictures_.classify(look("画板3"));
}

} // namespace hc::test
