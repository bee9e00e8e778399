/*
 * Keeps a table of channel records and the tree over it in step. A channel node's payload is its
 * slot index and the record's item points back to the node, while a group carries kGroupPayload
 * and has no record. Adding, moving and removing first check their arguments, then announce the
 * change, carry it out and report it, so observers hear nothing of an edit those checks refuse.
 */
#include "model/channel_list.h"

#include <algorithm>

#include "model/data_file.h"

namespace lanternix::model {
namespace {

// Takes two trees because a copied node may belong to another list. A parent at level 3 and a
// height of 2 give 5 as the deepest level reached.
bool FitsUnder(const NodeTree& parentTree, NodeId parent, const NodeTree& tree, NodeId node) {
  return parentTree.Level(parent) + tree.Height(node) <= kMaxChannelListDepth;
}

}  // namespace

NodeId ChannelList::AppendChannel(const ChannelInfo& record, NodeId parent, NodeId after) {
  const int row = tree_.InsertRow(parent, after);
  if (row < 0) return kNoNode;
  notifier_.Tell([&](ListObserver& o) { o.WillAdd(parent, row); });
  // The size before push_back is the slot the record will get: with 3 records the node's payload
  // is 3. Nothing may be appended in between.
  const int index = RecordCount();
  const NodeId node = tree_.Insert(parent, after, index, {});
  ChannelInfo copy = record;
  copy.Deleted = 0;
  copy.item = node;
  records_.push_back(std::move(copy));
  notifier_.Tell([&](ListObserver& o) { o.Added(node); });
  return node;
}

NodeId ChannelList::AddGroup(std::string_view name, bool unique, NodeId parent, NodeId after) {
  const int row = tree_.InsertRow(parent, after);
  if (row < 0) return kNoNode;
  std::string groupName = unique ? MakeUniqueGroupName(name, parent) : std::string(name);
  notifier_.Tell([&](ListObserver& o) { o.WillAdd(parent, row); });
  const NodeId node = tree_.Insert(parent, after, kGroupPayload, std::move(groupName));
  notifier_.Tell([&](ListObserver& o) { o.Added(node); });
  return node;
}

std::string ChannelList::MakeUniqueGroupName(std::string_view name, NodeId parent, NodeId exclude) const {
  return tree_.MakeUniqueName(name, parent, exclude, [this](NodeId node) { return Label(node); });
}

void ChannelList::RemoveSubtree(NodeId node, bool deleteFiles, DataFileLocks& dataFileLock) {
  if (!Contains(node)) return;
  notifier_.Tell([&](ListObserver& o) { o.WillRemove(node); });
  // The indices are gathered while the nodes still exist, so this must come before tree_.Remove.
  // Clearing item cuts the link from the slot, which stays, to the node about to go.
  for (int index : ChannelsInSubtree(node)) {
    ChannelInfo& record = records_[static_cast<std::size_t>(index)];
    record.Deleted = 1;
    record.item = kNoNode;
    if (deleteFiles) DeleteDataFile(record.link, dataFileLock);
  }
  tree_.Remove(node);
  notifier_.Tell([&](ListObserver& o) { o.Removed(node); });
}

bool ChannelList::MoveNode(NodeId node, NodeId newParent, NodeId after) {
  if (!Contains(node) || !FitsUnder(tree_, newParent, tree_, node)) return false;
  if (node == newParent || tree_.IsInSubtree(newParent, node) || !tree_.IsGroup(newParent)) return false;
  const bool rename = tree_.IsGroup(node);
  // Chosen before the move but stored only if it succeeds. Excluding the node lets a group that
  // stays under its parent keep its name.
  std::string name = rename ? MakeUniqueGroupName(tree_.Find(node)->name, newParent, node) : "";
  notifier_.Tell([&](ListObserver& o) { o.WillMove(node); });
  const bool moved = tree_.Move(node, newParent, after);
  if (moved && rename) tree_.Find(node)->name = std::move(name);
  // Told even when the tree refused the move, so that each WillMove is followed by a Moved.
  notifier_.Tell([&](ListObserver& o) { o.Moved(node); });
  return moved;
}

NodeId ChannelList::CopySubtree(const ChannelList& source, NodeId sourceNode, NodeId parent, NodeId after) {
  // The depth of the whole subtree is checked once here; CopyNode recurses without checking it
  // again.
  if (!source.Contains(sourceNode) || !tree_.IsGroup(parent) || !FitsUnder(tree_, parent, source.tree_, sourceNode))
    return kNoNode;
  NodeId copy = kNoNode;
  notifier_.Reshape([&] { copy = CopyNode(source, sourceNode, parent, after); });
  return copy;
}

NodeId ChannelList::CopyNode(const ChannelList& source, NodeId sourceNode, NodeId parent, NodeId after) {
  const NodeTree::Node& from = *source.tree_.Find(sourceNode);
  NodeId copy = kNoNode;
  if (from.payload == kGroupPayload) {
    copy = AddGroup(from.name, true, parent, after);
    tree_.Find(copy)->open = from.open;
    // Appending each child last keeps the source order; `after` places only the topmost copy.
    for (NodeId child : from.children) CopyNode(source, child, copy, kInsertLast);
  } else {
    ChannelInfo record = source.Record(from.payload);
    // AppendChannel resets Deleted and item but not NewCount, so the popup's count is cleared
    // here.
    record.NewCount = 0;
    copy = AppendChannel(record, parent, after);
  }
  if (copy != kNoNode) tree_.Find(copy)->bold = from.bold;
  return copy;
}

void ChannelList::Clear() {
  notifier_.Reshape([this] {
    records_.clear();
    tree_.Clear();
  });
}

void ChannelList::SetCounts(int index, int allCount, int unreadCount) {
  if (index < 0 || index >= RecordCount()) return;
  ChannelInfo& record = records_[static_cast<std::size_t>(index)];
  record.AllNewsNum = allCount;
  record.UnReadNewsNum = unreadCount;
  // A removed channel's slot still takes the counts, but it has no node to make bold and nobody is
  // told.
  if (NodeTree::Node* found = Contains(record.item) ? tree_.Find(record.item) : nullptr) found->bold = unreadCount != 0;
  TellChanged(record.item);
}

void ChannelList::RecordChanged(int index) {
  if (index >= 0 && index < RecordCount()) TellChanged(records_[static_cast<std::size_t>(index)].item);
}

void ChannelList::TellChanged(NodeId node) {
  if (Contains(node)) notifier_.Tell([node](ListObserver& o) { o.Changed(node); });
}

int ChannelList::Payload(NodeId node) const {
  const NodeTree::Node* found = tree_.Find(node);
  // A missing node also yields kGroupPayload, so this value alone does not prove that a group
  // exists.
  return found ? found->payload : kGroupPayload;
}

std::string ChannelList::Label(NodeId node) const {
  const NodeTree::Node* found = tree_.Find(node);
  if (!found) return {};
  if (found->payload == kGroupPayload) return found->name;
  // Built from the record at each call, so new counts show without any change to the node.
  return ChannelLabel(Record(found->payload));
}

std::string ChannelList::RenameGroup(NodeId group, std::string_view name) {
  if (!IsGroup(group)) return {};
  // The result may differ from the name asked for, which is why it is returned; an empty text
  // means the node is not a group.
  std::string unique = MakeUniqueGroupName(name, Parent(group), group);
  tree_.Find(group)->name = unique;
  TellChanged(group);
  return unique;
}

bool ChannelList::IsOpen(NodeId node) const {
  const NodeTree::Node* found = tree_.Find(node);
  return found && found->open;
}

void ChannelList::SetOpen(NodeId node, bool open) {
  NodeTree::Node* found = Contains(node) ? tree_.Find(node) : nullptr;
  // An unchanged state returns before TellChanged, so observers get no notice for it.
  if (!found || found->open == open) return;
  found->open = open;
  TellChanged(node);
}

bool ChannelList::IsBold(NodeId node) const {
  const NodeTree::Node* found = tree_.Find(node);
  return found && found->bold;
}

void ChannelList::SetBold(NodeId node, bool bold) {
  NodeTree::Node* found = Contains(node) ? tree_.Find(node) : nullptr;
  if (!found || found->bold == bold) return;
  found->bold = bold;
  TellChanged(node);
}

std::vector<int> ChannelList::ChannelsInSubtree(NodeId node) const {
  std::vector<int> indices;
  for (NodeId id : tree_.Subtree(node)) {
    const int payload = Payload(id);
    // Groups are left out here: payloads of group, 4, group, 2 give the indices 4 and 2.
    if (payload != kGroupPayload) indices.push_back(payload);
  }
  return indices;
}

}  // namespace lanternix::model
