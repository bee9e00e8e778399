// The user's subscription: a table of channel records addressed by slot index
// for the whole run, and a tree of groups and channel nodes over it.
//
// A channel is always appended to the table; a removed channel's slot stays
// with Deleted set and is never reused, so indices kept elsewhere (worker jobs,
// list rows, popup entries) stay valid. Only Clear() empties the table. A group
// node's label is its name; a channel node's label is ChannelLabel of its record.
//
// Owned by the reading session (app/session); the GUI thread reads and changes
// it, and every change is told to the attached observers (list_observer.h).
// Other threads work on copies of records. Errors: operations on a missing
// node do nothing and return kNoNode / false.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/channel_info.h"
#include "model/data_file_locks.h"
#include "model/list_observer.h"
#include "model/node_tree.h"
#include "platform/xml_guard.h"

namespace lanternix::model {

// The deepest node level (top-level nodes at 1) a list may reach: what
// config.xml holds within the XML nesting limit, with config and tree above the
// nodes and a channel's values below them. Moves and copies that would nest
// deeper are refused, and a deeper file loads as damaged.
inline constexpr int kMaxChannelListDepth = platform::kMaxXmlNesting - 3;

class ChannelList {
 public:
  // Appends a copy of the record (Deleted cleared) and creates its node under
  // the parent after the given sibling; the record's `item` is the new node.
  // Does not set bold.
  NodeId AppendChannel(const ChannelInfo& record, NodeId parent = kTopLevel, NodeId after = kInsertLast);
  // A collapsed group; with `unique` the name first passes MakeUniqueGroupName.
  NodeId AddGroup(std::string_view name, bool unique, NodeId parent = kTopLevel, NodeId after = kInsertLast);
  // A name that no child of the parent other than `exclude` displays (channels
  // compared by their full label, counts included), by a single pass.
  std::string MakeUniqueGroupName(std::string_view name, NodeId parent, NodeId exclude = kNoNode) const;
  // Sets Deleted on every channel in the node's subtree, deletes their data
  // files when asked (a file that cannot be deleted does not stop the removal)
  // and removes the nodes.
  void RemoveSubtree(NodeId node, bool deleteFiles, DataFileLocks& dataFileLock);
  // Moves the node with its subtree under the new parent after the given
  // sibling. Refused onto the node itself or its subtree, and where the subtree
  // would reach below kMaxChannelListDepth. A moved group's name is made
  // unique under the new parent with the node itself excluded.
  bool MoveNode(NodeId node, NodeId newParent, NodeId after = kInsertLast);
  // Copies a node of another list with its subtree: groups keep their open
  // state and get names unique among their new siblings; channel records are
  // copied whole into new slots (NewCount and Deleted start at 0). Returns the
  // new node, or kNoNode when the copy would reach below kMaxChannelListDepth.
  NodeId CopySubtree(const ChannelList& source, NodeId sourceNode, NodeId parent = kTopLevel,
                     NodeId after = kInsertLast);
  // Removes every node and empties the table.
  void Clear();
  // Runs change() (a load, several copies) as one change the observers hear
  // as a clear.
  template <class Change>
  void Reshape(Change&& change) {
    notifier_.Reshape(std::forward<Change>(change));
  }
  void Attach(ListObserver* observer) { notifier_.Attach(observer); }
  void Detach(ListObserver* observer) { notifier_.Detach(observer); }

  int RecordCount() const { return static_cast<int>(records_.size()); }
  // Callers check the index against RecordCount() and Deleted before use, and
  // call RecordChanged after changing a record in place.
  ChannelInfo& Record(int index) { return records_.at(static_cast<std::size_t>(index)); }
  const ChannelInfo& Record(int index) const { return records_.at(static_cast<std::size_t>(index)); }
  // Stores a document's counts in the record and makes the node bold while
  // unread items remain.
  void SetCounts(int index, int allCount, int unreadCount);
  // Tells the observers that the record at the index (its name, counts) changed.
  void RecordChanged(int index);

  const NodeTree& tree() const { return tree_; }
  const std::vector<NodeId>& Children(NodeId node) const { return tree_.Children(node); }
  NodeId Parent(NodeId node) const { return tree_.Parent(node); }
  bool Contains(NodeId node) const { return node != kTopLevel && tree_.Contains(node); }
  bool IsGroup(NodeId node) const { return Contains(node) && tree_.IsGroup(node); }
  // kGroupPayload for a group, the table index for a channel.
  int Payload(NodeId node) const;
  std::string Label(NodeId node) const;
  // Renames a group to a name unique among its siblings (itself excluded);
  // returns the name given.
  std::string RenameGroup(NodeId group, std::string_view name);
  bool IsOpen(NodeId node) const;
  void SetOpen(NodeId node, bool open);
  bool IsBold(NodeId node) const;
  void SetBold(NodeId node, bool bold);
  // Table indices of the channels in the node's subtree, in tree order.
  std::vector<int> ChannelsInSubtree(NodeId node) const;

 private:
  NodeId CopyNode(const ChannelList& source, NodeId sourceNode, NodeId parent, NodeId after);
  void TellChanged(NodeId node);

  std::vector<ChannelInfo> records_;
  NodeTree tree_;
  ListNotifier notifier_;
};

}  // namespace lanternix::model
