// Buttons that a widget paints itself instead of making them child widgets
// (the splitter's arrow and close buttons, the tab strip's tabs), offered to
// the keyboard and to assistive technology as real buttons are.
//
// A host widget implements PaintedButtonHost and answers with its buttons as
// they stand; InstallPaintedButtonAccessibility() (idempotent) makes Qt's
// accessibility layer show each as a child with a name, a place and a press
// action. PaintedButtonFocus gives the host a keyboard focus among them.
// GUI thread only.
#pragma once

#include <QAccessible>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

class QKeyEvent;
class QPainter;
class QWidget;

namespace lanternix::ui {

struct PaintedButton {
  QString name;
  QRect rect;  // in the host widget's coordinates
  QAccessible::Role role = QAccessible::Button;
  bool selected = false;  // the current tab
  std::function<void()> press;
};

class PaintedButtonHost {
 public:
  virtual ~PaintedButtonHost() = default;
  virtual std::vector<PaintedButton> PaintedButtons() const = 0;
};

void InstallPaintedButtonAccessibility();

// Left/Up and Right/Down move the focus among the buttons (wrapping), Space
// and Return press the focused one.
class PaintedButtonFocus {
 public:
  // True when the key was one of ours.
  bool HandleKey(const QKeyEvent& event, const std::vector<PaintedButton>& buttons);
  int focused(std::size_t count) const;
  // Draws the focus frame around the focused button.
  void Paint(QPainter& painter, const std::vector<PaintedButton>& buttons) const;

 private:
  int focused_ = 0;
};

}  // namespace lanternix::ui
