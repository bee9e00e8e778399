/*
 * Builds a small modal form around one line of text that can be typed or filled from a file
 * chooser. Both ways end in the field, and accept() is the one place that turns its text into
 * address_, so a chosen path passes the same check as a typed one.
 */
#include "ui/tools/browse_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lanternix::ui {

CBrowseDialog::CBrowseDialog(QWidget* parent, Prompts prompts, FileChoosers files)
    : QDialog(parent), field_(new QLineEdit(this)), prompts_(std::move(prompts)), files_(std::move(files)) {
  setObjectName(QStringLiteral("BrowseDialog"));
  setWindowTitle(QStringLiteral("浏览"));
  field_->setAccessibleName(QStringLiteral("地址"));
  auto* local = new QPushButton(QStringLiteral("打开本地文件..."), this);
  auto* ok = new QPushButton(QStringLiteral("确定"), this);
  auto* cancel = new QPushButton(QStringLiteral("取消"), this);
  // As the default button, OK also answers Enter in the field, which leads to accept() and its
  // check.
  ok->setDefault(true);
  connect(local, &QPushButton::clicked, this, &CBrowseDialog::ChooseLocalFile);
  connect(ok, &QPushButton::clicked, this, &CBrowseDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &CBrowseDialog::reject);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("地址："), this));
  row->addWidget(field_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(local);
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("请您在这里输入被导入文件的URL地址或在本地选择"), this));
  layout->addLayout(row);
  layout->addLayout(buttons);
}

void CBrowseDialog::ChooseLocalFile() {
  const QString path =
      files_.open(this, {QStringLiteral("打开"), {}, QStringLiteral("XML文件 (*.xml *.opml);;所有文件 (*)"), {}});
  // An empty path means the chooser was cancelled; what was typed before then stays.
  if (!path.isEmpty()) field_->setText(path);
}

void CBrowseDialog::accept() {
  const QString trimmed = field_->text().trimmed();
  if (trimmed.isEmpty()) {
    prompts_.warn(this, QStringLiteral("提示"), QStringLiteral("地址不能为空，请重新输入！"));
    field_->setFocus(Qt::OtherFocusReason);
    return;
  }
  // Set on this path alone: after a cancel address() is still empty, and "  a.xml " is handed out
  // as "a.xml".
  address_ = trimmed;
  QDialog::accept();
}

}  // namespace lanternix::ui
