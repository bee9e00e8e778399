#include "app/gui/tray_icon.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

namespace lanternix::app {

namespace {

void AddCommand(QMenu& menu, const QString& text, int command, std::function<void()> run) {
  QAction* action = menu.addAction(text);
  action->setData(command);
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
  AddCommand(*menu_, QStringLiteral("恢复窗口(&R)"), 32797, commands_.restore);
  AddCommand(*menu_, QStringLiteral("全部更新(&U)"), 32776, commands_.updateAll);
  AddCommand(*menu_, QStringLiteral("关于拓鲁羽帆宝阅读器(&A)..."), 57664, commands_.about);
  AddCommand(*menu_, QStringLiteral("退出(&X)"), 57665, commands_.exit);
  icon_->setToolTip(tip);
  icon_->setContextMenu(menu_.get());
  connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
    if (why == QSystemTrayIcon::Trigger && commands_.restore) commands_.restore();
  });
  trayWatch_->setInterval(kDefaultWatchInterval);
  connect(trayWatch_, &QTimer::timeout, this, &TrayIcon::CheckTray);
}

TrayIcon::~TrayIcon() {
  Remove();
  icon_->setContextMenu(nullptr);
}

void TrayIcon::Add() {
  added_ = true;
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
  icon_->hide();
  icon_->show();
  emit shownAgain();
}

void TrayIcon::ShowMenu(const QPoint& at) {
  menu_->activateWindow();
  menu_->popup(at);
}

void TrayIcon::SetAvailabilityProbe(std::function<bool()> probe,
                                    std::chrono::milliseconds interval) {
  available_ = std::move(probe);
  trayWatch_->setInterval(interval);
}

void TrayIcon::CheckTray() {
  if (!added_) return;
  const bool available = available_();
  if (available && !wasAvailable_) AddAgain();
  wasAvailable_ = available;
}

}  // namespace lanternix::app
