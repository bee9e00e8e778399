// A number field with spin buttons whose buttons stay within a range while the
// field itself takes any digits, so that a typed value outside the range
// reaches the dialog's range check (and its message) instead of being clamped.
#pragma once

#include <QSpinBox>

namespace lanternix::ui {

class RangeSpinBox : public QSpinBox {
  Q_OBJECT

 public:
  RangeSpinBox(int lowest, int highest, QWidget* parent = nullptr);
  int lowest() const { return lowest_; }
  int highest() const { return highest_; }
  bool InRange() const { return value() >= lowest_ && value() <= highest_; }
  // The warning shown for a value outside the range.
  QString RangeMessage() const;
  void stepBy(int steps) override;

 protected:
  StepEnabled stepEnabled() const override;

 private:
  int lowest_;
  int highest_;
};

}  // namespace lanternix::ui
