#include "ui/tools/range_spin_box.h"

#include <algorithm>

#include "app/interval_table.h"

namespace lanternix::ui {

// Digits only, up to four more than the bound has, as a plain edit field takes them.
RangeSpinBox::RangeSpinBox(int lowest, int highest, QWidget* parent)
    : QSpinBox(parent), lowest_(lowest), highest_(highest) {
  setRange(0, 9999999);
  setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

QString RangeSpinBox::RangeMessage() const { return QString::fromStdString(app::RangeMessage(lowest_, highest_)); }

void RangeSpinBox::stepBy(int steps) { setValue(std::clamp(value() + steps, lowest_, highest_)); }

QAbstractSpinBox::StepEnabled RangeSpinBox::stepEnabled() const {
  StepEnabled enabled = StepNone;
  if (value() < highest_) enabled |= StepUpEnabled;
  if (value() > lowest_) enabled |= StepDownEnabled;
  return enabled;
}

}  // namespace lanternix::ui
