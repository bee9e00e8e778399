/*
 * Runs one modal QFileDialog for both opening and saving, which differ only in the accept mode,
 * and reduces the answer to a single path, empty when nothing was chosen.
 */
#include "ui/tools/file_choosers.h"

#include <QFileDialog>

namespace lanternix::ui {
namespace {

QString Ask(QWidget* owner, const FileRequest& request, QFileDialog::AcceptMode mode) {
  QFileDialog dialog(owner, request.title, request.defaultName, request.filters);
  dialog.setAcceptMode(mode);
  // Any name: a typed name of a missing file gets our own message.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(request.defaultSuffix);
  // front() needs a non-empty list, so acceptance alone is not enough to go on.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

}  // namespace

FileChoosers FileChoosers::Dialogs() {
  return {[](QWidget* owner, const FileRequest& request) { return Ask(owner, request, QFileDialog::AcceptOpen); },
          [](QWidget* owner, const FileRequest& request) { return Ask(owner, request, QFileDialog::AcceptSave); }};
}

}  // namespace lanternix::ui
