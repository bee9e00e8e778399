/*
 * Connects the tree view, its item model and the reading session. User commands arrive through the
 * command table or the context menu, act on the selected node and change the list directly or
 * through the session; renames and moves made in the view come back as signals and save the list.
 * The session pointer is null for a tree over a caller's own list, so the steps that need a
 * session test it first. MapCommands must run before the context menu can appear.
 */
#include "ui/tools/channel_tree.h"

#include <QContextMenuEvent>
#include <QMenu>

#include "ui/infra/code_page_text.h"
#include "ui/infra/command_table.h"
#include "ui/reading/command_ids.h"
#include "ui/tools/new_group_dialog.h"

namespace lanternix::ui {
CChannelTree::CChannelTree(QWidget* parent, app::ReadingSession& session, Prompts prompts)
    : CChannelTree(parent, &session, session.channels(), std::move(prompts)) {}

CChannelTree::CChannelTree(QWidget* parent, model::ChannelList& list, Prompts prompts)
    : CChannelTree(parent, nullptr, list, std::move(prompts)) {}

// Both public constructors end here. The model is a member that refers to list_, so list_ has to
// stay declared before it; being a member, it is also destroyed before the base class deletes its
// remaining children.
CChannelTree::CChannelTree(QWidget* parent, app::ReadingSession* session, model::ChannelList& list, Prompts prompts)
    : CTreeViewEx(parent), session_(session), list_(list), prompts_(std::move(prompts)), model_(list_, this) {
  setObjectName(QStringLiteral("ChannelTree"));
  setAccessibleName(QStringLiteral("频道列表"));
  SetNodeModel(&model_);
  if (session_) model_.SetFailures(&session_->failures());
  connect(&model_, &ChannelTreeModel::renamed, this, [this] { SaveList(); });
  connect(this, &CTreeViewEx::nodeMoved, this, [this] { SaveList(); });
}

// The partner is looked up at this moment, so it must be set before this call for the bare names
// to take effect.
void CChannelTree::SetPicker(bool picker) {
  picker_ = picker;
  SetNotifySelection(!picker);
  model_.SetBareNames(picker && partner());
}

void CChannelTree::MapCommands(CommandTable& commands) {
  commands_ = &commands;
  const auto selected = [this] { return HasSelectedNode(); };
  commands.Map(cmd::kNewGroup, [this] { NewGroup(); });
  // Renaming needs a node to edit, hence the condition; the other commands here are mapped without
  // one.
  commands.Map(
      cmd::kRename, [this] { StartRename(); }, selected);
  commands.Map(cmd::kClearChannel, [this] { ClearContent(); });
  commands.Map(cmd::kExpandAll, [this] { ExpandAll(true); });
  commands.Map(cmd::kCollapseAll, [this] { ExpandAll(false); });
}

// A picker tree holds a copy: only the main tree's list is config.xml.
void CChannelTree::SaveList() const {
  if (session_ && !picker_) session_->SaveChannels();
}

int CChannelTree::SelectedChannel() const {
  const model::NodeId node = SelectedNode();
  if (!list_.Contains(node) || list_.IsGroup(node)) return -1;
  // The payload is the channel's index in the record table, which is not the same as its node id.
  return list_.Payload(node);
}

void CChannelTree::NewGroup() {
  CNewGroupDialog dialog(this, prompts_.warn);
  if (dialog.exec() != QDialog::Accepted) return;
  AddGroupHere(Stored(dialog.name()));
}

model::NodeId CChannelTree::AddGroupHere(const std::string& name) {
  // Read before the group is added, because the selection moves to the new group afterwards.
  const model::NodeId parent = SelectedGroup();
  const model::NodeId group = list_.AddGroup(name, true, parent);
  SelectNode(group);
  return group;
}

void CChannelTree::DeleteSelected() {
  const model::NodeId node = SelectedNode();
  if (!list_.Contains(node)) return;
  QString question;
  if (list_.IsGroup(node)) {
    const QString name = Shown(list_.Label(node));
    question = list_.Children(node).empty() ? QStringLiteral("您确定要将频道组\"%1\"删除吗？").arg(name)
                                            : QStringLiteral("频道组\"%1\"不为空，您确定要将它删除吗？").arg(name);
  } else {
    // The record's name is used, not the node's label, which would bring the item counts into the
    // question.
    question = QStringLiteral("您确定要将频道\"%1\"删除吗？").arg(Shown(list_.Record(list_.Payload(node)).name));
  }
  if (!prompts_.ask(this, QStringLiteral("提示"), question)) return;
  if (session_) session_->DeleteNode(node);
  // The question took the focus; giving it back lets the keyboard go on working in the tree.
  setFocus(Qt::OtherFocusReason);
}

void CChannelTree::ClearContent() {
  if (session_) session_->ClearContent(SelectedNode());
}

void CChannelTree::contextMenuEvent(QContextMenuEvent* event) {
  if (picker_ || !commands_) return;
  struct Entry {
    int command;
    const char* text;
  };
  // A null text marks a separator, and its command 0 is not used.
  static constexpr Entry kEntries[] = {
      {cmd::kUpdateSelected, "更新(&U)"},
      {cmd::kDelete, "删除(&D)"},
      {0, nullptr},
      {cmd::kAddChannel, "添加频道(&C)..."},
      {cmd::kNewGroup, "新增频道组(&F)..."},
      {cmd::kRename, "重命名(&R)"},
      {cmd::kBuildPaper, "生成简报(&P)"},
      {0, nullptr},
      {cmd::kClearChannel, "清除频道内容(&L)"},
      {cmd::kMarkAllRead, "全部标记为已读(&Y)"},
      {cmd::kMarkAllUnread, "全部标记为未读(&N)"},
      {0, nullptr},
      {cmd::kExpandAll, "展开所有频道组(&X)"},
      {cmd::kCollapseAll, "收起所有频道组(&O)"},
      {0, nullptr},
      {cmd::kImportChannels, "导入频道列表(&I)..."},
      {cmd::kExportChannels, "导出频道列表(&E)..."},
      {0, nullptr},
      {cmd::kProperties, "频道属性(&A)..."},
  };
  // Built anew for each request and gone when the function returns; exec() blocks until the menu
  // is closed.
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("ChannelTreeMenu"));
  for (const Entry& entry : kEntries) {
    if (!entry.text) {
      menu.addSeparator();
      continue;
    }
    menu.addAction(commands_->NewAction(entry.command, QString::fromUtf8(entry.text), {}, &menu));
  }
  // Comes after the entries are made and before the menu shows, so that they appear in their
  // current state.
  commands_->RefreshStates();
  menu.exec(event->globalPos());
}

// The node is copied, not moved: the source tree keeps its own. A source that is not a
// CChannelTree fails the cast and the drop is ignored.
void CChannelTree::DropFromOtherTree(CTreeViewEx* source, model::NodeId node, const DropTarget& target) {
  auto* from = qobject_cast<CChannelTree*>(source);
  if (!from || !from->list().Contains(node) || !target.valid) return;
  const model::NodeId copy = list_.CopySubtree(from->list(), node, target.parent, target.after);
  // Without a copy there is nothing to select, and the present selection stays.
  if (copy != model::kNoNode) SelectNode(copy);
}

}  // namespace lanternix::ui
