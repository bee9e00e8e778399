// NodeTreeModel: the Qt item model shape shared by the channel tree and the
// favorites tree. It mirrors a model::NodeTree owned by the core: each index
// carries its node id, rows are the children in tree order, one column. The
// core stays the owner and announces its changes (model::ListObserver); the
// model turns them into Qt's row notifications, so that the views follow.
// Adds and removals go row by row; moves and clears start the views again.
//
// GUI thread only. Indexes of nodes that are gone are never handed out.
#pragma once

#include <QAbstractItemModel>

#include "model/list_observer.h"
#include "model/node_tree.h"

namespace lanternix::ui {

class NodeTreeModel : public QAbstractItemModel, public model::ListObserver {
  Q_OBJECT

 public:
  // Roles beyond Qt's: the node image number (int) and the open flag (bool).
  static constexpr int kImageRole = Qt::UserRole + 1;
  static constexpr int kOpenRole = Qt::UserRole + 2;
  static constexpr int kGroupRole = Qt::UserRole + 3;

  using QAbstractItemModel::QAbstractItemModel;

  virtual const model::NodeTree& nodes() const = 0;
  // Moves a node as a drop asks; false when refused.
  virtual bool MoveNode(model::NodeId node, model::NodeId parent, model::NodeId after) = 0;
  virtual void SetOpen(model::NodeId node, bool open) = 0;

  model::NodeId NodeOf(const QModelIndex& index) const;
  QModelIndex IndexOf(model::NodeId node) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  // Every node can be selected and renamed in place.
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The node's text, font or images changed (also what the model itself
  // shows beyond the list, such as the updating image).
  void Changed(model::NodeId node) override;

  void WillAdd(model::NodeId parent, int row) override;
  void Added(model::NodeId) override { endInsertRows(); }
  void WillRemove(model::NodeId node) override;
  void Removed(model::NodeId) override { endRemoveRows(); }
  void WillMove(model::NodeId) override { beginResetModel(); }
  void Moved(model::NodeId) override { endResetModel(); }
  void WillClear() override { beginResetModel(); }
  void Cleared() override { endResetModel(); }
  void ListGone() override { listGone_ = true; }
  // Row of a node among its parent's children (-1 when missing).
  int RowOf(model::NodeId node) const;

 protected:
  // The list went first (its owner's members die before the owner's child
  // widgets): the model no longer detaches from it.
  bool listGone_ = false;
};

}  // namespace lanternix::ui
