// The main window's status bar: pane 0 for messages (stretching) with the
// progress bar at its right end, and pane 1 with the date, drawn without
// borders. GUI thread only.
#pragma once

#include <QDate>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

namespace lanternix::ui {

// "   %Y年%m月%d日 %A" with the simplified-Chinese weekday, whatever the locale.
QString FormatStatusDate(const QDate& date);

class CMainStatusBar : public QStatusBar {
  Q_OBJECT

 public:
  explicit CMainStatusBar(QWidget* parent);

  // Puts the text into pane 0 and repaints it at once.
  void SetMessage(const QString& text);
  QString message() const { return message_->text(); }
  // Sets pane 1 to the current local date (called when the window is idle).
  void RefreshDate();
  QString dateText() const { return date_->text(); }
  // Range 0 to 100, smooth, hidden until the browser pane shows it.
  QProgressBar* progressBar() const { return progress_; }
  // Moves the progress bar back to the right end of pane 0.
  void PlaceProgressBar();
  // The failures of the last update run: "N 个频道更新失败", with one line per
  // channel (name and cause) on hover or click. An empty list hides it.
  void SetRunFailures(const QStringList& lines);
  QToolButton* failuresButton() const { return failures_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QLabel* message_;
  QLabel* date_;
  QTimer dateTimer_;  // the date changes at midnight: checked each minute
  QProgressBar* progress_;
  QToolButton* failures_;
};

}  // namespace lanternix::ui
