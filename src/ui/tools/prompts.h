// The one way the window and its panes ask and tell the user: a Yes/No
// question (No is the default) and a warning, both with a warning icon, and a
// notice with an information icon. Defaults to message boxes; tests answer in
// their place. GUI thread only.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace lanternix::ui {

struct Prompts {
  std::function<bool(QWidget* owner, const QString& title, const QString& text)> ask;
  std::function<void(QWidget* owner, const QString& title, const QString& text)> warn;
  std::function<void(QWidget* owner, const QString& title, const QString& text)> tell;

  static Prompts MessageBoxes();
};

}  // namespace lanternix::ui
