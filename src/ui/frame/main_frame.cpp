/*
 * Builds the main window, loads its data, runs the update engine behind it and takes everything
 * down in order. The constructor goes from the saved placement through panes, data and bars to the
 * background work, since each stage uses objects made by the one before. Settings, lists and the
 * shown document live in the context and the session, which panes, commands and engine share.
 * Every way out ends in ShutDown, which saves while the widgets still hold their state and only
 * then stops the engine.
 */
#include "ui/frame/main_frame.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>

#include "app/app_context.h"
#include "app/app_settings.h"
#include "app/proxy_choice.h"
#include "fetch/proxy_settings.h"
#include "fetch/update_engine.h"
#include "model/channel_list_file.h"
#include "model/data_file.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "ui/frame/damaged_lists_notice.h"
#include "ui/frame/frame_update_sink.h"
#include "ui/frame/main_frame_dialogs.h"
#include "ui/frame/main_status_bar.h"
#include "ui/infra/bi_splitter_wnd.h"
#include "ui/infra/code_page_text.h"
#include "ui/infra/image_tool_bar.h"
#include "ui/reading/about_dialog.h"
#include "ui/reading/command_ids.h"
#include "ui/reading/html_frame.h"
#include "ui/reading/item_list_pane.h"
#include "ui/reading/lanternix_view.h"
#include "ui/reading/news_popup.h"
#include "ui/reading/page_bridge.h"
#include "ui/reading/tab_wnd.h"
#include "ui/tools/add_channel_wizard.h"
#include "ui/tools/channel_tree.h"
#include "ui/tools/fav_tree.h"
#include "ui/tools/search_view.h"

// The icons live in a static library, whose resources must be registered by name.
static void InitResources() { Q_INIT_RESOURCE(lanternix); }

namespace lanternix::ui {
namespace {

constexpr QSize kIconSize(32, 32);
constexpr int kSearchPaneHeight = 328;

}  // namespace

// Members initialise in the order the class declares them: options_ must come before registry_,
// which reads it, and sessionSignals_ before session_, which takes it. Keep that order when adding
// members.
CMainFrame::CMainFrame(app::AppContext& context, app::TrayHost& tray, FrameOptions options)
    : context_(context),
      tray_(tray),
      options_(std::move(options)),
      registry_(options_.registry ? *options_.registry : platform::Registry::User()),
      session_(context, sessionSignals_) {
  // Must precede the icon below, which is looked up in these resources.
  InitResources();
  setObjectName(QStringLiteral("YFBLanternixMainWndClsName"));
  setWindowTitle(QString::fromUtf8(kProgramTitle));
  setWindowIcon(QIcon(QStringLiteral(":/icons/lanternix.svg")));

  // 1. The saved placement decides the first geometry.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const InitialGeometry geometry = ChooseInitialGeometry(
      ReadFramePlacement(registry_), WorkArea(), screen ? screen->geometry().size() : QSize(1024, 768), kIconSize);
  setGeometry(geometry.normal);
  // Set by hand because RememberNormalGeometry ignores a window that is not visible yet; a window
  // that opens maximised would otherwise have no normal rectangle to save.
  normalGeometry_ = geometry.normal;

  // 2. Client area, data; 3. bars, background work.
  MapCommands();
  CreateClientArea(geometry);
  CreateBars();
  // After the browser view exists: its page makes Qt create the native window
  // anew, which would drop a state set earlier before a window manager saw it.
  if (geometry.maximised) {
    setWindowState(Qt::WindowMaximized);
  } else if (geometry.minimised) {
    setWindowState(Qt::WindowMinimized);
  }
  StartBackgroundWork();
  commands_.RefreshStates();
  // Covers an event loop that ends without the window being closed; after a close the second call
  // returns at once.
  connect(qApp, &QCoreApplication::aboutToQuit, this, &CMainFrame::ShutDown);
}

// Runs in the destructor's body, while the session, engine and panes that it saves and stops still
// exist.
CMainFrame::~CMainFrame() { ShutDown(); }

QRect CMainFrame::WorkArea() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Creates all panes first, then loads the data, then applies what depends on both. LoadData uses
// the item list, and the paper settings are applied only after the stored settings have been read.
void CMainFrame::CreateClientArea(const InitialGeometry& geometry) {
  outer_ = new CBiSplitterWnd(this, kSplitSideBySide);
  setCentralWidget(outer_);
  leftColumn_ = outer_->CreateSplitter(0, 0, {}, kSplitStacked);
  rightSide_ = outer_->CreateSplitter(1, 0, {}, kSplitStacked);
  outer_->setObjectName(QStringLiteral("MainSplitter"));
  leftColumn_->setObjectName(QStringLiteral("LeftColumn"));
  rightSide_->setObjectName(QStringLiteral("RightSide"));

  tabs_ = new CTabWnd(leftColumn_);
  leftColumn_->SetPane(0, 0, {}, tabs_);
  channelTree_ = new CChannelTree(tabs_, session_, options_.prompts);
  // The callbacks look up the selected node and the shown document when they are called, so the
  // search works on the state of that moment.
  searchView_ = new CSearchView(leftColumn_, SearchPaneContext{session_.channels(), context_.dataFileLock,
                                                               [this] { return channelTree_->SelectedNode(); },
                                                               [this] { SaveShownDocument(); }, options_.prompts});
  leftColumn_->SetPane(1, kPaneSmallCaption | kPaneCloseButton, QStringLiteral("搜索"), searchView_);
  auto* itemPane = new CItemListPane(rightSide_, session_);
  itemList_ = itemPane->list();
  itemList_->mail().prompts = options_.prompts;
  rightSide_->SetPane(0, 0, {}, itemPane);
  browser_ = new CHtmlFrame(rightSide_, options_.withBrowser);
  rightSide_->SetPane(1, 0, {}, browser_);

  favTree_ = new CFavTree(tabs_, session_.favorites(), options_.prompts);
  tabs_->AddView(channelTree_, QStringLiteral("频道列表"));
  tabs_->AddView(favTree_, QStringLiteral("收藏夹"));
  // The search pane starts closed; ToggleSearchPane opens it.
  leftColumn_->ClosePane(1);

  LoadData();
  MapPaneCommands();
  ApplyPaperSettings();
  // Passes on the host name alone, without scheme, port or path.
  browser_->SetWebSiteHost(QUrl(QString::fromStdString(context_.servers.webSite)).host());
  WireManagementTools(*this);
  itemList_->SetColumnWidths(geometry.columns);
  outer_->SetPosition(geometry.leftWidth);
  rightSide_->SetPosition(geometry.listHeight);
  leftColumn_->SetPositionFromEnd(kSearchPaneHeight);
}

// Prepares the data directory before anything is read, and reads the settings before the lists
// because the item list's sort column and direction come from them.
void CMainFrame::LoadData() {
  model::EnsureDataDirectory();
  model::RemoveStaleTemporaryFiles();
  app::LoadSettings(context_.settings, registry_);
  itemList_->ApplySortSettings(context_.settings.ListColumn, context_.settings.ListAsc);
  const model::ListFileState channels = session_.LoadChannels();
  const model::ListFileState favorites = session_.LoadFavorites();
  // Called after both loads, so that damage to either list or to both is told in one message.
  HandleDamagedLists(
      session_.channels(), channels, session_.favorites(), favorites,
      {[this](const QString& title, const QString& text) { ShowMessage(title, text); },
       [this](const QString& title, const QString& text) { return options_.prompts.ask(this, title, text); }});
  // Uses the states found by the loads, not the answer to the prompt: a damaged list counts as
  // replaced whether a backup was restored or the list starts empty.
  session_.ListsReplaced(channels == model::ListFileState::kDamaged, favorites == model::ListFileState::kDamaged);
}

// Gives up at the first toolbar that fails to load. The status bar is then not created, a case
// that SetStatusText allows for.
bool CMainFrame::CreateBars() {
  toolbar_ = new CImageToolBar(QStringLiteral("工具栏"), this);
  toolbar_->setObjectName(QStringLiteral("MainToolBar"));
  toolbar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  if (!toolbar_->LoadToolBar(MainToolBarResource(), commands_, true)) return false;
  // The cast gives null when the action has no tool button, and the drop-down arrow is then left
  // out.
  if (auto* button =
          qobject_cast<QToolButton*>(toolbar_->widgetForAction(toolbar_->ActionOf(cmd::kChannelDirectory)))) {
    button->setPopupMode(QToolButton::MenuButtonPopup);
  }
  addToolBar(Qt::TopToolBarArea, toolbar_);

  hiddenToolbar_ = new CImageToolBar(QStringLiteral("工具栏"), this);
  hiddenToolbar_->setObjectName(QStringLiteral("HiddenToolBar"));
  if (!hiddenToolbar_->LoadToolBar(HiddenToolBarResource(), commands_, true)) return false;
  addToolBar(Qt::TopToolBarArea, hiddenToolbar_);
  hiddenToolbar_->hide();

  AddMenuToolBar(toolbar_);
  AddMenuToolBar(hiddenToolbar_);
  for (QMenu* menu : {menus_.file, menus_.view, menus_.recommended, menus_.help}) {
    InstallMenuImages(menu);
    // Command states are brought up to date each time one of these menus is about to open.
    connect(menu, &QMenu::aboutToShow, &commands_, &CommandTable::RefreshStates);
  }

  status_ = new CMainStatusBar(this);
  setStatusBar(status_);
  browser_->SetProgressBar(status_->progressBar());
  return true;
}

// The order matters: the proxy is applied before the engine can download, the sink exists before
// the engine that takes a reference to it, and WirePanes connects the signals before Start, so
// that no report from a worker is emitted without a receiver.
void CMainFrame::StartBackgroundWork() {
  fetch::ApplyProxy(app::ProxyChoiceOf(context_.settings));
  // Timer 2 (the daily check) belongs to the recommended channels and waits for them.
  dailyCheckTimer_.setInterval(kDailyCheckInterval);
  CreateRecommendedMenus();

  CreateNewsPopup();
  sink_ = std::make_unique<CFrameUpdateSink>();
  engine_ =
      std::make_unique<fetch::UpdateEngine>(fetch::UpdateContext{session_.channels(), context_.dataFileLock,
                                                                 context_.updateStopFlag, context_.updateStopEvent},
                                            *sink_, options_.fetchLimits);
  engine_->SetSaveShownDocument([this] { SaveShownDocument(); });
  WirePanes();
  engine_->Start(fetch::UpdateEngine::kPoolThreads);
  if (context_.settings.UpdateAll) engine_->UpdateAll();

  // 900000 ms, so the schedule is looked at every 15 minutes. The handler uses engine_ unchecked;
  // ShutDown stops this timer before it stops the engine.
  scheduleTimer_.setInterval(kScheduleInterval);
  connect(&scheduleTimer_, &QTimer::timeout, this, [this] { engine_->OnScheduleTick(); });
  scheduleTimer_.start();
}

// Start and stop share one toolbar place: each change looks for the button of the opposite state
// and puts the other command there.
void CMainFrame::OnRunStateChanged(bool updating) {
  commands_.RefreshStates();
  if (updating) {
    toolbar_->ReplaceButton(cmd::kUpdateAll, cmd::kStopUpdating, kStopUpdatingImage, QStringLiteral("停止更新"),
                            commands_);
  } else {
    toolbar_->ReplaceButton(cmd::kStopUpdating, cmd::kUpdateAll, kUpdateAllImage, QStringLiteral("全部更新"),
                            commands_);
  }
}

// An empty address means that no channel's document is shown, and there is nothing to save.
void CMainFrame::SaveShownDocument() {
  model::RssDoc& shown = session_.shownDoc();
  if (!shown.address.empty()) session_.state().SaveShownDocument();
}

void CMainFrame::SetStatusText(const QString& text) {
  if (status_) status_->SetMessage(text);
}

void CMainFrame::ShowMessage(const QString& title, const QString& text) { options_.prompts.tell(this, title, text); }

void CMainFrame::OpenAddChannelWizard(const std::string& address) { OpenAddChannel(*this, address); }
void CMainFrame::ShowWaitingAddresses(std::size_t count) { ui::ShowWaitingAddresses(this, count); }
bool CMainFrame::AddChannelWizardOpen() { return ui::AddChannelWizardOpen(this); }

// Goes through the command table, so a request from outside the window takes the same path as the
// menu and toolbar command.
void CMainFrame::UpdateAllChannels() { commands_.Execute(cmd::kUpdateAll); }

// exec() runs its own event loop, during which a second request can arrive; the flag makes that
// one return instead of stacking another dialog.
void CMainFrame::ShowAbout() {
  if (aboutOpen_) return;
  aboutOpen_ = true;
  CAboutDialog dialog(this);
  dialog.exec();
  aboutOpen_ = false;
}

void CMainFrame::RequestExit() { close(); }

// Pane 0 is the left column in the outer splitter and the item list in the right one. The
// visibility tests leave a pane alone when it is already in the wanted state.
void CMainFrame::ToggleBrowserMaximised() {
  const bool maximise = !browser_->maximised();
  browser_->SetMaximised(maximise);
  for (CBiSplitterWnd* splitter : {outer_, rightSide_}) {
    if (maximise && splitter->IsPaneVisible(0)) splitter->ClosePane(0);
    if (!maximise && !splitter->IsPaneVisible(0)) splitter->ShowPane(0);
  }
}

void CMainFrame::ToggleSearchPane() {
  // A pane inside a hidden column does not count as shown, so the command then takes the opening
  // branch.
  if (leftColumn_->IsPaneVisible(1) && !leftColumn_->isHidden()) {
    leftColumn_->ClosePane(1);
  } else {
    // A column narrower than the pane is widened so its fields can be read.
    if (outer_->GetPosition() < searchView_->minimumWidth()) outer_->SetPosition(searchView_->minimumWidth());
    leftColumn_->ShowPane(1);
    searchView_->searchText()->setFocus(Qt::OtherFocusReason);
  }
}

// Takes the geometry only from a visible window in its plain state, so that a maximised or
// minimised size never replaces the rectangle to restore to.
void CMainFrame::RememberNormalGeometry() {
  if (isVisible() && windowState() == Qt::WindowNoState) normalGeometry_ = geometry();
}

void CMainFrame::moveEvent(QMoveEvent* event) {
  CIconMenuFrame::moveEvent(event);
  RememberNormalGeometry();
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
  CIconMenuFrame::resizeEvent(event);
  RememberNormalGeometry();
}

void CMainFrame::changeEvent(QEvent* event) {
  CIconMenuFrame::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && isMinimized() && !shutDown_) {
    // Waits for the event loop to finish the state change, then tests again, because the window
    // may have been restored or shut down in between. With this as context, the call is dropped if
    // the frame is destroyed first.
    QTimer::singleShot(0, this, [this] {
      if (isMinimized() && !shutDown_) tray_.MinimizeToTray();
    });
  }
}

// Reads live widgets, so it must be called while the panes exist, and before ShutDown hides the
// window: a hidden window is saved as maximised.
FramePlacement CMainFrame::CurrentPlacement() const {
  FramePlacement placement;
  // A window in the tray comes back maximised, so that is what it reopens as.
  if (isMaximized() || isMinimized() || isHidden()) {
    placement.status = kShowMaximized;
  } else {
    placement.status = kShowNormal;
  }
  // The reverse of the shift in ChooseInitialGeometry: with a work area starting at y 40, a window
  // at y 140 is stored as 100 and comes back at 140.
  placement.normal = normalGeometry_.translated(-WorkArea().topLeft());
  placement.leftWidth = outer_->GetPosition();
  placement.listHeight = rightSide_->GetPosition();
  placement.columns = itemList_->ColumnWidths();
  return placement;
}

// The sort state lives in the item list and is copied into the settings just before they are
// written. The result speaks for the list files alone, not for the document, settings or
// placement.
bool CMainFrame::SaveEverything() {
  SaveShownDocument();
  context_.settings.ListColumn = itemList_->sortColumn();
  context_.settings.ListAsc = itemList_->ascending();
  app::SaveSettings(context_.settings, registry_);
  WriteFramePlacement(registry_, CurrentPlacement());
  return SaveListsAtExit();
}

// Repeats until no file fails or the user declines. Each retry calls SaveLists again and asks
// about the files that failed in that round. ShutDown uses a false result to skip its later save.
bool CMainFrame::SaveListsAtExit() {
  for (;;) {
    const std::vector<std::filesystem::path> failed = session_.SaveLists();
    if (failed.empty()) return true;
    QStringList files;
    for (const std::filesystem::path& file : failed) files << QFile::decodeName(file.c_str());
    const QString text = QStringLiteral(
                             "无法保存%1，磁盘可能已满或不可写入。\n"
                             "是否重试？选择“否”将退出，本次未保存的更改将丢失。")
                             .arg(files.join(QStringLiteral("、")));
    if (!options_.prompts.ask(this, QStringLiteral("保存失败"), text)) return false;
  }
}

// The flag is set before any work because the save prompt and processEvents can handle events that
// lead back here, such as another close; those calls must return at once.
void CMainFrame::ShutDown() {
  if (shutDown_) return;
  shutDown_ = true;
  // Cut first, so that nothing during the save and teardown refreshes command states any more.
  for (const QMetaObject::Connection& connection : refreshConnections_) disconnect(connection);
  const bool listsSaved = SaveEverything();
  scheduleTimer_.stop();
  dailyCheckTimer_.stop();
  StopDailyCheck();
  // Only after SaveEverything, since CurrentPlacement would record a hidden window as maximised.
  hide();
  delete newsPopup_;
  // Running jobs report through blocking calls to this thread: keep handling
  // them while the pool stops.
  if (engine_) {
    // A worker may be blocked in CFrameUpdateSink until this thread handles its report. Waiting
    // for the pool without processing events would leave both sides waiting for each other. Each
    // turn handles events for at most 20 ms.
    engine_->Shutdown([] {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      return true;
    });
    // Jobs past their download finish their saves while the pool stops, and
    // recount their channels after the save above: the list follows them (a
    // list that did not change is not written again). After a failed save the
    // user chose to quit with the old files.
    if (listsSaved) session_.SaveChannels();
  } else {
    // The same flag and event that the engine is given in StartBackgroundWork, set directly when
    // there is no engine.
    context_.updateStopFlag = 1;
    context_.updateStopEvent.Set();
  }
}

// The close is accepted even if the lists could not be saved, because the user has by then chosen
// to quit in the prompt.
void CMainFrame::closeEvent(QCloseEvent* event) {
  ShutDown();
  event->accept();
}

}  // namespace lanternix::ui
