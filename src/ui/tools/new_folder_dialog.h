// The new-folder dialog of the favorites: "新建文件夹" with one field
// "文件夹名：". OK with an empty field warns "请输入名称" and keeps the dialog
// open; the name is not trimmed. GUI thread only.
#pragma once

#include <QDialog>

#include "ui/tools/prompts.h"

class QLineEdit;

namespace lanternix::ui {

class CNewFolderDialog : public QDialog {
  Q_OBJECT

 public:
  CNewFolderDialog(QWidget* parent, Prompts prompts);

  QLineEdit* field() const { return field_; }
  QString name() const { return name_; }

  void accept() override;

 private:
  QLineEdit* field_;
  Prompts prompts_;
  QString name_;
};

}  // namespace lanternix::ui
