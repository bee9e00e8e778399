// NodeTreeModel: the Qt item model shape shared by the channel tree and the
// favorites tree. It mirrors a model::NodeTree owned by the core: each index
// carries its node id, rows are the children in tree order, one column. The
// core stays the owner; whoever changes the tree tells the model through the
// Begin/End calls or Changed(), so that the views follow.
//
// GUI thread only. Indexes of nodes that are gone are never handed out.
#pragma once

#include <QAbstractItemModel>

#include <functional>
#include <utility>

#include "model/node_tree.h"

namespace lanternix::ui {

class NodeTreeModel : public QAbstractItemModel {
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

  // The node's text, font or images changed.
  void Changed(model::NodeId node);
  // A change of shape that the views cannot follow row by row (a move, a
  // reload): the views start again from the tree.
  void Restructure(const std::function<void()>& change);
  // A node is about to be inserted as the row-th child of the parent.
  void BeginInsert(model::NodeId parent, int row);
  void EndInsert() { endInsertRows(); }
  // Runs add(), which appends one node as the parent's last child in the core
  // tree and returns its id, inside the insert notification; returns the id.
  template <class Add>
  model::NodeId AppendUnder(model::NodeId parent, Add&& add) {
    BeginInsert(parent, static_cast<int>(nodes().Children(parent).size()));
    const model::NodeId node = std::forward<Add>(add)();
    EndInsert();
    return node;
  }
  void BeginRemove(model::NodeId node);
  void EndRemove() { endRemoveRows(); }
  // Row of a node among its parent's children (-1 when missing).
  int RowOf(model::NodeId node) const;
};

}  // namespace lanternix::ui
