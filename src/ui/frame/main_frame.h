// CMainFrame: the program's top-level window. It lays out the channel tree,
// the favorites tree and the search pane on the left, the item list and the
// browser pane on the right (nested CBiSplitterWnds), carries the main menu,
// the toolbars and the status bar, routes every command through its command
// table, restores and saves its placement, and runs the orderly shut-down.
//
// Created by the application object through CreateMainFrame, which owns it;
// the frame keeps references to the application's context and tray host,
// which outlive it. It owns the reading session (channel list, favorites,
// shown document) that its panes show. GUI thread only. Saving failures at
// shut-down are not reported, as the files' writers say.
#pragma once

#include <QPointer>
#include <QTimer>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/gui/main_window_host.h"
#include "app/local_search.h"
#include "app/session/reading_session.h"
#include "fetch/http_fetcher.h"
#include "model/rss_doc.h"
#include "ui/frame/frame_placement.h"
#include "ui/frame/main_frame_resources.h"
#include "ui/frame/session_signals.h"
#include "ui/infra/command_table.h"
#include "ui/infra/icon_menu_frame.h"
#include "ui/tools/prompts.h"

namespace lanternix::platform {
class Registry;
}
namespace lanternix::app {
struct AppContext;
}
namespace lanternix::fetch {
class UpdateEngine;
}

namespace lanternix::ui {

class CBiSplitterWnd;
class CChannelTree;
class CFrameUpdateSink;
class CFavTree;
class CHtmlFrame;
class CImageToolBar;
class CLanternixView;
class CMainStatusBar;
class CNewsPopup;
class CSearchView;
class CTabWnd;
class RecommendedMenus;

struct FrameOptions {
  // The settings store; the current user's when null.
  platform::Registry* registry = nullptr;
  // Host an embedded browser in the browser pane (tests mostly go without).
  bool withBrowser = true;
  // Every question, warning and notice of the window and its panes; message
  // boxes unless replaced. A replacement leaves no part of it empty.
  Prompts prompts = Prompts::MessageBoxes();
  // Time limits of the channel downloads.
  fetch::FetchLimits fetchLimits;
};

// The panes the delete command can act on, by where the focus is.
enum class FocusPane { None, ChannelTree, ItemList, FavoritesTree };

class CMainFrame : public CIconMenuFrame, public app::MainWindowInterface {
  Q_OBJECT

 public:
  static constexpr int kScheduleInterval = 900000;    // timer 1, update schedule
  static constexpr int kDailyCheckInterval = 600000;  // timer 2, daily check

  CMainFrame(app::AppContext& context, app::TrayHost& tray, FrameOptions options = {});
  ~CMainFrame() override;

  QMainWindow* window() override { return this; }
  void OpenAddChannelWizard(const std::string& address) override;
  void ShowWaitingAddresses(std::size_t count) override;
  bool AddChannelWizardOpen() override;
  void UpdateAllChannels() override;
  void ShowAbout() override;
  void RequestExit() override;

  CommandTable& commands() { return commands_; }
  const MainMenus& menus() const { return menus_; }
  app::ReadingSession& session() { return session_; }
  const FrameOptions& options() const { return options_; }
  fetch::UpdateEngine* updateEngine() const { return engine_.get(); }

  // Any part may put a text into pane 0 of the status bar.
  void SetStatusText(const QString& text);
  // The current update run's failures, together in the status bar.
  void ShowRunFailures();
  // The tray icon's unread total and its tooltip's channels.
  void ShowTrayCount();
  // F11: hides or shows the left column and the item list.
  void ToggleBrowserMaximised();
  void ToggleSearchPane();

  FocusPane FocusedPane() const;
  // The pane's delete action; the delete command is enabled only for a pane
  // with an action and a selection.
  void SetPaneDelete(FocusPane pane, std::function<void()> action);

  // The placement as it would be saved now.
  FramePlacement CurrentPlacement() const;
  // Saves everything, stops the timers and background work and hides the
  // window; runs once (the close, the end of the session, the end of the loop).
  void ShutDown();
  bool isShutDown() const { return shutDown_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CreateClientArea(const InitialGeometry& geometry);
  // The commands the panes carry out, mapped once they exist.
  void MapPaneCommands();
  // The one place that connects the panes to each other and to the update
  // engine's reports (main_frame_wiring.cpp).
  void WirePanes();
  void MapToolCommands();
  void ShowSearchResults(const std::vector<app::SearchHit>& hits, int total);
  void AddWebSearchChannel(const std::string& keyword);
  void OpenOptions();
  void CreateRecommendedMenus();
  void StartDailyCheck();
  void StopDailyCheck();
  // The settings the browser pane builds pages with.
  void ApplyPaperSettings();
  // The shown channel's newspaper page, or the selected item's own page.
  void BuildPaper(bool channelPage);
  // The shown channel's page written again where a tab shows it, at its scroll position.
  void RebuildPaper();
  void LoadData();
  bool CreateBars();
  void MapCommands();
  void MapEditCommand(int command, const char* method);
  void StartBackgroundWork();
  // The new-item popup, hidden, with what a click on a title does (main_frame_popup.cpp).
  void CreateNewsPopup();
  void MapUpdateCommands();
  void OnRunStateChanged(bool updating);
  void SaveShownDocument();
  // True when the list files were saved.
  bool SaveEverything();
  // The list files at exit: a failure is told, and the user tries again or
  // quits (false).
  bool SaveListsAtExit();
  void RememberNormalGeometry();
  bool CanDelete() const;
  void ShowMessage(const QString& title, const QString& text);
  QRect WorkArea() const;

  app::AppContext& context_;
  app::TrayHost& tray_;
  FrameOptions options_;
  platform::Registry& registry_;
  CommandTable commands_;
  MainMenus menus_;

  CBiSplitterWnd* outer_ = nullptr;
  CBiSplitterWnd* leftColumn_ = nullptr;
  CBiSplitterWnd* rightSide_ = nullptr;
  CTabWnd* tabs_ = nullptr;
  CChannelTree* channelTree_ = nullptr;
  CFavTree* favTree_ = nullptr;
  CSearchView* searchView_ = nullptr;
  CLanternixView* itemList_ = nullptr;
  CHtmlFrame* browser_ = nullptr;
  CImageToolBar* toolbar_ = nullptr;
  CImageToolBar* hiddenToolbar_ = nullptr;
  CMainStatusBar* status_ = nullptr;
  QPointer<CNewsPopup> newsPopup_;  // deleted at shut-down

  std::function<void()> paneDelete_[4];
  SessionSignals sessionSignals_;
  app::ReadingSession session_;
  QTimer scheduleTimer_;
  QTimer dailyCheckTimer_;
  QTimer trayCountTimer_;  // coalesces the tree's count changes for the tray
  RecommendedMenus* recommended_ = nullptr;
  std::future<void> dailyCheck_;
  std::atomic<std::int32_t> dailyCheckStop_{0};
  QRect normalGeometry_;
  // Declared in this order so that the engine goes before the sink it reports to.
  std::unique_ptr<CFrameUpdateSink> sink_;
  std::unique_ptr<fetch::UpdateEngine> engine_;
  // The command-state refreshes that WirePanes connects; cut at shut-down.
  std::vector<QMetaObject::Connection> refreshConnections_;
  bool aboutOpen_ = false;
  bool shutDown_ = false;
};

}  // namespace lanternix::ui
