// A small main window for the application object's tests: a real QMainWindow
// that records what the application asks of it.
#pragma once

#include <QMainWindow>
#include <functional>
#include <string>
#include <vector>

#include "app/gui/main_window_host.h"

namespace lanternix::app::testing {

// A main window that can refuse one close, as a busy window does.
class RefusableWindow : public QMainWindow {
 public:
  bool refuseNextClose = false;

 protected:
  void closeEvent(QCloseEvent* event) override;
};

class TestMainWindow : public MainWindowInterface {
 public:
  TestMainWindow();

  QMainWindow* window() override { return &window_; }
  // Stands for the modal wizard: whileWizardOpen runs inside it.
  void OpenAddChannelWizard(const std::string& address) override;
  void ShowWaitingAddresses(std::size_t count) override { waitingShown.push_back(count); }
  bool AddChannelWizardOpen() override { return wizardsOpen > 0; }
  void UpdateAllChannels() override { ++updateAllCalls; }
  void ShowAbout() override { ++aboutCalls; }
  void RequestExit() override;

  std::vector<std::string> wizardAddresses;
  std::function<void(const std::string&)> whileWizardOpen;
  std::vector<std::size_t> waitingShown;  // every count the wizard was told
  int wizardsOpen = 0;
  int mostWizardsOpen = 0;
  int updateAllCalls = 0;
  int aboutCalls = 0;
  int exitRequests = 0;
  void RefuseNextClose() { window_.refuseNextClose = true; }

 private:
  RefusableWindow window_;
};

// A factory that makes TestMainWindows and remembers the last one.
struct TestWindowFactory {
  TestMainWindow* last = nullptr;
  int made = 0;
  MainWindowFactory Factory();
};

}  // namespace lanternix::app::testing
