// The channel properties dialog "频道属性": name, address, interval and the
// number of items kept; the reading session carries a change over to the
// channel's document, its data file and its record
// (app::ApplyChannelProperties). A new address
// that another live channel has is refused: both would share one data file,
// and saving this channel's document would write over the other's.
//
// GUI thread only. User errors are warnings through the prompts with the
// dialog kept open; a data file that cannot be moved or written is not
// reported.
#pragma once

#include <QDialog>

#include "app/session/reading_session.h"
#include "model/channel_list.h"
#include "ui/tools/prompts.h"

class QComboBox;
class QLineEdit;

namespace lanternix::ui {

class RangeSpinBox;

using app::ChannelProperties;

class CChannelPropsDialog : public QDialog {
  Q_OBJECT

 public:
  // The dialog for the list's channel at the index; the list outlives it.
  CChannelPropsDialog(QWidget* parent, const model::ChannelList& list, int index, Prompts prompts);

  QLineEdit* nameField() const { return name_; }
  QLineEdit* addressField() const { return address_; }
  QComboBox* intervalBox() const { return interval_; }
  RangeSpinBox* maximumField() const { return maximum_; }
  // What OK took over.
  const ChannelProperties& values() const { return values_; }

  void accept() override;

 private:
  const model::ChannelList& list_;
  int index_;
  QLineEdit* name_;
  QLineEdit* address_;
  QComboBox* interval_;
  RangeSpinBox* maximum_;
  Prompts prompts_;
  ChannelProperties values_;
};

}  // namespace lanternix::ui
