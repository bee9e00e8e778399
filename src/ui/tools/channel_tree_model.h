// ChannelTreeModel: the item model of the channel tree, over the core's
// ChannelList (which stays the owner). A group shows its name and image 0
// while open, 1 while closed; a channel shows ChannelLabel ("%s(%d/%d)"),
// image 2, bold while it has unread items, and image 3 while it is being
// updated. While a channel hidden in a collapsed group is updated, the
// highest collapsed ancestor shows image 3 as well. The edit text of a channel
// is its bare name. A group's label carries the unread total of its subtree,
// "新闻(12)", bold while it is not 0. A channel whose last update failed
// shows a mark over its image and the cause and time as its tooltip.
//
// GUI thread only; the list must outlive the model, which follows it as its
// observer from construction on.
#pragma once

#include <QIcon>
#include <map>

#include "app/session/update_failures.h"
#include "model/channel_list.h"
#include "ui/tools/node_tree_model.h"

namespace lanternix::ui {

enum NodeImage : int { kImageOpenGroup = 0, kImageClosedGroup = 1, kImageChannel = 2, kImageUpdating = 3 };

// The four node images, drawn once.
const QIcon& NodeIcon(int image);

class ChannelTreeModel : public NodeTreeModel {
  Q_OBJECT

 public:
  explicit ChannelTreeModel(model::ChannelList& list, QObject* parent = nullptr);
  ~ChannelTreeModel() override;

  model::ChannelList& list() { return list_; }
  const model::NodeTree& nodes() const override { return list_.tree(); }
  bool MoveNode(model::NodeId node, model::NodeId parent, model::NodeId after) override;
  void SetOpen(model::NodeId node, bool open) override;

  // A picker tree with a partner shows bare channel names.
  void SetBareNames(bool bare) { bareNames_ = bare; }

  // The update engine's start and end of a channel's job; ignored for nodes
  // that are gone.
  void SetUpdating(model::NodeId node, bool updating);
  int ImageOf(model::NodeId node) const;
  // Where the failed updates are kept (the reading session's); none for pickers.
  void SetFailures(const app::UpdateFailures* failures) { failures_ = failures; }
  // The channel's failure mark came or went.
  void FailureChanged(model::NodeId node) { Changed(node); }
  // A channel's counts changed: its groups' totals change with them.
  void Changed(model::NodeId node) override;

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

 signals:
  // A rename was stored in the list.
  void renamed(model::NodeId node);

 private:
  model::NodeId HighestCollapsedAncestor(model::NodeId node) const;
  QVariant GroupLabel(model::NodeId node) const;
  QVariant ToolTip(model::NodeId node) const;

  model::ChannelList& list_;
  // Channels being updated, each with the ancestor marked for it (or none).
  std::map<model::NodeId, model::NodeId> updating_;
  bool bareNames_ = false;
  const app::UpdateFailures* failures_ = nullptr;
};

}  // namespace lanternix::ui
