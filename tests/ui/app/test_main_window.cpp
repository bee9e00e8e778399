/*
 * Gives the recording main window its behaviour: a close that can be refused once, a wizard call
 * that tracks how deeply it nests, and a factory that remembers the newest window.
 */
#include "test_main_window.h"

#include <QCloseEvent>
#include <algorithm>

namespace lanternix::app::testing {

void RefusableWindow::closeEvent(QCloseEvent* event) {
  if (refuseNextClose) {
    refuseNextClose = false;
    event->ignore();
    return;
  }
  event->accept();
}

TestMainWindow::TestMainWindow() {
  window_.setWindowTitle(QStringLiteral("拓鲁羽帆宝阅读器"));
  window_.resize(640, 480);
}

void TestMainWindow::OpenAddChannelWizard(const std::string& address) {
  wizardAddresses.push_back(address);
  // Counted before whileWizardOpen runs, so a second call made from inside it raises
  // mostWizardsOpen to 2.
  mostWizardsOpen = std::max(mostWizardsOpen, ++wizardsOpen);
  if (whileWizardOpen) whileWizardOpen(address);
  --wizardsOpen;
}

void TestMainWindow::RequestExit() {
  ++exitRequests;
  window_.close();
}

MainWindowFactory TestWindowFactory::Factory() {
  return [this](AppContext&, TrayHost&) {
    auto window = std::make_unique<TestMainWindow>();
    // The caller owns the window, so this pointer is valid only as long as the caller keeps it.
    last = window.get();
    ++made;
    return window;
  };
}

}  // namespace lanternix::app::testing
