/*
 * Paints a popup button from two pictures and repaints it when the swapped flag changes; clicks
 * are left to QAbstractButton.
 */
#include "ui/reading/news_popup_button.h"

#include <QPainter>

namespace lanternix::ui {

CPopupButton::CPopupButton(const QPixmap& normal, const QPixmap& pressed, QWidget* parent)
    : QAbstractButton(parent), normal_(normal), pressed_(pressed) {
  setFixedSize(normal_.deviceIndependentSize().toSize());
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::ArrowCursor);
}

void CPopupButton::SetSwapped(bool swapped) {
  if (swapped_ == swapped) return;
  swapped_ = swapped;
  update();
}

void CPopupButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The flags cancel out: held down while swapped shows normal_.
  painter.drawPixmap(0, 0, isDown() != swapped_ ? pressed_ : normal_);
}

}  // namespace lanternix::ui
