// How the panes ask and warn: a Yes/No question (No is the default) and a
// warning, both with a warning icon. Defaults to message boxes; tests and the
// frame may answer in their place. GUI thread only.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace lanternix::ui {

struct Prompts {
  std::function<bool(QWidget* owner, const QString& title, const QString& text)> ask;
  std::function<void(QWidget* owner, const QString& title, const QString& text)> warn;

  static Prompts MessageBoxes();
};

}  // namespace lanternix::ui
