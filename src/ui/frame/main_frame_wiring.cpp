// The one place where the main window connects its reading panes to each
// other and to the update engine's reports. Each pane carries out its own
// commands; this file only says who hears whom.
#include "ui/infra/code_page_text.h"
#include "fetch/update_engine.h"
#include "platform/codepage.h"
#include "ui/reading/command_ids.h"
#include "ui/frame/frame_update_sink.h"
#include "ui/reading/html_frame.h"
#include "ui/reading/lanternix_view.h"
#include "ui/reading/page_bridge.h"
#include "ui/reading/paper_page.h"
#include "ui/frame/main_frame.h"
#include "ui/tools/channel_tree.h"
#include "ui/tools/fav_tree.h"
#include "ui/tools/search_view.h"
#include "ui/reading/tab_wnd.h"

namespace lanternix::ui {
void CMainFrame::WireReadingPanes() {
  // What a screen reader announces for each pane.
  tabs_->setAccessibleName(QStringLiteral("频道列表和收藏夹"));
  searchView_->setAccessibleName(QStringLiteral("搜索"));
  browser_->setAccessibleName(QStringLiteral("浏览器"));

  channelTree_->MapCommands(commands_);
  itemList_->MapCommands(commands_);
  SetPaneDelete(FocusPane::ChannelTree, [this] { channelTree_->DeleteSelected(); });
  SetPaneDelete(FocusPane::ItemList, [this] { itemList_->DeleteSelectedItems(); });

  connect(channelTree_, &CTreeViewEx::nodeSelected, this,
          [this] { itemList_->ShowChannel(channelTree_->SelectedNode()); });
  connect(&sessionSignals_, &SessionSignals::shownChannelCleared, itemList_, &CLanternixView::ShowEmptyChannel);
  connect(&sessionSignals_, &SessionSignals::shownItemsAdded, itemList_, &CLanternixView::ShowAddedItems);
  connect(&sessionSignals_, &SessionSignals::shownDocumentReloaded, itemList_,
          &CLanternixView::ShowReloadedDocument);
  connect(itemList_, &CLanternixView::statusText, this, &CMainFrame::SetStatusText);
  connect(itemList_, &CLanternixView::navigate, browser_, &CHtmlFrame::NavigateUrl);
  connect(itemList_, &CLanternixView::openInNewTab, this,
          [this](const QString& link) { browser_->NewWindow(link, true); });
  WireBrowserPages();
  WireSearchPane();

  const auto markChannels = [this](bool read) {
    // The shown channel's rows are marked in the list even when the tree's
    // selection is gone, so that its document does not undo the marks later.
    engine_->MarkChannels(channelTree_->SelectedNode(), read, session_.shownNode(),
                          [this, read] { itemList_->MarkAll(read); });
  };
  commands_.Map(cmd::kMarkAllRead, [markChannels] { markChannels(true); });
  commands_.Map(cmd::kMarkAllUnread, [markChannels] { markChannels(false); });
}

// The list asks for pages, pages report what was read, and the browser's
// item buttons and style menu act on the list.
void CMainFrame::WireBrowserPages() {
  connect(itemList_, &CLanternixView::channelPageWanted, this, [this] { BuildPaper(true); });
  connect(itemList_, &CLanternixView::itemPageWanted, this, [this] { BuildPaper(false); });
  connect(browser_->external(), &CExternalObject::setReadRequested, this,
          [this](const QByteArray& link, quint32 key) {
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
}

void CMainFrame::ApplyPaperSettings() {
  const app::AppSettings& settings = context_.settings;
  browser_->SetPaperSettings({settings.CssStyle, settings.nShowMemo, settings.ScrollRead != 0});
  browser_->SetNewViewAtBack(settings.NewViewAtBack != 0);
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

FrameUpdateHandlers CMainFrame::UpdateHandlers() {
  FrameUpdateHandlers handlers;
  handlers.jobMark = [this](model::NodeId node, bool ended) { channelTree_->SetUpdating(node, !ended); };
  // The shown document takes the new items of its channel even when the tree's
  // selection has gone, or its next save would drop them from the file.
  handlers.newItemsForShown = [this](const std::vector<model::RssItem>& items, model::NodeId node) {
    session_.TakeNewItems(items, node);
  };
  handlers.recount = [this](const model::RssDoc& doc, model::NodeId node) { session_.Recount(doc, node); };
  handlers.statusText = [this](const std::string& text) {
    SetStatusText(Shown(text));
  };
  handlers.allDone = [this] {
    if (engine_) engine_->EndRun();
  };
  handlers.runState = [this](bool updating) { OnRunStateChanged(updating); };
  return handlers;
}

}  // namespace lanternix::ui
