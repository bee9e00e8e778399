// The main window's notification-area icon with its menu 155 ("恢复窗口(&R)",
// "全部更新(&U)", "关于拓鲁羽帆宝阅读器(&A)...", "退出(&X)").
//
// A left click restores the window; the right button opens the menu. When the
// notification area comes back (the desktop's tray was restarted) an added icon
// is shown again. Lives on the GUI thread; owned by the application object.
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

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
  TrayIcon(const QIcon& icon, const QString& tip, TrayCommands commands,
           QObject* parent = nullptr);
  ~TrayIcon() override;

  void Add();
  void Remove();
  bool isAdded() const { return added_; }
  // Adds the icon again with the same icon and tip (the tray was re-created).
  void AddAgain();
  void ShowMenu(const QPoint& at);
  QMenu* menu() const { return menu_.get(); }
  // Test hook for the tray's availability; the platform's answer by default.
  void SetAvailabilityProbe(std::function<bool()> probe);

 private:
  void WatchTray();

  TrayCommands commands_;
  std::unique_ptr<QMenu> menu_;
  QSystemTrayIcon* icon_;
  QTimer* trayWatch_;
  std::function<bool()> available_;
  bool added_ = false;
  bool wasAvailable_ = false;
};

}  // namespace lanternix::app
