#pragma once
// Starting the toolkit where it may find no screen. Qt gives up on a display it cannot open with a
// fatal message and an abort (a core dump); a program that is asked for a window there should say
// in one line what is missing instead.
#include <QApplication>
#include <memory>
#include <string>

namespace hc {

// What the environment names as the screen to open, for the line said when it cannot be opened:
// "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)" or "cannot open the display DISPLAY=…"
// (with WAYLAND_DISPLAY=… where it is set).
std::string missingScreen();

// Constructs the application. Should the toolkit find no screen it can open, it does not abort:
// `noScreenLine` (one line, its newline included) goes to standard error in place of everything
// the toolkit and the display libraries wrote there while starting, and the process ends with
// exit status 1. Otherwise what they wrote is passed on once the start is over.
std::unique_ptr<QApplication> startToolkit(int& argc, char** argv, const std::string& noScreenLine);

} // namespace hc
