/*
 * Builds a toolbar's buttons from a resource and keeps two maps, from command number to image
 * index and to action, in step with them. LoadToolBar fills the maps, ReplaceButton swaps one
 * entry in both, and the lookups read them. The actions come from the command table, which
 * supplies their handlers and states.
 */
#include "ui/infra/image_tool_bar.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionToolBar>

#include "ui/infra/command_table.h"
#include "ui/infra/gradient_fill.h"

namespace lanternix::ui {

CImageToolBar::CImageToolBar(const QString& title, QWidget* parent) : QToolBar(title, parent) {
  setMovable(false);
  setFloatable(false);
}

bool CImageToolBar::LoadToolBar(const ToolBarResource& resource, CommandTable& commands, bool trueColour) {
  clear();
  imageOf_.clear();
  actionOf_.clear();
  identifier_ = resource.identifier;
  const int width = resource.imageWidth;
  const int height = resource.imageHeight;
  int images = 0;
  // Separators need no image, so only real commands count towards the images required.
  for (const auto& button : resource.buttons) images += button.command != 0;
  // The images are drawn at this screen's pixel ratio; their icons redraw for others.
  if (!images_.Create(width, height, trueColour, images) || !images_.Load(resource.images, devicePixelRatioF())) {
    return false;
  }
  setIconSize(QSize(width, height));
  int image = 0;
  for (const auto& button : resource.buttons) {
    if (button.command == 0) {
      addSeparator();
      continue;
    }
    // The toolbar is the parent, so the action is deleted with it at the latest.
    QAction* action = commands.NewAction(button.command, button.text, {}, this);
    action->setIcon(images_.IconAt(image));
    addAction(action);
    // The index advances only here: commands 10, 0, 20 get images 0 and 1 for 10 and 20.
    imageOf_[button.command] = image++;
    actionOf_[button.command] = action;
  }
  return true;
}

int CImageToolBar::ImageOf(int command) const {
  auto it = imageOf_.find(command);
  return it == imageOf_.end() ? -1 : it->second;
}

QAction* CImageToolBar::ActionOf(int command) const {
  auto it = actionOf_.find(command);
  return it == actionOf_.end() ? nullptr : it->second;
}

void CImageToolBar::ReplaceButton(int command, int newCommand, int image, const QString& text, CommandTable& commands) {
  QAction* old = ActionOf(command);
  if (!old) return;
  QAction* replacement = commands.NewAction(newCommand, text, {}, this);
  replacement->setIcon(images_.IconAt(image));
  // The old action marks the place, so it must still be in the toolbar when the new one goes in.
  insertAction(old, replacement);
  removeAction(old);
  // Deletion waits for the event loop, so a handler started by the old action may replace that
  // same button.
  old->deleteLater();
  // Erasing before storing keeps the new entries even when both numbers are equal.
  actionOf_.erase(command);
  imageOf_.erase(command);
  actionOf_[newCommand] = replacement;
  imageOf_[newCommand] = image;
  // Gives the new action its enabled state now instead of at the next refresh.
  commands.RefreshStates();
}

void CImageToolBar::SetGradient(bool on) {
  gradient_ = on;
  update();
}

// The base class is not called, so the style's own toolbar background is not drawn; the buttons
// are child widgets and paint themselves.
void CImageToolBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (gradient_) {
    FillGradient(painter, rect());
  } else {
    painter.fillRect(rect(), palette().color(QPalette::Button));
  }
}

}  // namespace lanternix::ui
