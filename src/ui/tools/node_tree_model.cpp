/*
 * Maps tree nodes to Qt indexes and back, looking rows up in the tree on each call instead of
 * caching them. The node id travels in the index's internal id, and an invalid index stands for
 * the top level in both directions. List announcements become Qt's begin and end calls, which must
 * come in pairs around the change.
 */
#include "ui/tools/node_tree_model.h"

#include <algorithm>

namespace lanternix::ui {

model::NodeId NodeTreeModel::NodeOf(const QModelIndex& index) const {
  if (!index.isValid()) return model::kTopLevel;
  return static_cast<model::NodeId>(index.internalId());
}

int NodeTreeModel::RowOf(model::NodeId node) const {
  const auto& siblings = nodes().Children(nodes().Parent(node));
  const auto found = std::find(siblings.begin(), siblings.end(), node);
  return found == siblings.end() ? -1 : static_cast<int>(found - siblings.begin());
}

QModelIndex NodeTreeModel::IndexOf(model::NodeId node) const {
  if (node == model::kTopLevel || !nodes().Contains(node)) return {};
  const int row = RowOf(node);
  return row < 0 ? QModelIndex() : createIndex(row, 0, quintptr{node});
}

QModelIndex NodeTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  const auto& children = nodes().Children(NodeOf(parent));
  if (row >= static_cast<int>(children.size())) return {};
  return createIndex(row, 0, quintptr{children[static_cast<std::size_t>(row)]});
}

QModelIndex NodeTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  // A first-level node's parent is the top level, for which IndexOf gives the invalid index Qt
  // expects.
  return IndexOf(nodes().Parent(NodeOf(child)));
}

int NodeTreeModel::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0) return 0;
  return static_cast<int>(nodes().Children(NodeOf(parent)).size());
}

int NodeTreeModel::columnCount(const QModelIndex&) const { return 1; }

Qt::ItemFlags NodeTreeModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

void NodeTreeModel::Changed(model::NodeId node) {
  const QModelIndex at = IndexOf(node);
  if (at.isValid()) emit dataChanged(at, at);
}

void NodeTreeModel::WillAdd(model::NodeId parent, int row) { beginInsertRows(IndexOf(parent), row, row); }

// Must run while the node is still in the tree, since its row and parent are looked up there;
// Removed then ends the removal.
void NodeTreeModel::WillRemove(model::NodeId node) {
  const int row = RowOf(node);
  beginRemoveRows(IndexOf(nodes().Parent(node)), row, row);
}

}  // namespace lanternix::ui
