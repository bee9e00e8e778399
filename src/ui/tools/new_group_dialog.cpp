/*
 * Asks for a channel group's name and hands back the trimmed text. OK goes through accept, which
 * either warns through the callback given to the constructor or stores the name and closes the
 * dialog; until then name() is empty.
 */
#include "ui/tools/new_group_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lanternix::ui {

CNewGroupDialog::CNewGroupDialog(QWidget* parent, Warn warn)
    : QDialog(parent), field_(new QLineEdit(this)), warn_(std::move(warn)) {
  setObjectName(QStringLiteral("NewGroupDialog"));
  setWindowTitle(QStringLiteral("新建频道组"));
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("频道组名："), field_);
  field_->setAccessibleName(QStringLiteral("频道组名"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  connect(buttons, &QDialogButtonBox::accepted, this, &CNewGroupDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CNewGroupDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

void CNewGroupDialog::accept() {
  // Trimmed once, and the same text is then checked and stored: "  News " becomes "News", while a
  // field of blanks counts as empty.
  const QString trimmed = field_->text().trimmed();
  if (trimmed.isEmpty()) {
    warn_(this, QStringLiteral("提示"), QStringLiteral("频道组名不能为空，请重新输入！"));
    field_->setFocus(Qt::OtherFocusReason);
    return;
  }
  name_ = trimmed;
  QDialog::accept();
}

}  // namespace lanternix::ui
