/*
 * Keeps a tray icon, its menu and a watch timer in step through added_, which records whether the
 * icon is wanted, not whether a tray exists. Add shows the icon and starts the timer; each tick
 * runs CheckTray, which calls AddAgain when a tray has appeared; Remove stops both. Menu entries
 * and a left click run the callbacks in TrayCommands. SetUnread redraws from the untouched base
 * icon and tip, so badges and tooltip lines do not pile up.
 */
#include "app/gui/tray_icon.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QTimer>
#include <algorithm>

namespace lanternix::app {

namespace {

// The icon with the count in a red badge at its lower right.
QIcon CountedIcon(const QIcon& base, int count) {
  if (count <= 0) return base;
  const QString text = count > 99 ? QStringLiteral("99+") : QString::number(count);
  QPixmap pixmap = base.pixmap(QSize(32, 32));
  // An icon without an image gets a transparent canvas, so the count can still be painted.
  if (pixmap.isNull()) {
    pixmap = QPixmap(32, 32);
    pixmap.fill(Qt::transparent);
  }
  pixmap = pixmap.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QFont font = painter.font();
  font.setPixelSize(text.size() > 2 ? 11 : 14);
  font.setBold(true);
  painter.setFont(font);
  // The badge grows leftwards from the right edge: a text 20 pixels wide gives width 26 and left
  // edge 6, while a narrow digit keeps the minimum of 18.
  const int width = std::max(18, QFontMetrics(font).horizontalAdvance(text) + 6);
  const QRect badge(32 - width, 14, width, 18);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(210, 30, 30));
  painter.drawRoundedRect(badge, 9, 9);
  painter.setPen(Qt::white);
  painter.drawText(badge, Qt::AlignCenter, text);
  return QIcon(pixmap);
}

void AddCommand(QMenu& menu, const QString& text, int command, std::function<void()> run) {
  QAction* action = menu.addAction(text);
  action->setData(command);
  // The menu is the connection's context, so the callback goes away with it. An empty callback
  // leaves the entry visible but without effect.
  QObject::connect(action, &QAction::triggered, &menu, [run = std::move(run)] {
    if (run) run();
  });
}

}  // namespace

TrayIcon::TrayIcon(const QIcon& icon, const QString& tip, TrayCommands commands, QObject* parent)
    : QObject(parent),
      commands_(std::move(commands)),
      menu_(std::make_unique<QMenu>()),
      icon_(new QSystemTrayIcon(icon, this)),
      trayWatch_(new QTimer(this)),
      available_([] { return QSystemTrayIcon::isSystemTrayAvailable(); }) {
  // The callbacks are copied from the member, since the constructor's parameter has already been
  // moved from.
  AddCommand(*menu_, QStringLiteral("恢复窗口(&R)"), 32797, commands_.restore);
  AddCommand(*menu_, QStringLiteral("全部更新(&U)"), 32776, commands_.updateAll);
  AddCommand(*menu_, QStringLiteral("关于拓鲁羽帆宝阅读器(&A)..."), 57664, commands_.about);
  AddCommand(*menu_, QStringLiteral("退出(&X)"), 57665, commands_.exit);
  baseIcon_ = icon;
  baseTip_ = tip;
  icon_->setToolTip(tip);
  // The tray icon does not take ownership of the menu; menu_ keeps it.
  icon_->setContextMenu(menu_.get());
  connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
    if (why == QSystemTrayIcon::Trigger && commands_.restore) commands_.restore();
  });
  trayWatch_->setInterval(kDefaultWatchInterval);
  connect(trayWatch_, &QTimer::timeout, this, &TrayIcon::CheckTray);
}

TrayIcon::~TrayIcon() {
  Remove();
  // menu_ is destroyed before icon_, which as a child object lives until the QObject destructor,
  // so the icon lets go of the menu first.
  icon_->setContextMenu(nullptr);
}

void TrayIcon::Add() {
  added_ = true;
  // Starting from the present state means that an icon added while there is no tray is shown again
  // at the first check that finds one.
  wasAvailable_ = available_();
  icon_->show();
  trayWatch_->start();
}

void TrayIcon::Remove() {
  if (!added_) return;
  added_ = false;
  trayWatch_->stop();
  icon_->hide();
}

bool TrayIcon::isShown() const { return added_ && icon_->isVisible(); }

void TrayIcon::AddAgain() {
  if (!added_) return;
  // Showing an icon that already counts as visible would do nothing, hence the hide first. added_
  // and the timer stay as they are.
  icon_->hide();
  icon_->show();
  emit shownAgain();
}

void TrayIcon::ShowMenu(const QPoint& at) {
  menu_->activateWindow();
  menu_->popup(at);
}

void TrayIcon::SetAvailabilityProbe(std::function<bool()> probe, std::chrono::milliseconds interval) {
  available_ = std::move(probe);
  trayWatch_->setInterval(interval);
}

// Works whether or not the icon is added. A total of 120 with the lines "A(70)" and "B(50)" draws
// "99+", but the tooltip gives 120 and then both lines; a negative total counts as 0.
void TrayIcon::SetUnread(int total, const QStringList& most) {
  unread_ = std::max(0, total);
  icon_->setIcon(CountedIcon(baseIcon_, unread_));
  QString tip = baseTip_;
  if (unread_ > 0) tip += QStringLiteral(" - %1 条未读").arg(unread_);
  for (const QString& line : most) tip += QLatin1Char('\n') + line;
  icon_->setToolTip(tip);
}

QString TrayIcon::toolTip() const { return icon_->toolTip(); }

QIcon TrayIcon::icon() const { return icon_->icon(); }

void TrayIcon::CheckTray() {
  if (!added_) return;
  const bool available = available_();
  // Only the change from absent to present acts: the answers true, false, true, true show the icon
  // again once, at the third check.
  if (available && !wasAvailable_) AddAgain();
  wasAvailable_ = available;
}

}  // namespace lanternix::app
