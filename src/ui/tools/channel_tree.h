// CChannelTree: the channel tree of the left tab window, a CTreeViewEx over a
// ChannelTreeModel of the channel list it holds for the main window. It owns
// the tree commands (new group, rename, delete, clear channel content, expand
// and collapse all) and the tree's context menu; selecting a node notifies
// nodeSelected() for the frame to show it. Picker trees (the import dialog's)
// have no context menu and no selection notices.
//
// GUI thread only. The reading state (shown channel and document) belongs to
// the main window and must outlive the tree. File errors are not reported, as
// the files' writers say.
#pragma once

#include "app/reading_state.h"
#include "model/channel_list.h"
#include "model/list_file_safety.h"
#include "ui/tools/channel_tree_model.h"
#include "ui/tools/prompts.h"
#include "ui/tools/tree_view_ex.h"

namespace lanternix::ui {

class CommandTable;

class CChannelTree : public CTreeViewEx {
  Q_OBJECT

 public:
  CChannelTree(QWidget* parent, app::ReadingState& state, Prompts prompts = Prompts::MessageBoxes());

  model::ChannelList& list() { return list_; }
  const model::ChannelList& list() const { return list_; }
  ChannelTreeModel& treeModel() { return model_; }

  // Maps the commands the tree carries out and keeps the table for its menu.
  void MapCommands(CommandTable& commands);
  void SetPicker(bool picker);

  // Loads config.xml into the tree and says how the file was found.
  model::ListFileState LoadList();
  // The list was changed behind the tree's back (a backup restored): show it anew.
  void ListReplaced();
  void SaveList() const;

  void NewGroup();
  // The new group's step after the dialog: a unique name under the selected
  // group (or the selected channel's parent), selected afterwards.
  model::NodeId AddGroupHere(const std::string& name);
  void DeleteSelected();
  void ClearContent();

  // The counts of the node's channel from the document; without a node, of
  // every live channel whose link is the document's address.
  void Recount(const model::RssDoc& doc, model::NodeId node = model::kNoNode);
  // Counts of any channels changed elsewhere (whole channels marked).
  void CountsChanged();
  void SetUpdating(model::NodeId node, bool updating) { model_.SetUpdating(node, updating); }
  // The selected node's table index, or -1 for a group or nothing.
  int SelectedChannel() const;

 signals:
  // The shown channel lost its items (clear content); the list empties.
  void shownChannelCleared();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void DropFromOtherTree(CTreeViewEx* source, model::NodeId node, const DropTarget& target) override;

 private:
  void ClearChannel(int index);

  app::ReadingState& state_;
  Prompts prompts_;
  model::ChannelList list_;
  ChannelTreeModel model_;
  CommandTable* commands_ = nullptr;
  bool picker_ = false;
};

}  // namespace lanternix::ui
