// An ordered forest of nodes with stable identifiers, the shape shared by the
// channel list and the favorites. Each node carries a payload (kGroupPayload for
// a group or folder, else an index into its owner's table), a name, an open
// (expanded) flag, a bold flag and ordered children. Only group nodes have
// children. Identifiers are never reused while the tree lives, so a removed
// node's id stays invalid.
//
// The pseudo node kTopLevel is the parent of the top-level nodes. Positions are
// given as "insert after": a sibling id, kInsertFirst or kInsertLast (an id that
// is not a child of the parent also means last).
//
// A plain value owned by its list; not thread-safe (the GUI thread owns it).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lanternix::model {

using NodeId = std::uint32_t;
inline constexpr NodeId kTopLevel = 0;
inline constexpr NodeId kNoNode = 0;  // "no node to exclude", "no node found"
inline constexpr NodeId kInsertFirst = 0xFFFFFFFEu;
inline constexpr NodeId kInsertLast = 0xFFFFFFFFu;
inline constexpr int kGroupPayload = -1;

class NodeTree {
 public:
  struct Node {
    NodeId parent = kTopLevel;
    int payload = kGroupPayload;
    std::string name;
    bool open = false;
    bool bold = false;
    std::vector<NodeId> children;
  };

  NodeTree();

  // kNoNode when the parent does not exist or is not a group.
  NodeId Insert(NodeId parent, NodeId after, int payload, std::string name);
  // Removes the node with its subtree (kTopLevel: every node).
  void Remove(NodeId node);
  // Moves the node with its subtree; false (nothing changes) when the new parent
  // is the node, lies in its subtree, is missing or is not a group.
  bool Move(NodeId node, NodeId newParent, NodeId after);
  void Clear();

  bool Contains(NodeId node) const { return nodes_.count(node) != 0; }
  const Node* Find(NodeId node) const;
  Node* Find(NodeId node);
  // Children of a node (empty for a missing one).
  const std::vector<NodeId>& Children(NodeId node) const;
  NodeId Parent(NodeId node) const;
  bool IsGroup(NodeId node) const;
  bool IsInSubtree(NodeId node, NodeId root) const;
  // Level of a node: 0 for the top level itself, 1 for a top-level node.
  int Level(NodeId node) const;
  // Levels the subtree spans, the node itself counted (without recursion).
  int Height(NodeId node) const;
  // The node and all its descendants, depth first in tree order.
  std::vector<NodeId> Subtree(NodeId node) const;
  bool Empty() const { return Children(kTopLevel).empty(); }
  // The row among the parent's children that Insert(parent, after, ...) gives
  // the new node; -1 when the parent is missing or not a group.
  int InsertRow(NodeId parent, NodeId after) const;

  // The sibling-unique naming rule: walk the parent's children once; each child
  // other than `exclude` whose label equals the candidate makes the candidate
  // name + "(counter)", counting from 1.
  std::string MakeUniqueName(std::string_view name, NodeId parent, NodeId exclude,
                             const std::function<std::string(NodeId)>& label) const;

 private:
  void InsertChild(Node& parent, NodeId child, NodeId after);
  void Detach(NodeId node);

  std::unordered_map<NodeId, Node> nodes_;
  NodeId nextId_ = 1;
};

}  // namespace lanternix::model
