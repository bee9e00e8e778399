/*
 * Builds the whole About dialog in its constructor, with the icon beside the title and version and
 * an OK button below that closes it through accept.
 */
#include "ui/reading/about_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lanternix::ui {

CAboutDialog::CAboutDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutDialog"));
  setWindowTitle(QStringLiteral("关于"));
  auto* icon = new QLabel(this);
  icon->setPixmap(QIcon(QStringLiteral(":/icons/lanternix.svg")).pixmap(48, 48));
  auto* texts = new QVBoxLayout;
  texts->addWidget(new QLabel(QString::fromUtf8(kProgramTitle), this));
  texts->addWidget(new QLabel(QString::fromUtf8(kVersionText), this));
  auto* top = new QHBoxLayout;
  top->addWidget(icon);
  top->addLayout(texts);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  // Replaces the label of the standard button, so the text does not depend on a loaded Qt
  // translation.
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  // Adding the row here hands its layout, and the text column nested in it, to the dialog's
  // layout.
  layout->addLayout(top);
  layout->addWidget(buttons);
}

}  // namespace lanternix::ui
