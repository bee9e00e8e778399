// Makes the main window for the application object (see app/gui/main_window_host.h).
#pragma once

#include <memory>

#include "app/gui/main_window_host.h"

namespace lanternix::app {
struct AppContext;
}

namespace lanternix::ui {

std::unique_ptr<app::MainWindowInterface> CreateMainFrame(app::AppContext& context, app::TrayHost& tray);

}  // namespace lanternix::ui
