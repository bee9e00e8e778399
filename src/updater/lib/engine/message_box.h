// A message box with an OK button, owned by the client's window. The library
// has no toolkit of its own, so it asks the desktop's dialog program (zenity or
// kdialog, started without a shell) and waits until the user closes it. Without
// such a program, or without a display, nothing is shown. Any thread.
#pragma once

#include <string>

namespace yfb {

void ShowMessageBox(void* ownerWindow, const std::string& text, const std::string& caption);

}  // namespace yfb
