// The main window's notification-area icon with its menu 155 ("恢复窗口(&R)",
// "全部更新(&U)", "关于拓鲁羽帆宝阅读器(&A)...", "退出(&X)").
//
// A left click restores the window; the right button opens the menu. While the
// icon is added, the tray's availability is checked every few seconds (Qt tells
// nothing when the desktop's tray restarts); when the tray comes back the icon
// is shown again, so that it registers with the new tray. Lives on the GUI
// thread; owned by the application object. The icon carries the total unread
// count, and its tooltip names the channels with the most unread items.
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QPoint;
class QSystemTrayIcon;
class QTimer;

namespace lanternix::app {

struct TrayCommands {
  std::function<void()> restore;    // 32797
  std::function<void()> updateAll;  // 32776
  std::function<void()> about;      // 57664
  std::function<void()> exit;       // 57665
};

class TrayIcon : public QObject {
  Q_OBJECT

 public:
  TrayIcon(const QIcon& icon, const QString& tip, TrayCommands commands, QObject* parent = nullptr);
  ~TrayIcon() override;

  static constexpr std::chrono::milliseconds kDefaultWatchInterval{3000};

  void Add();
  void Remove();
  bool isAdded() const { return added_; }
  // True while the icon is shown in the tray (added and not hidden).
  bool isShown() const;
  // Adds the icon again with the same icon and tip (the tray was re-created).
  void AddAgain();
  void ShowMenu(const QPoint& at);
  QMenu* menu() const { return menu_.get(); }
  // Replaces the platform's answer to "is there a tray" and the time between
  // two checks (tests use a probe of their own and a short interval).
  void SetAvailabilityProbe(std::function<bool()> probe, std::chrono::milliseconds interval = kDefaultWatchInterval);
  // One check of the tray, as the timer does it: shows an added icon again when
  // the tray has become available since the last check.
  void CheckTray();
  // The unread total drawn on the icon (none while 0; "99+" past 99) and the
  // tooltip's lines after the program's name.
  void SetUnread(int total, const QStringList& most);
  int unread() const { return unread_; }
  QString toolTip() const;
  QIcon icon() const;

 signals:
  // The icon was shown again for a new tray.
  void shownAgain();

 private:
  TrayCommands commands_;
  std::unique_ptr<QMenu> menu_;
  QSystemTrayIcon* icon_;
  QTimer* trayWatch_;
  std::function<bool()> available_;
  bool added_ = false;
  bool wasAvailable_ = false;
  QIcon baseIcon_;
  QString baseTip_;
  int unread_ = 0;
};

}  // namespace lanternix::app
