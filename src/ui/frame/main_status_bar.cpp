/*
 * Builds a status bar whose layout holds three widgets: a stretching message label, a failures
 * button and a date label of fixed width. The progress bar stays outside that layout and floats
 * over the right end of the message label, so it is placed by hand whenever the label or the bar
 * changes geometry. A timer renews the date, and the failures button shows its tooltip on a click
 * as well as on hover.
 */
#include "ui/frame/main_status_bar.h"

#include <QEvent>
#include <QFontMetrics>
#include <QToolTip>
#include <algorithm>

namespace lanternix::ui {

QString FormatStatusDate(const QDate& date) {
  static const char* const kWeekdays[7] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
  // Qt numbers Monday 1 to Sunday 7, so the index is shifted: Monday gives (1 + 6) % 7 = 0, Sunday
  // (7 + 6) % 7 = 6.
  return QStringLiteral("   %1年%2月%3日 %4")
      .arg(date.year(), 4, 10, QChar('0'))
      .arg(date.month(), 2, 10, QChar('0'))
      .arg(date.day(), 2, 10, QChar('0'))
      .arg(QString::fromUtf8(kWeekdays[(date.dayOfWeek() + 6) % 7]));
}

CMainStatusBar::CMainStatusBar(QWidget* parent) : QStatusBar(parent) {
  setSizeGripEnabled(false);
  setStyleSheet(QStringLiteral("QStatusBar::item { border: none; }"));
  message_ = new QLabel(this);
  // An explicit minimum replaces the label's own size hint; otherwise a long message would keep
  // the window from becoming narrower than the text.
  message_->setMinimumWidth(1);
  date_ = new QLabel(this);
  date_->setFixedWidth(QFontMetrics(date_->font()).horizontalAdvance(QStringLiteral("   2000年00月00日 星期一   ")));
  failures_ = new QToolButton(this);
  failures_->setObjectName(QStringLiteral("RunFailures"));
  failures_->setAutoRaise(true);
  failures_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  failures_->hide();
  connect(failures_, &QToolButton::clicked, this,
          [this] { QToolTip::showText(failures_->mapToGlobal(QPoint(0, 0)), failures_->toolTip(), failures_); });
  addWidget(message_, 1);
  addPermanentWidget(failures_);
  addPermanentWidget(date_);
  progress_ = new QProgressBar(this);
  progress_->setRange(0, 100);
  progress_->setTextVisible(false);
  progress_->hide();
  message_->installEventFilter(this);
  RefreshDate();
  dateTimer_.setInterval(60000);
  connect(&dateTimer_, &QTimer::timeout, this, &CMainStatusBar::RefreshDate);
  dateTimer_.start();
}

void CMainStatusBar::SetMessage(const QString& text) {
  message_->setText(text);
  message_->repaint();
}

void CMainStatusBar::SetRunFailures(const QStringList& lines) {
  failures_->setVisible(!lines.isEmpty());
  failures_->setText(QStringLiteral("%1 个频道更新失败").arg(lines.size()));
  failures_->setToolTip(lines.join(QLatin1Char('\n')));
  failures_->setAccessibleName(failures_->text());
}

void CMainStatusBar::RefreshDate() {
  const QString text = FormatStatusDate(QDate::currentDate());
  if (date_->text() != text) date_->setText(text);
}

void CMainStatusBar::PlaceProgressBar() {
  const QRect pane = message_->geometry();
  const int width = std::min(300, pane.width());
  // QRect::right() is the last column inside the rectangle, hence the + 1. A pane at x 0 that is
  // 500 wide gives 499 + 1 - 300 = 200.
  progress_->setGeometry(pane.right() + 1 - width, pane.top(), width, pane.height());
  progress_->raise();
}

bool CMainStatusBar::eventFilter(QObject* watched, QEvent* event) {
  // The label can change without the bar being resized, for example when the failures button
  // appears beside it, so resizeEvent alone is not enough.
  if (watched == message_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
    PlaceProgressBar();
  }
  return QStatusBar::eventFilter(watched, event);
}

void CMainStatusBar::resizeEvent(QResizeEvent* event) {
  QStatusBar::resizeEvent(event);
  PlaceProgressBar();
}

}  // namespace lanternix::ui
