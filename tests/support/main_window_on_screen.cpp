/*
 * Drives the program's main window through a ProgramOnScreen. Each constructor starts the program,
 * waits up to 20 s for a window whose title contains "headset-check", and records that window's
 * client rectangle. Clicks and grabs are measured against that rectangle, and controls are found
 * by name through onScreen within it. steadyLook grabs a control again and again until the same
 * pixels have lasted a given span, and restingLook first clicks a neutral point so hover effects
 * are gone. Every call after construction dereferences id_, so shown() must hold first.
 */
#include "tests/support/main_window_on_screen.h"

#include <chrono>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

namespace hc::test {

using namespace std::chrono_literals;

namespace {

// A point of the client area with no control under it.
constexpr int kNeutralX = 500;
// These are client coordinates: ProgramOnScreen::click adds the window's client origin, so the
// pointer lands 500 px right and 245 px down from the client area's top-left corner.
constexpr int kNeutralY = 245;

} // namespace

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
    // A box that never appears uses the whole 20 s before the window wait begins, so this
    // constructor can take up to 40 s.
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

void MainWindowOnScreen::clickNowhere() {
    program_.click(*id_, kNeutralX, kNeutralY);
}

void MainWindowOnScreen::close() {
    program_.close(*id_);
}

bool MainWindowOnScreen::running() {
    // A zero timeout polls waitpid once. If the child has exited, it is reaped here, and a later
    // waitForExit finds no child left to report.
    return !program_.waitForExit(0ms).has_value();
}

Image MainWindowOnScreen::look(std::string_view control) const {
    return program_.grab(onScreen(client_, control));
}

std::size_t MainWindowOnScreen::traceRows() const {
    constexpr Color kTraceColour = rgb(255, 255, 0);
    constexpr int kTraceHiddenRows = 28; // under 透明标签5
    const Image trace = look("画板1");
    std::set<int> rows;
    // Rows above 28 are skipped. A row counts once however many trace-coloured pixels it holds, so
    // a flat one-pixel line gives 1.
    for (int y = kTraceHiddenRows; y < trace.height; ++y) {
        for (int x = 0; x < trace.width; ++x) {
            if (trace.at(x, y) == kTraceColour) {
                rows.insert(y);
            }
        }
    }
    return rows.size();
}

std::optional<Image>
MainWindowOnScreen::steadyLook(std::string_view control, std::chrono::milliseconds span,
                               std::chrono::milliseconds limit,
                               const std::function<bool(const Image&)>& wanted) const {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + limit;
    std::optional<Image> held;
    Clock::time_point heldSince{};
    for (;;) {
        const auto now = Clock::now();
        Image shot = look(control);
        // A look that fails wanted drops the held look, so the span starts again from the next
        // acceptable look.
        if (wanted && !wanted(shot)) {
            held.reset();
        } else if (!held || shot.width != held->width || shot.height != held->height ||
                   shot.pixels != held->pixels) {
            held = std::move(shot);
            heldSince = now;
        } else if (now - heldSince >= span) {
            return held;
        }
        // The deadline is checked after the comparison, so a look that settles on the last pass is
        // still returned.
        if (now > deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(20ms); // between two looks
    }
}

Image MainWindowOnScreen::restingLook(std::string_view control) {
    // The pointer is moved off the control first, so a hover highlight cannot be the still picture
    // that is returned.
    clickNowhere();
    auto look = steadyLook(control, 300ms, 10s);
    if (!look) {
        throw std::runtime_error(std::string(control) + " never held still");
    }
    return std::move(*look);
}

CanvasPicture MainWindowOnScreen::canvas() const {
    return pictures_.classify(look("画板3"));
}

} // namespace hc::test
