// The channel properties dialog "频道属性": name, address, interval and the
// number of items kept, and ApplyChannelProperties, which carries a change
// over to the channel's document, its data file and its record. A new address
// that another live channel has is refused: both would share one data file,
// and saving this channel's document would write over the other's.
//
// GUI thread only. User errors are warnings through the prompts with the
// dialog kept open; a data file that cannot be moved or written is not
// reported.
#pragma once

#include <QDialog>

#include <cstdint>
#include "model/data_file_locks.h"
#include <string>

#include "model/channel_list.h"
#include "model/rss_doc.h"
#include "ui/tools/prompts.h"

class QComboBox;
class QLineEdit;

namespace lanternix::ui {

class CChannelTree;
class RangeSpinBox;

// Texts are code-page bytes.
struct ChannelProperties {
  std::string name;
  std::string link;
  std::int32_t TTU = 60;
  std::int32_t MaxNewsNum = 500;
};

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

// The apply steps, in order: with the address unchanged, the document's oldest
// items go until it holds the new maximum; the document takes the maximum; a
// new address moves the data file and its deleted-items record to the new
// address's names; the document is saved; the record takes the values and
// the node its label (old counts, or the trimmed document's). The channel list
// file is not written. True when items were trimmed (the list shows them anew).
bool ApplyChannelProperties(CChannelTree& tree, int index, const ChannelProperties& values,
                            model::RssDoc& doc, model::DataFileLocks& dataFileLock);

}  // namespace lanternix::ui
