#include "ui/infra/icon_menu_frame.h"

#include "ui/infra/command_table.h"
#include "ui/infra/image_tool_bar.h"

namespace lanternix::ui {

CIconMenuFrame::CIconMenuFrame(QWidget* parent) : QMainWindow(parent) {}

void CIconMenuFrame::InstallMenuImages(QMenu* menu) {
  connect(menu, &QMenu::aboutToShow, this, [this, menu] { ApplyMenuImages(menu); });
  for (QAction* action : menu->actions()) {
    if (QMenu* submenu = action->menu()) InstallMenuImages(submenu);
  }
}

QIcon CIconMenuFrame::MenuImageOf(int command) const {
  for (const CImageToolBar* toolbar : toolbars_) {
    const int image = toolbar->ImageOf(command);
    if (image >= 0) return toolbar->imageLists().IconAt(image);
  }
  return {};
}

void CIconMenuFrame::ApplyMenuImages(QMenu* menu) const {
  if (!menuImages_ || toolbars_.empty()) return;
  for (QAction* action : menu->actions()) {
    if (action->isSeparator() || action->menu()) continue;
    const int command = CommandOf(action);
    if (command != 0) action->setIcon(MenuImageOf(command));
  }
}

}  // namespace lanternix::ui
