// The reader program's entry: runs CLanternixApp with the given main-window
// factory and makes the Qt application object only when the start needs the
// GUI. The command line, the register and unregister switches and a second
// instance's hand-over run before it exists, so they work without a display.
// Call once, from main, on the main thread. Returns the exit status: always 0.
#pragma once

#include "app/gui/main_window_host.h"

namespace lanternix::app {

int RunProgram(int argc, char** argv, MainWindowFactory createMainWindow);

}  // namespace lanternix::app
