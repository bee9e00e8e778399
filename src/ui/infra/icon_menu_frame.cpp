#include "ui/infra/icon_menu_frame.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>

#include "ui/infra/command_table.h"
#include "ui/infra/image_tool_bar.h"

namespace lanternix::ui {

// The application's style, except that menus measure their images at the
// toolbar image size, so an entry is at least as tall as its image. Only the
// frame's menus use it (a widget's style does not pass to its children), and
// menus ask for the size without naming themselves, so every request counts.
class CIconMenuFrame::MenuImageStyle : public QProxyStyle {
 public:
  // Over a fresh copy of the application's style (a proxy owns its base).
  explicit MenuImageStyle(const CIconMenuFrame& frame)
      : QProxyStyle(QStyleFactory::create(QApplication::style()->name())), frame_(frame) {}

  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_SmallIconSize) {
      const QSize size = frame_.MenuImageSize();
      if (!size.isEmpty()) return size.height();
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
  }

 private:
  const CIconMenuFrame& frame_;
};

CIconMenuFrame::CIconMenuFrame(QWidget* parent)
    : QMainWindow(parent), menuStyle_(std::make_unique<MenuImageStyle>(*this)) {}

// The menus outlive this part of the frame: they go back to the application's
// style before the one they use is deleted.
CIconMenuFrame::~CIconMenuFrame() {
  for (QMenu* menu : findChildren<QMenu*>()) {
    if (menu->style() == menuStyle_.get()) menu->setStyle(nullptr);
  }
}

void CIconMenuFrame::InstallMenuImages(QMenu* menu) {
  connect(menu, &QMenu::aboutToShow, this, [this, menu] { ApplyMenuImages(menu); });
  for (QAction* action : menu->actions()) {
    if (QMenu* submenu = action->menu()) InstallMenuImages(submenu);
  }
}

QSize CIconMenuFrame::MenuImageSize() const {
  if (!menuImages_ || toolbars_.empty()) return {};
  const ToolbarImageLists& lists = toolbars_.front()->imageLists();
  if (lists.count() == 0) return {};
  return QSize(lists.width(), lists.height());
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
  if (menu->style() != menuStyle_.get()) menu->setStyle(menuStyle_.get());
  for (QAction* action : menu->actions()) {
    if (action->isSeparator() || action->menu()) continue;
    const int command = CommandOf(action);
    if (command != 0) action->setIcon(MenuImageOf(command));
  }
}

}  // namespace lanternix::ui
