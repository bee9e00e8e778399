// The update-interval choice of the channel dialogs and the settings: a combo
// box whose rows are the interval table's labels, row i being table entry i
// (app::IntervalPosition and app::IntervalMinutes translate).
//
// GUI thread only.
#pragma once

#include <QComboBox>
#include <QString>

#include "app/interval_table.h"

namespace lanternix::ui {

inline void FillIntervalChoices(QComboBox& combo) {
  for (const app::IntervalChoice& choice : app::kIntervalTable) combo.addItem(QString::fromUtf8(choice.label));
}

}  // namespace lanternix::ui
