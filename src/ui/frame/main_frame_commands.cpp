// The main window's command map: which command numbers have a handler and
// when each is enabled. Numbers whose features are not part of the program
// yet are left unmapped, so their entries stay in the menus, disabled.
#include <QApplication>
#include <QMetaObject>
#include <QToolBar>

#include "fetch/update_engine.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/main_status_bar.h"
#include "ui/infra/bi_splitter_wnd.h"
#include "ui/infra/image_tool_bar.h"
#include "ui/reading/command_ids.h"
#include "ui/reading/html_frame.h"
#include "ui/reading/lanternix_view.h"
#include "ui/tools/channel_tree.h"
#include "ui/tools/fav_tree.h"

namespace lanternix::ui {
namespace {

// Null on either side gives false, so it can be asked while nothing has the focus or before a pane
// exists. The equality test is needed because isAncestorOf does not count a widget as its own
// ancestor. The descendants matter too: an editor opened inside a tree still belongs to that tree.
bool Within(const QWidget* widget, const QWidget* pane) {
  return widget && pane && (widget == pane || pane->isAncestorOf(widget));
}

// The focus widget's own slot (copy, cut, paste, undo), if it has one.
bool HasEditSlot(const QWidget* widget, const char* method) {
  if (!widget) return false;
  // indexOfMethod looks up a full signature, so "copy" is sought as "copy()" and only a method
  // callable without arguments matches.
  const QByteArray signature = QByteArray(method) + "()";
  return widget->metaObject()->indexOfMethod(signature.constData()) >= 0;
}

}  // namespace

// The menus are built before any handler is mapped and the key actions come last. Enabled and
// checked tests are lambdas, so they read the panes when they are asked, not now.
void CMainFrame::MapCommands() {
  menus_ = BuildMainMenu(*menuBar(), commands_);

  commands_.Map(cmd::kExit, [this] { RequestExit(); });
  commands_.Map(
      cmd::kAbout, [this] { ShowAbout(); }, [this] { return !aboutOpen_; });
  commands_.Map(cmd::kRestoreWindow, [this] { tray_.RestoreFromTray(); });
  // isHidden rather than isVisible: a toolbar counts as not visible while the whole window is
  // hidden, and the tick and the toggle would then be wrong.
  commands_.Map(
      cmd::kViewToolBar, [this] { toolbar_->setVisible(toolbar_->isHidden()); }, {},
      [this] { return toolbar_ && !toolbar_->isHidden(); });
  commands_.Map(
      cmd::kViewStatusBar, [this] { status_->setVisible(status_->isHidden()); }, {},
      [this] { return status_ && !status_->isHidden(); });
  commands_.Map(
      cmd::kSearch, [this] { ToggleSearchPane(); }, {},
      [this] { return leftColumn_ && leftColumn_->IsPaneVisible(1) && !leftColumn_->isHidden(); });
  commands_.Map(
      cmd::kMaximizeBrowser, [this] { ToggleBrowserMaximised(); }, {},
      [this] { return browser_ && browser_->maximised(); });
  commands_.Map(cmd::kNewWindow, [this] { browser_->NewWindow(QString(), true); });
  commands_.Map(cmd::kCloseWindow, [this] { browser_->CloseWindow(); });
  commands_.Map(cmd::kNextTab, [this] { browser_->NextTab(); });
  commands_.Map(
      cmd::kDelete,
      [this] {
        // CanDelete is asked again because the focus may have moved since the states were last
        // refreshed, and calling an empty std::function would throw.
        const FocusPane pane = FocusedPane();
        if (CanDelete()) paneDelete_[static_cast<int>(pane)]();
      },
      [this] { return CanDelete(); });
  MapUpdateCommands();
  MapToolCommands();
  MapEditCommand(cmd::kEditCopy, "copy");
  MapEditCommand(cmd::kEditCut, "cut");
  MapEditCommand(cmd::kEditPaste, "paste");
  MapEditCommand(cmd::kEditUndo, "undo");

  for (const Accelerator& accelerator : MainAccelerators()) {
    // Each key gets an action of its own, so Ctrl+C and Ctrl+Insert are two actions of kEditCopy.
    // Adding it to the frame makes the key work without a menu entry, whichever child has the
    // focus.
    QAction* key = commands_.NewAction(accelerator.command, {}, accelerator.key, this);
    key->setShortcutContext(Qt::WindowShortcut);
    addAction(key);
  }
}

void CMainFrame::MapUpdateCommands() {
  // The update handlers use engine_ without a test of their own, so this one has to refuse a null
  // engine.
  const auto canUpdate = [this] { return engine_ && engine_->CanUpdate(); };
  commands_.Map(
      cmd::kUpdateAll, [this] { engine_->UpdateAll(); }, canUpdate);
  commands_.Map(
      cmd::kUpdateSelected, [this] { engine_->UpdateSelected(channelTree_->SelectedNode()); }, canUpdate);
  commands_.Map(
      cmd::kStopUpdating, [this] { engine_->StopUpdating(); }, [this] { return engine_ && engine_->CanStop(); });
}

// The lambdas keep the bare pointer, so method must outlive the command table; the callers pass
// string literals.
void CMainFrame::MapEditCommand(int command, const char* method) {
  commands_.Map(
      command,
      [method] {
        if (QWidget* focus = QApplication::focusWidget(); HasEditSlot(focus, method)) {
          QMetaObject::invokeMethod(focus, method);
        }
      },
      [method] { return HasEditSlot(QApplication::focusWidget(), method); });
}

// The result is also the index into paneDelete_. Focus in the browser, the search pane or nowhere
// gives None.
FocusPane CMainFrame::FocusedPane() const {
  const QWidget* focus = QApplication::focusWidget();
  if (Within(focus, channelTree_)) return FocusPane::ChannelTree;
  if (Within(focus, itemList_)) return FocusPane::ItemList;
  if (Within(focus, favTree_)) return FocusPane::FavoritesTree;
  return FocusPane::None;
}

// A later call replaces the pane's action, and an empty one turns deleting off there, since
// CanDelete tests it.
void CMainFrame::SetPaneDelete(FocusPane pane, std::function<void()> action) {
  paneDelete_[static_cast<int>(pane)] = std::move(action);
}

bool CMainFrame::CanDelete() const {
  const FocusPane pane = FocusedPane();
  // A pane without an action cannot delete, whatever is selected in it.
  if (!paneDelete_[static_cast<int>(pane)]) return false;
  switch (pane) {
    case FocusPane::ChannelTree:
      return channelTree_->HasSelectedNode();
    case FocusPane::FavoritesTree:
      return favTree_->HasSelectedNode();
    // Search results are deleted nowhere: only the shown channel's rows.
    case FocusPane::ItemList:
      return itemList_->CanDelete();
    case FocusPane::None:
      return false;
  }
  return false;
}

}  // namespace lanternix::ui
