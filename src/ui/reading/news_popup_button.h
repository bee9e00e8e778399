// CPopupButton: a button of the new-item popup drawn as one of two pictures,
// its normal one and, while held down, its pressed one. A swapped button (the
// pin while pinned) shows them the other way round. Sized to its picture.
// GUI thread only.
#pragma once

#include <QAbstractButton>
#include <QPixmap>

namespace lanternix::ui {

class CPopupButton : public QAbstractButton {
 public:
  CPopupButton(const QPixmap& normal, const QPixmap& pressed, QWidget* parent);

  void SetSwapped(bool swapped);
  bool swapped() const { return swapped_; }
  QSize sizeHint() const override { return normal_.size(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap normal_;
  QPixmap pressed_;
  bool swapped_ = false;
};

}  // namespace lanternix::ui
