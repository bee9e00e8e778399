/*
 * Asks which part of the channel list to export and where to save it, then has the session write
 * the file. ExportChannelList drives the order: the part question through a replaceable callback,
 * then the file chooser, then the write. Cancelling either question ends the export before
 * anything is written.
 */
#include "ui/tools/export_channels_dialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "model/opml.h"

namespace lanternix::ui {

// The two radio buttons share this dialog as parent, which makes them exclude each other without a
// button group.
CExportDialog::CExportDialog(QWidget* parent)
    : QDialog(parent),
      selected_(new QRadioButton(QStringLiteral("导出所选频道列表"), this)),
      whole_(new QRadioButton(QStringLiteral("导出全部频道列表"), this)) {
  setObjectName(QStringLiteral("ExportDialog"));
  setWindowTitle(QStringLiteral("导出频道列表"));
  selected_->setChecked(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(selected_);
  layout->addWidget(whole_);
  layout->addWidget(buttons);
}

bool CExportDialog::wholeList() const { return whole_->isChecked(); }

AskExportPart AskExportPartByDialog() {
  // Each call builds a fresh dialog, so an earlier choice is not remembered. Closing it in any way
  // but OK gives no value, which differs from false, the selection.
  return [](QWidget* owner) -> std::optional<bool> {
    CExportDialog dialog(owner);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.wholeList();
  };
}

bool ExportChannelList(QWidget* owner, const app::ReadingSession& session, model::NodeId selected,
                       const FileChoosers& files, const AskExportPart& askPart) {
  // Without a node known to the channel list there is no part to choose, so the question is
  // skipped and the whole list is exported.
  bool whole = true;
  if (session.channels().Contains(selected)) {
    const std::optional<bool> part = askPart(owner);
    if (!part) return false;
    whole = *part;
  }
  const QString path =
      files.save(owner, {QStringLiteral("导出频道列表"), QStringLiteral("拓鲁羽帆宝阅读器频道列表.opml"),
                         QStringLiteral("opml文件;xml文件 (*.opml *.xml);;所有文件 (*)"), QStringLiteral("opml")});
  if (path.isEmpty()) return false;
  return session.ExportList(selected, whole, std::filesystem::path(path.toStdString()));
}

}  // namespace lanternix::ui
