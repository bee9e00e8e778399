// The one place where the main window connects its panes to each other and
// to the update engine's reports. Each pane carries out its own commands and
// the reading session holds the data; this file only says who hears whom.
#include <QApplication>
#include <ctime>

#include "app/session/group_totals.h"
#include "fetch/update_engine.h"
#include "ui/frame/frame_update_sink.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/main_frame_dialogs.h"
#include "ui/frame/main_status_bar.h"
#include "ui/infra/code_page_text.h"
#include "ui/reading/command_ids.h"
#include "ui/reading/html_frame.h"
#include "ui/reading/lanternix_view.h"
#include "ui/reading/news_popup.h"
#include "ui/reading/page_bridge.h"
#include "ui/reading/paper_page.h"
#include "ui/reading/tab_wnd.h"
#include "ui/tools/channel_tree.h"
#include "ui/tools/fav_tree.h"
#include "ui/tools/search_view.h"

namespace lanternix::ui {

void CMainFrame::MapPaneCommands() {
  // What a screen reader announces for each pane.
  tabs_->setAccessibleName(QStringLiteral("频道列表和收藏夹"));
  searchView_->setAccessibleName(QStringLiteral("搜索"));
  browser_->setAccessibleName(QStringLiteral("浏览器"));

  channelTree_->MapCommands(commands_);
  itemList_->MapCommands(commands_);
  SetPaneDelete(FocusPane::ChannelTree, [this] { channelTree_->DeleteSelected(); });
  SetPaneDelete(FocusPane::ItemList, [this] { itemList_->DeleteSelectedItems(); });
  const auto markChannels = [this](bool read) {
    // The shown channel's rows are marked in the list even when the tree's
    // selection is gone, so that its document does not undo the marks later.
    engine_->MarkChannels(channelTree_->SelectedNode(), read, session_.shownNode(),
                          [this, read] { itemList_->MarkAll(read); });
  };
  commands_.Map(cmd::kMarkAllRead, [markChannels] { markChannels(true); });
  commands_.Map(cmd::kMarkAllUnread, [markChannels] { markChannels(false); });
}

void CMainFrame::WirePanes() {
  // Command states follow what they depend on: the selections, the focus and
  // the tab (run state and menus refresh them where they change or open).
  // Cut at shut-down: the panes leave the focus and their selections as they
  // are deleted, after the frame itself has gone.
  const auto refresh = [this] { commands_.RefreshStates(); };
  for (QAbstractItemView* pane : std::initializer_list<QAbstractItemView*>{channelTree_, itemList_, favTree_}) {
    refreshConnections_.push_back(
        connect(pane->selectionModel(), &QItemSelectionModel::selectionChanged, this, refresh));
  }
  refreshConnections_.push_back(connect(qApp, &QApplication::focusChanged, this, refresh));
  refreshConnections_.push_back(connect(tabs_, &CTabWnd::currentChanged, this, refresh));

  // The tray's count follows the tree's counts, once per burst of changes.
  trayCountTimer_.setSingleShot(true);
  connect(&trayCountTimer_, &QTimer::timeout, this, &CMainFrame::ShowTrayCount);
  QAbstractItemModel* treeModel = &channelTree_->treeModel();
  // The timer is the context: its connections go with it before the panes do.
  QTimer* timer = &trayCountTimer_;
  const auto countLater = [timer] { timer->start(0); };
  connect(treeModel, &QAbstractItemModel::dataChanged, timer, countLater);
  connect(treeModel, &QAbstractItemModel::modelReset, timer, countLater);
  connect(treeModel, &QAbstractItemModel::rowsRemoved, timer, countLater);
  connect(treeModel, &QAbstractItemModel::rowsInserted, timer, countLater);
  ShowTrayCount();

  // The tree shows a node; the session tells the list what became of the shown document.
  connect(channelTree_, &CTreeViewEx::nodeSelected, this,
          [this] { itemList_->ShowChannel(channelTree_->SelectedNode()); });
  connect(&sessionSignals_, &SessionSignals::shownChannelCleared, itemList_, &CLanternixView::ShowEmptyChannel);
  connect(&sessionSignals_, &SessionSignals::shownItemsAdded, itemList_, &CLanternixView::ShowAddedItems);
  connect(&sessionSignals_, &SessionSignals::shownDocumentReloaded, itemList_, &CLanternixView::ShowReloadedDocument);
  // After the list took them: a page of the shown channel shows its new items too.
  connect(&sessionSignals_, &SessionSignals::shownItemsAdded, this, [this] { RebuildPaper(); });
  connect(&sessionSignals_, &SessionSignals::shownDocumentReloaded, this, [this] { RebuildPaper(); });

  // The list opens links and asks for pages; pages report what was read, and
  // the browser's item buttons and style menu act on the list.
  connect(itemList_, &CLanternixView::statusText, this, &CMainFrame::SetStatusText);
  connect(itemList_, &CLanternixView::navigate, browser_, &CHtmlFrame::NavigateUrl);
  connect(itemList_, &CLanternixView::openInNewTab, this,
          [this](const QString& link) { browser_->NewWindow(link, true); });
  connect(itemList_, &CLanternixView::channelPageWanted, this, [this] { BuildPaper(true); });
  connect(itemList_, &CLanternixView::itemPageWanted, this, [this] { BuildPaper(false); });
  connect(browser_->external(), &CExternalObject::setReadRequested, this, [this](const QByteArray& link, quint32 key) {
    if (itemList_->SetReadFromPage(std::string_view(link.constData(), link.size()), key))
      session_.Recount(session_.shownDoc(), session_.shownNode());
  });
  connect(browser_, &CHtmlFrame::previousItemRequested, itemList_, &CLanternixView::PreviousItem);
  connect(browser_, &CHtmlFrame::nextItemRequested, itemList_, &CLanternixView::NextItem);
  connect(browser_, &CHtmlFrame::styleChosen, this, [this](int style) {
    context_.settings.CssStyle = style;
    ApplyPaperSettings();
    if (!session_.state().searchResults && session_.shownNode() != model::kNoNode) BuildPaper(true);
  });

  // Requests of the browser pane and of the reader's own pages.
  connect(browser_, &CHtmlFrame::statusTextChanged, this, &CMainFrame::SetStatusText);
  connect(browser_, &CHtmlFrame::addChannelRequested, this,
          [this](const QString& address) { OpenAddChannelWizard(Stored(address)); });
  connect(browser_, &CHtmlFrame::maximiseRequested, this, [this] { ToggleBrowserMaximised(); });
  CExternalObject* external = browser_->external();
  connect(external, &CExternalObject::updateAllRequested, this, [this] { UpdateAllChannels(); });
  connect(external, &CExternalObject::aboutRequested, this, [this] { ShowAbout(); });
  connect(external, &CExternalObject::addChannelRequested, this, [this] { commands_.Execute(cmd::kAddChannel); });
  connect(external, &CExternalObject::importChannelRequested, this,
          [this] { commands_.Execute(cmd::kImportChannels); });

  // The search pane's results and web news search channel.
  connect(searchView_, &CSearchView::resultsReady, this,
          [this](const std::vector<app::SearchHit>& hits, int total, bool) { ShowSearchResults(hits, total); });
  connect(searchView_, &CSearchView::webSearchChannelWanted, this, &CMainFrame::AddWebSearchChannel);

  // Favorites: rows and pages added, and the tab's hint.
  const auto addFavorite = [this](const QString& title, const QString& link) { AddToFavorites(*this, title, link); };
  connect(itemList_, &CLanternixView::addToFavorites, this, addFavorite);
  connect(browser_, &CHtmlFrame::addFavoriteRequested, this, addFavorite);
  connect(tabs_, &CTabWnd::currentChanged, this, [this](int) {
    SetStatusText(tabs_->activeView() == favTree_ ? QStringLiteral("提示：您可以拖动文章标题将其添加到收藏夹中")
                                                  : QString());
  });

  // The update engine's reports. The shown document takes the new items of its
  // channel even when the tree's selection has gone, or its next save would
  // drop them from the file.
  CFrameUpdateSink* sink = sink_.get();
  connect(sink, &CFrameUpdateSink::jobStarted, this, [this](model::NodeId node) {
    session_.failures().JobStarted(node);
    channelTree_->SetUpdating(node, true);
  });
  connect(sink, &CFrameUpdateSink::jobEnded, this, [this](model::NodeId node) {
    if (session_.failures().JobEnded(node)) channelTree_->treeModel().FailureChanged(node);
    channelTree_->SetUpdating(node, false);
  });
  // A failed channel is marked in the tree until an update succeeds, and the
  // run's failures are shown together in the status bar.
  connect(sink, &CFrameUpdateSink::jobFailed, this, [this](model::NodeId node, const std::string& text) {
    session_.failures().JobFailed(node, text, std::time(nullptr));
    channelTree_->treeModel().FailureChanged(node);
    SetStatusText(Shown(text));
    ShowRunFailures();
  });
  connect(sink, &CFrameUpdateSink::newItemsForShown, this,
          [this](const std::vector<model::RssItem>& items, model::NodeId node) { session_.TakeNewItems(items, node); });
  connect(sink, &CFrameUpdateSink::recount, this,
          [this](model::ItemCounts counts, model::NodeId node) { session_.RecountNode(node, counts); });
  connect(sink, &CFrameUpdateSink::statusText, this, [this](const std::string& text) { SetStatusText(Shown(text)); });
  connect(sink, &CFrameUpdateSink::allDone, this, [this] {
    if (engine_) engine_->EndRun();
  });
  connect(sink, &CFrameUpdateSink::newItemsForPopup, this,
          [this](const std::vector<model::RssItem>& items, model::NodeId node) {
            const model::ChannelList& list = session_.channels();
            if (newsPopup_ && list.Contains(node) && !list.IsGroup(node)) {
              newsPopup_->state().AddNews(items, list.Payload(node));
            }
          });
  connect(sink, &CFrameUpdateSink::runStateChanged, this, [this](bool updating) {
    if (updating && newsPopup_) newsPopup_->state().Enable();
    if (updating) {
      session_.failures().StartRun();
      ShowRunFailures();
    }
    OnRunStateChanged(updating);
  });
}

void CMainFrame::ShowTrayCount() {
  const model::ChannelList& list = session_.channels();
  QStringList most;
  for (const app::UnreadChannel& channel : app::MostUnread(list, 3)) {
    most << QStringLiteral("%1(%2)").arg(Shown(channel.name)).arg(channel.unread);
  }
  tray_.ShowUnread(app::SubtreeUnread(list, model::kTopLevel), most);
}

void CMainFrame::ShowRunFailures() {
  if (!status_) return;
  QStringList lines;
  for (const app::UpdateFailures::RunFailure& entry : session_.failures().run()) lines << Shown(entry.failure.text);
  status_->SetRunFailures(lines);
}

void CMainFrame::ApplyPaperSettings() {
  const app::AppSettings& settings = context_.settings;
  browser_->SetPaperSettings({settings.CssStyle, settings.nShowMemo, settings.ScrollRead != 0});
  browser_->SetNewViewAtBack(settings.NewViewAtBack != 0);
}

void CMainFrame::RebuildPaper() {
  const model::NodeId shown = session_.shownNode();
  const model::ChannelList& list = session_.channels();
  if (session_.state().searchResults || !list.Contains(shown) || list.IsGroup(shown) || !browser_->ShowsChannelPage())
    return;
  std::vector<CLanternixView::DocRef> holders;
  const std::vector<model::PaperRow> rows = itemList_->PaperRows(holders, false);
  const QString error =
      browser_->RebuildChannelPage(rows, PaperTitle(session_.shownDoc(), &list.Record(list.Payload(shown))));
  if (!error.isEmpty()) SetStatusText(error);
}

void CMainFrame::BuildPaper(bool channelPage) {
  std::vector<CLanternixView::DocRef> holders;
  const std::vector<model::PaperRow> rows = itemList_->PaperRows(holders, !channelPage);
  QString error;
  if (channelPage) {
    const int selected = channelTree_->SelectedChannel();
    const model::ChannelInfo* record = selected >= 0 ? &session_.channels().Record(selected) : nullptr;
    error = browser_->ShowChannelPage(rows, PaperTitle(session_.shownDoc(), record));
  } else if (!rows.empty()) {
    error = browser_->ShowItemPage(rows.front());
  }
  if (!error.isEmpty()) ShowMessage(QStringLiteral("提示"), error);
}

}  // namespace lanternix::ui
