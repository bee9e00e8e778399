// CChannelTree: the channel tree of the left tab window, a CTreeViewEx over a
// ChannelTreeModel of the reading session's channel list. It owns the tree
// commands (new group, rename, delete, clear channel content, expand and
// collapse all) and the tree's context menu, and leaves the data's rules to
// the session; selecting a node notifies nodeSelected() for the frame to show
// it. Picker trees (the import dialog's) show a list of their dialog's, have
// no context menu and no selection notices, and never write config.xml.
//
// GUI thread only. The session (or the picker's list) must outlive the tree.
// File errors are not reported, as the files' writers say.
#pragma once

#include "app/session/reading_session.h"
#include "model/channel_list.h"
#include "ui/tools/channel_tree_model.h"
#include "ui/tools/prompts.h"
#include "ui/tools/tree_view_ex.h"

namespace lanternix::ui {

class CommandTable;

class CChannelTree : public CTreeViewEx {
  Q_OBJECT

 public:
  // The main tree, over the session's list.
  CChannelTree(QWidget* parent, app::ReadingSession& session, Prompts prompts = Prompts::MessageBoxes());
  // A picker over a list of the caller's.
  CChannelTree(QWidget* parent, model::ChannelList& list, Prompts prompts = Prompts::MessageBoxes());

  model::ChannelList& list() { return list_; }
  const model::ChannelList& list() const { return list_; }
  ChannelTreeModel& treeModel() { return model_; }

  // Maps the commands the tree carries out and keeps the table for its menu.
  void MapCommands(CommandTable& commands);
  void SetPicker(bool picker);
  // Writes config.xml (the main tree only).
  void SaveList() const;

  void NewGroup();
  // The new group's step after the dialog: a unique name under the selected
  // group (or the selected channel's parent), selected afterwards.
  model::NodeId AddGroupHere(const std::string& name);
  void DeleteSelected();
  void ClearContent();

  void SetUpdating(model::NodeId node, bool updating) { model_.SetUpdating(node, updating); }
  // The selected node's table index, or -1 for a group or nothing.
  int SelectedChannel() const;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void DropFromOtherTree(CTreeViewEx* source, model::NodeId node, const DropTarget& target) override;

 private:
  CChannelTree(QWidget* parent, app::ReadingSession* session, model::ChannelList& list, Prompts prompts);

  app::ReadingSession* session_;
  model::ChannelList& list_;
  Prompts prompts_;
  ChannelTreeModel model_;
  CommandTable* commands_ = nullptr;
  bool picker_ = false;
};

}  // namespace lanternix::ui
