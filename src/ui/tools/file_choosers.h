// How the management dialogs ask for a file to open or save: the platform's
// file dialogs by default; tests give the answer in their place. An empty
// result means cancelled. GUI thread only.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace lanternix::ui {

struct FileRequest {
  QString title;
  QString defaultName;  // save dialogs: the proposed file name
  QString filters;      // "name (patterns);;name (patterns)"
  QString defaultSuffix;
};

struct FileChoosers {
  std::function<QString(QWidget* owner, const FileRequest& request)> open;
  // Asks before overwriting an existing file.
  std::function<QString(QWidget* owner, const FileRequest& request)> save;

  static FileChoosers Dialogs();
};

}  // namespace lanternix::ui
