// CLanternixApp: the reader's application object.
//
// It owns, for the whole run, the shared context (settings, data-file lock,
// update stop flag and event, server addresses), the updater library, the
// single-instance lock with its hand-over server, the main window made by the
// factory, the tray icon and the program's icons. Start runs the start-up in its
// order: a maintenance switch (register, unregister, getyfbconfig) or a second
// instance's hand-over ends it early, as does a failed step; Run adds the event
// loop, which lasts until the main window closes, and the exit in its order.
// Handed-over addresses open one add-channel wizard at a time: the hand-over
// is answered as soon as the address is queued (the second instance ends at
// once), and the addresses that arrive while a wizard is open wait in order,
// their number shown in the open wizard.
// The exit status is 0 in every case but a second instance whose hand-over
// failed or whose address could not be delivered, which tells its user and
// ends with 1.
//
// Main thread only. The steps up to the single-instance check need no Qt
// application: the one given by createGuiApplication is made when the GUI is
// first needed (the old-list import, or the steps from 5 on), so that a second
// instance hands over and register or unregister run without a display.
// Message boxes go to the MessageBoxes given in the options (tests record
// them), or real dialogs.
#pragma once

#include <QIcon>
#include <QObject>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/gui/main_window_host.h"
#include "app/handover_protocol.h"
#include "app/instance_lock.h"
#include "app/message_boxes.h"
#include "app/shared_library.h"
#include "app/shell_registration.h"
#include "platform/folder_lock.h"

namespace lanternix::app {

class HandOverServer;
class TerminationSignals;
class TrayIcon;
struct HandOverMessage;
enum class HandOverReply : std::uint32_t;

// The steps of the start-up, in their order.
enum class StartStep {
  ComponentRuntime = 1,
  CommandLine,
  MaintenanceSwitch,
  SingleInstance,
  WindowClass,
  Updater,
  ControlHosting,
  SettingsRoot,
  Icons,
  ShellRegistration,
  PageScripting,
  StopEvent,
  MainWindow,
  Caption,
  ShowState,
  NewChannel,
  MessageLoop,
};

struct AppOptions {
  std::vector<std::string> arguments;  // the command line without the program name
  MainWindowFactory createMainWindow;
  MessageBoxes* messageBoxes = nullptr;  // null: real message boxes
  // Let xdg-mime make our desktop entry the default rssfeed handler (by the
  // rules of DefaultHandlerRule); tests turn it off.
  bool makeDefaultSchemeHandler = true;
  std::optional<bool> trayAvailable;  // null: ask the platform
  // Makes the QApplication when the start first needs the GUI; called at most
  // once. Null: one exists already.
  std::function<void()> createGuiApplication;
  HandOverLimits handOverLimits;  // of the first instance's hand-over server
  // How long the start waits for a command-line update that holds the data
  // folder before it asks the user.
  std::chrono::milliseconds dataFolderWait{15000};
};

class CLanternixApp : public QObject, public TrayHost {
  Q_OBJECT

 public:
  explicit CLanternixApp(AppOptions options);
  ~CLanternixApp() override;

  // The start-up; true when the event loop should run.
  bool Start();
  // Start, the event loop until the main window closes, and the exit. Always 0.
  int Run();
  // The exit: main window, tray icon, updater library, single-instance lock.
  void Exit();

  void MinimizeToTray() override;
  void RestoreFromTray() override;
  void ShowUnread(int total, const QStringList& most) override;
  // The tray icon's callback message (and a second instance's): 0x202
  // restores, 0x204 opens the tray menu at the cursor.
  void OnTrayMessage(std::uint32_t lParam);
  // The desktop's tray was re-created: the icon comes back.
  void OnTaskbarCreated();

  AppContext& context() { return context_; }
  MainWindowInterface* mainWindow() const { return mainWindow_.get(); }
  const std::vector<StartStep>& stepsTaken() const { return steps_; }
  int exitStatus() const { return exitStatus_; }
  bool trayIconAdded() const;
  TrayIcon* trayIcon() const { return tray_.get(); }
  const std::map<std::string, std::string>& switches() const { return switches_; }
  // Addresses handed over and not yet shown in a wizard.
  std::size_t waitingAddresses() const { return waitingAddresses_.size(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Step(StartStep step) { steps_.push_back(step); }
  bool RunMaintenanceSwitch();
  bool BecomeFirstInstance();
  void TellHandOverFailed();
  void EnsureGuiApplication();
  void StartHandOverServer();
  bool LaunchUpdater();
  void LoadIcons();
  void RegisterShellAgain();
  DefaultHandlerRule DefaultHandler(DefaultHandlerRule rule) const;
  bool LockDataFolder();
  bool CreateMainWindow();
  void ShowMainWindow();
  HandOverReply OnHandOver(const HandOverMessage& message);
  void OpenAddChannelWizard(const std::string& address);
  void QueueAddChannel(const std::string& address);
  void ShowWaitingWizards();
  bool TrayAvailable() const;
  void RequestExit();
  std::optional<std::string> NewChannelAddress() const;
  const std::string* Switch(const char* name) const;

  AppOptions options_;
  std::unique_ptr<MessageBoxes> ownMessageBoxes_;
  MessageBoxes* messages_;
  AppContext context_;
  std::map<std::string, std::string> switches_;
  std::vector<StartStep> steps_;
  InstanceLock instanceLock_;
  platform::FolderLock dataFolderLock_;  // held for the whole run
  int listeningFd_ = -1;                 // until the hand-over server takes it
  std::unique_ptr<HandOverServer> handOverServer_;
  SharedLibrary updaterLibrary_;
  QIcon mainIcon_;
  QIcon trayIconImage_;
  std::unique_ptr<TrayIcon> tray_;
  std::unique_ptr<TerminationSignals> termination_;
  std::unique_ptr<MainWindowInterface> mainWindow_;
  std::deque<std::string> waitingAddresses_;
  bool showingWizards_ = false;
  bool exited_ = false;
  int exitStatus_ = 0;
};

}  // namespace lanternix::app
