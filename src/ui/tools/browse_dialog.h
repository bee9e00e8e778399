// The browse dialog "浏览" of the channel list import: a local file or an
// http address of an OPML document. OK trims the field and refuses an empty
// one with a warning, the focus back on the field. GUI thread only.
#pragma once

#include <QDialog>

#include "ui/tools/file_choosers.h"
#include "ui/tools/prompts.h"

class QLineEdit;

namespace lanternix::ui {

class CBrowseDialog : public QDialog {
  Q_OBJECT

 public:
  CBrowseDialog(QWidget* parent, Prompts prompts, FileChoosers files);

  QLineEdit* field() const { return field_; }
  // The trimmed address once accepted.
  QString address() const { return address_; }
  // "打开本地文件...": the chosen path goes into the field.
  void ChooseLocalFile();

  void accept() override;

 private:
  QLineEdit* field_;
  Prompts prompts_;
  FileChoosers files_;
  QString address_;
};

}  // namespace lanternix::ui
