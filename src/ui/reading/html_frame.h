// CHtmlFrame: the browser pane below the item list. For now it holds one
// embedded browser view (or, where the browser engine cannot run, a plain page
// widget) and the maximised flag that F11 flips; tabs, toolbars and navigation
// come with the browser frame's own work. GUI thread only.
#pragma once

#include <QWidget>

class QProgressBar;

namespace lanternix::ui {

class CHtmlFrame : public QWidget {
  Q_OBJECT

 public:
  // withBrowser: host a QWebEngineView; otherwise a blank page widget.
  CHtmlFrame(QWidget* parent, bool withBrowser);

  bool maximised() const { return maximised_; }
  void SetMaximised(bool on) { maximised_ = on; }
  QWidget* currentView() const { return view_; }
  // The status bar's progress bar, which the pane shows, sets and hides.
  void SetProgressBar(QProgressBar* bar) { progress_ = bar; }

 private:
  QWidget* view_ = nullptr;
  QProgressBar* progress_ = nullptr;
  bool maximised_ = false;
};

}  // namespace lanternix::ui
