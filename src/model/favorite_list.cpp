/*
 * Edits the tree of folders and favorites and tells the observers before and after each structural
 * change. Both ways of adding end in InsertNode; a favorite's payload is the index of its address
 * in the link table. The existing-node operations go through Contains, which refuses the top
 * level, so the root cannot be renamed, moved or removed.
 */
#include "model/favorite_list.h"

namespace lanternix::model {
namespace {

const std::string kNoText;

}  // namespace

NodeId FavoriteList::AddFolder(std::string_view name, bool unique, NodeId parent, NodeId after) {
  if (!tree_.IsGroup(parent)) return kNoNode;
  std::string folderName = unique ? MakeUniqueFolderName(name, parent) : std::string(name);
  return InsertNode(parent, after, kGroupPayload, std::move(folderName));
}

NodeId FavoriteList::InsertNode(NodeId parent, NodeId after, int payload, std::string name) {
  const int row = tree_.InsertRow(parent, after);
  // A refused position returns before any notification, so observers do not hear WillAdd without
  // the matching Added.
  if (row < 0) return kNoNode;
  notifier_.Tell([&](ListObserver& o) { o.WillAdd(parent, row); });
  const NodeId node = tree_.Insert(parent, after, payload, std::move(name));
  notifier_.Tell([&](ListObserver& o) { o.Added(node); });
  return node;
}

void FavoriteList::Remove(NodeId node) {
  if (!Contains(node)) return;
  notifier_.Tell([&](ListObserver& o) { o.WillRemove(node); });
  tree_.Remove(node);
  // The id no longer names a node in the tree here; observers that need its data must read it in
  // WillRemove.
  notifier_.Tell([&](ListObserver& o) { o.Removed(node); });
}

NodeId FavoriteList::AppendFavorite(std::string_view name, std::string_view address, NodeId parent, NodeId after) {
  if (!tree_.IsGroup(parent)) return kNoNode;
  // The address goes in first because the payload is its index: the third address gets payload 2.
  links_.emplace_back(address);
  return InsertNode(parent, after, static_cast<int>(links_.size() - 1), std::string(name));
}

std::string FavoriteList::MakeUniqueFolderName(std::string_view name, NodeId parent, NodeId exclude) const {
  return tree_.MakeUniqueName(name, parent, exclude, [this](NodeId node) { return Label(node); });
}

std::string FavoriteList::Rename(NodeId node, std::string_view name) {
  if (!Contains(node)) return {};
  // The node itself is excluded, so a folder given its present name does not clash with itself.
  // Favorites may share a name.
  std::string newName = IsFolder(node) ? MakeUniqueFolderName(name, Parent(node), node) : std::string(name);
  tree_.Find(node)->name = newName;
  notifier_.Tell([node](ListObserver& o) { o.Changed(node); });
  return newName;
}

bool FavoriteList::Move(NodeId node, NodeId newParent, NodeId after) {
  // The subtree test keeps a folder from being moved into itself or its own descendants.
  if (!Contains(node) || !tree_.IsGroup(newParent) || tree_.IsInSubtree(newParent, node)) return false;
  const bool rename = IsFolder(node);
  std::string name = rename ? MakeUniqueFolderName(Label(node), newParent, node) : "";
  notifier_.Tell([node](ListObserver& o) { o.WillMove(node); });
  const bool moved = tree_.Move(node, newParent, after);
  // The name is set before Moved is told, so observers read the final label. Moved follows
  // WillMove even if the tree refused the move.
  if (moved && rename) tree_.Find(node)->name = std::move(name);
  notifier_.Tell([node](ListObserver& o) { o.Moved(node); });
  return moved;
}

const std::string& FavoriteList::Label(NodeId node) const {
  const NodeTree::Node* found = Contains(node) ? tree_.Find(node) : nullptr;
  return found ? found->name : kNoText;
}

const std::string& FavoriteList::Address(NodeId node) const {
  const NodeTree::Node* found = Contains(node) ? tree_.Find(node) : nullptr;
  if (!found || found->payload == kGroupPayload) return kNoText;
  // The reference points into the link table; appending a favorite may reallocate the table and
  // invalidate it, so copy the text before adding.
  return links_[static_cast<std::size_t>(found->payload)];
}

bool FavoriteList::IsOpen(NodeId node) const {
  const NodeTree::Node* found = Contains(node) ? tree_.Find(node) : nullptr;
  return found && found->open;
}

void FavoriteList::SetOpen(NodeId node, bool open) {
  NodeTree::Node* found = Contains(node) ? tree_.Find(node) : nullptr;
  if (!found || found->open == open) return;
  found->open = open;
  notifier_.Tell([node](ListObserver& o) { o.Changed(node); });
}

}  // namespace lanternix::model
