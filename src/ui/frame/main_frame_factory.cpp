/*
 * Creates the main window and passes its ownership to the caller behind an interface.
 */
#include "ui/frame/main_frame_factory.h"

#include "ui/frame/main_frame.h"

namespace lanternix::ui {

std::unique_ptr<app::MainWindowInterface> CreateMainFrame(app::AppContext& context, app::TrayHost& tray) {
  return std::make_unique<CMainFrame>(context, tray);
}

}  // namespace lanternix::ui
