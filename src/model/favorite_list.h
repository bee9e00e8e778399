// The favorites: a link table (addresses, code-page bytes; entries are only
// appended and never removed or reused during the run) and a tree of folders
// (payload kGroupPayload, name, expanded flag, children) and favorites (payload
// = index into the link table, label = name).
//
// Owned by the reading session (app/session); GUI thread only. Every change is
// told to the attached observers (list_observer.h).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/list_observer.h"
#include "model/node_tree.h"

namespace lanternix::model {

// 我的收藏 in the code page: the default folder.
inline constexpr std::string_view kDefaultFavoritesFolder = "\xCE\xD2\xB5\xC4\xCA\xD5\xB2\xD8";

class FavoriteList {
 public:
  // A collapsed folder; with `unique` the name first passes MakeUniqueFolderName.
  NodeId AddFolder(std::string_view name, bool unique, NodeId parent = kTopLevel, NodeId after = kInsertLast);
  // Appends the address to the link table and creates the favorite node. Does
  // not save; see AddFavorite in favorites_file.h.
  NodeId AppendFavorite(std::string_view name, std::string_view address, NodeId parent = kTopLevel,
                        NodeId after = kInsertLast);
  std::string MakeUniqueFolderName(std::string_view name, NodeId parent, NodeId exclude = kNoNode) const;
  // Renames a folder uniquely among its siblings (itself excluded), or a
  // favorite as given. Returns the name given.
  std::string Rename(NodeId node, std::string_view name);
  // Removes the node with its subtree; link table entries stay.
  void Remove(NodeId node);
  bool Move(NodeId node, NodeId newParent, NodeId after = kInsertLast);
  // Removes every node; link table entries stay.
  void Clear() {
    notifier_.Reshape([this] { tree_.Clear(); });
  }
  // Runs change() (a load) as one change the observers hear as a clear.
  template <class Change>
  void Reshape(Change&& change) {
    notifier_.Reshape(std::forward<Change>(change));
  }
  void Attach(ListObserver* observer) { notifier_.Attach(observer); }
  void Detach(ListObserver* observer) { notifier_.Detach(observer); }

  const NodeTree& tree() const { return tree_; }
  const std::vector<NodeId>& Children(NodeId node) const { return tree_.Children(node); }
  NodeId Parent(NodeId node) const { return tree_.Parent(node); }
  bool Contains(NodeId node) const { return node != kTopLevel && tree_.Contains(node); }
  bool IsFolder(NodeId node) const { return Contains(node) && tree_.IsGroup(node); }
  bool Empty() const { return tree_.Empty(); }
  const std::string& Label(NodeId node) const;
  // The favorite's address ("" for a folder or a missing node).
  const std::string& Address(NodeId node) const;
  bool IsOpen(NodeId node) const;
  void SetOpen(NodeId node, bool open);

  const std::vector<std::string>& links() const { return links_; }

 private:
  NodeId InsertNode(NodeId parent, NodeId after, int payload, std::string name);

  std::vector<std::string> links_;
  NodeTree tree_;
  ListNotifier notifier_;
};

}  // namespace lanternix::model
