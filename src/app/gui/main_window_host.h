// The meeting point of the application object and the main window, so that the
// application shell (app/gui) never includes the window classes of ui/ and the
// window never reaches for a global application object.
//
// The program's main() (in ui/) gives the application a factory that makes the
// main window; the window receives the context and the tray host.
#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

class QMainWindow;

namespace lanternix::app {

struct AppContext;

// Implemented by the application object: the notification-area icon.
class TrayHost {
 public:
  virtual ~TrayHost() = default;
  // Hides the window, removes it from the task bar and adds the tray icon.
  virtual void MinimizeToTray() = 0;
  // Shows the window maximised if hidden, removes the tray icon, raises it.
  virtual void RestoreFromTray() = 0;
  // The total unread count for the icon, and a line ("name(n)") for each of
  // the channels with the most unread items, for its tooltip.
  virtual void ShowUnread(int /*total*/, const QStringList& /*most*/) {}
};

// Implemented by the main window.
class MainWindowInterface {
 public:
  virtual ~MainWindowInterface() = default;
  virtual QMainWindow* window() = 0;
  // Opens the add-channel wizard (modal) with a normalised feed address.
  virtual void OpenAddChannelWizard(const std::string& address) = 0;
  // How many handed-over addresses wait behind the open (or next) wizard.
  virtual void ShowWaitingAddresses(std::size_t count) = 0;
  // True while an add-channel wizard is open, whoever opened it.
  virtual bool AddChannelWizardOpen() = 0;
  virtual void UpdateAllChannels() = 0;  // command 32776
  virtual void ShowAbout() = 0;          // command 57664
  virtual void RequestExit() = 0;        // command 57665: orderly shut-down
};

using MainWindowFactory = std::function<std::unique_ptr<MainWindowInterface>(AppContext& context, TrayHost& tray)>;

}  // namespace lanternix::app
