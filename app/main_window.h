#pragma once
// The main window's own events, the wiring of every control's events to the program's handlers,
// and the program's entry.
#include "runtime/form/form_runtime.h"
#include "state/program.h"

namespace hc {

// Shows the recorder's format in the format boxes, puts the spectrum at rest, builds the drawing
// surfaces and the live level with its status part, runs the first channel-test step and starts
// the live capture.
void onMainWindowCreated(Program& program);
// Closing is never refused.
void onMainWindowCanClose(Program& program, const EventArgs& args);
// Stops the capture, then releases the drawing surfaces and the live level.
void onMainWindowDestroyed(Program& program);

// The program's exit routine, run once the message loop has ended: stops the capture and releases
// the drawing surfaces where the destroyed event has not (a loop that ended without the window
// being closed), then releases the state. The capture's notifications use the state, so it must
// not go while they can still come.
void onProgramExit(Program& program);

// Every handler of the window definition's event bindings, bound to `program`.
HandlerTable mainWindowHandlers(Program& program);

// Gives the runtime the program's icon and builds the main window with its handlers; the runtime
// raises the created event, then shows it.
void loadMainWindow(Program& program);

// The program's entry: the command line, runtimes, state, the device choice, exit routine,
// main window, message loop. Returns 0 after the window, or the status of a run that the
// command line ended without one (app/command_options.h).
// `captureNotice` replaces the live capture's notification routine (see Program); the shipped
// program passes none, a measuring build one that also times every block.
int runProgram(int& argc, char** argv, WaveInProc captureNotice = nullptr);

} // namespace hc
