/*
 * Runs the management dialogs over the main window and carries their results on. The functions
 * find the panes by type, hand a dialog the session's data and the frame's prompts, and go on once
 * it has closed: changed properties are applied to the session and the list is shown again, and
 * imported channels go straight to the update engine. WireManagementTools ties the functions to
 * command numbers and keeps pointers to the panes it finds, so the panes must already be children
 * of the frame when it runs.
 */
#include "ui/frame/main_frame_dialogs.h"

#include <QDragEnterEvent>
#include <QMimeData>

#include "fetch/http_fetcher.h"
#include "fetch/update_engine.h"
#include "ui/frame/main_frame.h"
#include "ui/reading/command_ids.h"
#include "ui/reading/html_frame.h"
#include "ui/reading/item_list_model.h"
#include "ui/reading/lanternix_view.h"
#include "ui/reading/tab_wnd.h"
#include "ui/tools/add_channel_wizard.h"
#include "ui/tools/add_favorite_dialog.h"
#include "ui/tools/channel_props_dialog.h"
#include "ui/tools/channel_tree.h"
#include "ui/tools/export_channels_dialog.h"
#include "ui/tools/fav_tree.h"
#include "ui/tools/import_channels_dialog.h"

namespace lanternix::ui {
namespace {

// The list and the favorites tree each name the drag format themselves. If the two texts differed,
// dragged rows would not be recognised, so a difference stops the build. string_view compares the
// characters, where the bare pointers would compare addresses.
static_assert(std::string_view(CFavTree::kItemMimeType) == std::string_view(ItemListModel::kItemMimeType));

// The frame's panes, each the only one of its type in the window.
template <class Pane>
Pane* PaneOf(CMainFrame& frame) {
  // findChild searches all levels below the frame and gives null when there is no such pane. The
  // callers use the result untested.
  return frame.findChild<Pane*>();
}

// Positions as SelectTab takes them; they have to follow the order of the tabs in CTabWnd.
constexpr int kChannelTab = 0;
constexpr int kFavoritesTab = 1;

// Made anew for each use, on the same stop flag and stop event as the application's updates.
fetch::HttpFetcher Fetcher(CMainFrame& frame) {
  app::AppContext& app = frame.session().context();
  return fetch::HttpFetcher(app.updateStopFlag, app.updateStopEvent, frame.options().fetchLimits);
}

// An item row dragged from the list over the channel tree brings the
// favorites tab forward, where it can be dropped.
class FavoritesTabOnItemDrag : public QObject {
 public:
  FavoritesTabOnItemDrag(CTabWnd* tabs, QObject* parent) : QObject(parent), tabs_(tabs) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::DragEnter) return QObject::eventFilter(watched, event);
    auto* enter = static_cast<QDragEnterEvent*>(event);
    // Other drags pass through to the tree's own handling.
    if (!enter->mimeData()->hasFormat(QString::fromLatin1(CFavTree::kItemMimeType))) return false;
    tabs_->SelectTab(kFavoritesTab);
    // The tree is not the target, so the event is refused, and returning true keeps the tree from
    // accepting it after all.
    enter->ignore();
    return true;
  }

 private:
  CTabWnd* tabs_;
};

}  // namespace

bool OpenAddChannel(CMainFrame& frame, const std::string& address) {
  const fetch::HttpFetcher fetcher = Fetcher(frame);
  return AddChannelWizard(&frame, frame.session(), PaneOf<CChannelTree>(frame)->SelectedGroup(), fetcher, address,
                          frame.options().prompts);
}

void OpenChannelProperties(CMainFrame& frame) {
  CChannelTree& tree = *PaneOf<CChannelTree>(frame);
  const int index = tree.SelectedChannel();
  // Negative means that no channel is selected, as with a group; index 0 is a channel.
  if (index < 0) return;
  // Taken before the dialog runs its own event loop, so the list later shows the channel that was
  // edited even if the selection has moved.
  const model::NodeId node = tree.SelectedNode();
  app::ReadingSession& session = frame.session();
  CChannelPropsDialog dialog(&frame, session.channels(), index, frame.options().prompts);
  if (dialog.exec() != QDialog::Accepted) return;
  if (session.ApplyProperties(index, dialog.values())) PaneOf<CLanternixView>(frame)->ShowChannel(node);
}

void ImportChannel(CMainFrame& frame, bool loadDirectory) {
  PaneOf<CTabWnd>(frame)->SelectTab(kChannelTab);
  const fetch::HttpFetcher fetcher = Fetcher(frame);
  app::ReadingSession& session = frame.session();
  const app::AppContext& app = session.context();
  ImportChannelsContext context;
  // The context holds only a pointer. The fetcher is declared before the dialog and therefore
  // outlives it.
  context.fetcher = &fetcher;
  context.directoryAddress = ChannelDirectoryAddress(app.servers.recommendHost);
  context.defaults = {app.settings.TTU, app.settings.MaxSave};
  context.prompts = frame.options().prompts;
  CImportChannelsDialog dialog(&frame, session, context);
  if (loadDirectory) dialog.FetchDirectory();
  if (dialog.exec() != QDialog::Accepted) return;
  // The new channels hold nothing yet: they are fetched now, not at their turn.
  if (fetch::UpdateEngine* engine = frame.updateEngine()) engine->UpdateChannels(dialog.addedChannels());
}

void ExportChannels(CMainFrame& frame) {
  PaneOf<CTabWnd>(frame)->SelectTab(kChannelTab);
  ExportChannelList(&frame, frame.session(), PaneOf<CChannelTree>(frame)->SelectedNode(), FileChoosers::Dialogs());
}

void AddToFavorites(CMainFrame& frame, const QString& title, const QString& link) {
  CAddFavoriteDialog dialog(&frame, frame.session().favorites(), title, link, frame.options().prompts);
  dialog.exec();
}

void WireManagementTools(CMainFrame& frame) {
  CommandTable& commands = frame.commands();
  CChannelTree* channels = PaneOf<CChannelTree>(frame);
  CFavTree* favorites = PaneOf<CFavTree>(frame);
  CTabWnd* tabs = PaneOf<CTabWnd>(frame);
  commands.Map(cmd::kAddChannel, [&frame] { OpenAddChannel(frame, {}); });
  // The enabled test is the same as the one OpenChannelProperties makes, so the entry is off where
  // the call would do nothing.
  commands.Map(
      cmd::kProperties, [&frame] { OpenChannelProperties(frame); },
      [channels] { return channels->SelectedChannel() >= 0; });
  commands.Map(cmd::kImportChannels, [&frame] { ImportChannel(frame); });
  commands.Map(cmd::kChannelDirectory, [&frame] { ImportChannel(frame, true); });
  commands.Map(cmd::kExportChannels, [&frame] { ExportChannels(frame); });
  commands.Map(cmd::kImportFavorites, [tabs, favorites] {
    tabs->SelectTab(kFavoritesTab);
    favorites->ImportFavorites();
  });
  commands.Map(cmd::kExportFavorites, [tabs, favorites] {
    tabs->SelectTab(kFavoritesTab);
    favorites->ExportFavorites();
  });

  // CMainFrame::CanDelete finds this action when the focus is in the favorites tree and still asks
  // for a selected node before it runs.
  frame.SetPaneDelete(FocusPane::FavoritesTree, [favorites] { favorites->DeleteSelected(); });
  favorites->SetOpenLink([&frame](const QString& link) { PaneOf<CHtmlFrame>(frame)->NavigateUrl(link); });
  // Without this no drag events arrive. An item view gets them at its viewport, so the filter sits
  // there; the tree is the filter's parent and deletes it.
  channels->setAcceptDrops(true);
  channels->viewport()->installEventFilter(new FavoritesTabOnItemDrag(tabs, channels));
}

}  // namespace lanternix::ui
