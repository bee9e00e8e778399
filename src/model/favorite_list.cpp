#include "model/favorite_list.h"

namespace lanternix::model {
namespace {

const std::string kNoText;

}  // namespace

NodeId FavoriteList::AddFolder(std::string_view name, bool unique, NodeId parent, NodeId after) {
  std::string folderName = unique ? MakeUniqueFolderName(name, parent) : std::string(name);
  return tree_.Insert(parent, after, kGroupPayload, std::move(folderName));
}

NodeId FavoriteList::AppendFavorite(std::string_view name, std::string_view address,
                                    NodeId parent, NodeId after) {
  if (!tree_.IsGroup(parent)) return kNoNode;
  links_.emplace_back(address);
  return tree_.Insert(parent, after, static_cast<int>(links_.size() - 1), std::string(name));
}

std::string FavoriteList::MakeUniqueFolderName(std::string_view name, NodeId parent,
                                               NodeId exclude) const {
  return tree_.MakeUniqueName(name, parent, exclude, [this](NodeId node) { return Label(node); });
}

std::string FavoriteList::Rename(NodeId node, std::string_view name) {
  if (!Contains(node)) return {};
  std::string newName = IsFolder(node) ? MakeUniqueFolderName(name, Parent(node), node)
                                       : std::string(name);
  tree_.Find(node)->name = newName;
  return newName;
}

bool FavoriteList::Move(NodeId node, NodeId newParent, NodeId after) {
  if (!Contains(node)) return false;
  const bool rename = IsFolder(node);
  std::string name = rename ? MakeUniqueFolderName(Label(node), newParent, node) : "";
  if (!tree_.Move(node, newParent, after)) return false;
  if (rename) tree_.Find(node)->name = std::move(name);
  return true;
}

const std::string& FavoriteList::Label(NodeId node) const {
  const NodeTree::Node* found = Contains(node) ? tree_.Find(node) : nullptr;
  return found ? found->name : kNoText;
}

const std::string& FavoriteList::Address(NodeId node) const {
  const NodeTree::Node* found = Contains(node) ? tree_.Find(node) : nullptr;
  if (!found || found->payload == kGroupPayload) return kNoText;
  return links_[static_cast<std::size_t>(found->payload)];
}

bool FavoriteList::IsOpen(NodeId node) const {
  const NodeTree::Node* found = Contains(node) ? tree_.Find(node) : nullptr;
  return found && found->open;
}

void FavoriteList::SetOpen(NodeId node, bool open) {
  if (NodeTree::Node* found = Contains(node) ? tree_.Find(node) : nullptr) found->open = open;
}

}  // namespace lanternix::model
