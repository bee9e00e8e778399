/*
 * Presents a FavoriteList to Qt's tree view and passes edits back to it. Reads go straight to the
 * list, so the model keeps no copy of labels or addresses. Moves, opening and renaming are checked
 * here before the list is changed.
 */
#include "ui/tools/fav_tree_model.h"

#include "ui/infra/code_page_text.h"
#include "ui/tools/channel_tree_model.h"

namespace lanternix::ui {

FavTreeModel::FavTreeModel(model::FavoriteList& list, QObject* parent) : NodeTreeModel(parent), list_(list) {
  list_.Attach(this);
}

FavTreeModel::~FavTreeModel() {
  // A list that is already gone must not be called to detach.
  if (!listGone_) list_.Detach(this);
}

bool FavTreeModel::MoveNode(model::NodeId node, model::NodeId parent, model::NodeId after) {
  // Refuses to put a node under itself or its own descendant: if A contains B, moving A into B
  // would form a loop.
  if (!list_.Contains(node) || node == parent || list_.tree().IsInSubtree(parent, node)) return false;
  return list_.Move(node, parent, after);
}

void FavTreeModel::SetOpen(model::NodeId node, bool open) {
  if (list_.IsFolder(node)) list_.SetOpen(node, open);
}

QVariant FavTreeModel::data(const QModelIndex& index, int role) const {
  const model::NodeId node = NodeOf(index);
  if (!list_.Contains(node)) return {};
  const bool folder = list_.IsFolder(node);
  const int image = folder ? (list_.IsOpen(node) ? kImageOpenGroup : kImageClosedGroup) : kImageChannel;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::AccessibleTextRole:
      return Shown(list_.Label(node));
    case Qt::ToolTipRole:
      return folder ? QVariant() : Shown(list_.Address(node));
    case Qt::DecorationRole:
      return NodeIcon(image);
    case kImageRole:
      return image;
    case kOpenRole:
      return list_.IsOpen(node);
    case kGroupRole:
      return folder;
    default:
      return {};
  }
}

bool FavTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  const model::NodeId node = NodeOf(index);
  const std::string text = Stored(value.toString());
  if (role != Qt::EditRole || !list_.Contains(node) || text.empty()) return false;
  list_.Rename(node, text);
  // Emitted after the rename, so that the tree's save handler writes the new label.
  emit renamed(node);
  return true;
}

}  // namespace lanternix::ui
