/*
 * Asks for a folder name in one text field and keeps the answer for the caller. Both buttons are
 * wired to this class's accept and reject, so the text check in accept runs before OK can close
 * the dialog, and name() stays empty until that check has passed.
 */
#include "ui/tools/new_folder_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lanternix::ui {

CNewFolderDialog::CNewFolderDialog(QWidget* parent, Prompts prompts)
    : QDialog(parent), field_(new QLineEdit(this)), prompts_(std::move(prompts)) {
  setObjectName(QStringLiteral("NewFolderDialog"));
  setWindowTitle(QStringLiteral("新建文件夹"));
  field_->setAccessibleName(QStringLiteral("文件夹名"));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("文件夹名："), field_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  connect(buttons, &QDialogButtonBox::accepted, this, &CNewFolderDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CNewFolderDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

void CNewFolderDialog::accept() {
  if (field_->text().isEmpty()) {
    prompts_.warn(this, QStringLiteral("提示"), QStringLiteral("请输入名称"));
    field_->setFocus(Qt::OtherFocusReason);
    return;
  }
  // Stored before the base accept, which closes the dialog and emits accepted, so that a slot on
  // that signal already reads the new name.
  name_ = field_->text();
  QDialog::accept();
}

}  // namespace lanternix::ui
