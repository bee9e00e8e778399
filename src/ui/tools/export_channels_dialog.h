// Exporting the channel list: the export dialog "导出频道列表" (the selected
// node, the default, or the whole list) when a node is selected, then the
// save dialog, then the OPML file. A failed write is not reported.
// GUI thread only.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>

#include "app/session/reading_session.h"
#include "ui/tools/file_choosers.h"

class QRadioButton;

namespace lanternix::ui {

class CExportDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CExportDialog(QWidget* parent);
  QRadioButton* selectedButton() const { return selected_; }
  QRadioButton* wholeButton() const { return whole_; }
  bool wholeList() const;

 private:
  QRadioButton* selected_;
  QRadioButton* whole_;
};

// Asks which part (through `askPart`, the export dialog by default: true for
// the whole list, false for the selection, nothing for cancel) and where, then
// writes the file. True when a file was written.
using AskExportPart = std::function<std::optional<bool>(QWidget* owner)>;
AskExportPart AskExportPartByDialog();
// `selected` is the node selected in the channel tree (kNoNode for none).
bool ExportChannelList(QWidget* owner, const app::ReadingSession& session, model::NodeId selected,
                       const FileChoosers& files, const AskExportPart& askPart = AskExportPartByDialog());

}  // namespace lanternix::ui
