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
#include <QObject>
#include <QRect>
#include <QString>
#include <functional>
#include <vector>

class QEvent;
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

// The keyboard focus among a host's painted buttons: Left/Up and Right/Down
// move it (wrapping), Space and Return press the focused button. Made by the
// host with itself as the owner; it installs the accessibility factory, takes
// the host's keys and repaints it when the focus comes or goes. The host calls
// Paint from its paintEvent.
class PaintedButtonFocus : public QObject {
 public:
  explicit PaintedButtonFocus(QWidget* host);
  ~PaintedButtonFocus() override;

  int focused(std::size_t count) const;
  // Draws the focus frame around the focused button while the host has the focus.
  void Paint(QPainter& painter) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // True when the key was one of ours.
  bool HandleKey(const QKeyEvent& event, const std::vector<PaintedButton>& buttons);
  std::vector<PaintedButton> Buttons() const;

  QWidget* host_;
  int focused_ = 0;
};

}  // namespace lanternix::ui
