/*
 * Fills the three prompts with modal message boxes, so a call blocks until the user has answered.
 * The question yields true only for Yes; closing the box another way counts as no.
 */
#include "ui/tools/prompts.h"

#include <QMessageBox>

namespace lanternix::ui {

Prompts Prompts::MessageBoxes() {
  Prompts prompts;
  prompts.ask = [](QWidget* owner, const QString& title, const QString& text) {
    return QMessageBox::warning(owner, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
  };
  prompts.warn = [](QWidget* owner, const QString& title, const QString& text) {
    QMessageBox::warning(owner, title, text);
  };
  prompts.tell = [](QWidget* owner, const QString& title, const QString& text) {
    QMessageBox::information(owner, title, text);
  };
  return prompts;
}

}  // namespace lanternix::ui
