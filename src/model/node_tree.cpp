/*
 * Keeps the tree as a table from id to node, in which each node names its parent and lists its
 * children in order. Every link is thus stored on both sides, and Insert, Move and Remove have to
 * change both together. kTopLevel is a real entry, put in by the constructor and again by Clear,
 * so lookups and upward walks can count on it. Walks downward use a list of pending nodes instead
 * of recursion, so a deep tree does not use up the call stack.
 */
#include "model/node_tree.h"

#include <algorithm>

namespace lanternix::model {

NodeTree::NodeTree() { nodes_.emplace(kTopLevel, Node{}); }

const NodeTree::Node* NodeTree::Find(NodeId node) const {
  const auto found = nodes_.find(node);
  return found == nodes_.end() ? nullptr : &found->second;
}

NodeTree::Node* NodeTree::Find(NodeId node) {
  const auto found = nodes_.find(node);
  return found == nodes_.end() ? nullptr : &found->second;
}

// The result refers to the node's own list, so copy it before inserting, moving or removing while
// going through it. An unknown id gives a shared empty list.
const std::vector<NodeId>& NodeTree::Children(NodeId node) const {
  static const std::vector<NodeId> kNone;
  const Node* found = Find(node);
  return found ? found->children : kNone;
}

NodeId NodeTree::Parent(NodeId node) const {
  const Node* found = Find(node);
  // Answering kTopLevel for an unknown id makes upward walks end; Level therefore gives 1 for such
  // an id.
  return found ? found->parent : kTopLevel;
}

bool NodeTree::IsGroup(NodeId node) const {
  const Node* found = Find(node);
  return found && found->payload == kGroupPayload;
}

bool NodeTree::IsInSubtree(NodeId node, NodeId root) const {
  if (!Contains(node) || !Contains(root)) return false;
  for (NodeId at = node;; at = Parent(at)) {
    // Tested before the stop at kTopLevel, so a node is in its own subtree and every known node is
    // in that of kTopLevel.
    if (at == root) return true;
    if (at == kTopLevel) return false;
  }
}

int NodeTree::Level(NodeId node) const {
  int level = 0;
  for (NodeId at = node; at != kTopLevel; at = Parent(at)) ++level;
  return level;
}

// The starting node counts as 1, so a leaf has height 1 and a group holding only leaves has height
// 2.
int NodeTree::Height(NodeId node) const {
  int height = 0;
  std::vector<std::pair<NodeId, int>> pending{{node, 1}};
  while (!pending.empty()) {
    const auto [at, level] = pending.back();
    pending.pop_back();
    height = std::max(height, level);
    for (NodeId child : Children(at)) pending.emplace_back(child, level + 1);
  }
  return height;
}

std::vector<NodeId> NodeTree::Subtree(NodeId node) const {
  std::vector<NodeId> out;
  if (!Contains(node)) return out;
  std::vector<NodeId> pending{node};
  while (!pending.empty()) {
    const NodeId at = pending.back();
    pending.pop_back();
    if (at != kTopLevel) out.push_back(at);
    const auto& children = Children(at);
    // Pushed in reverse so that the first child is taken next. For A with children B and C, and D
    // under B, the result is A, B, D, C: parents before their children, siblings in order.
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return out;
}

void NodeTree::InsertChild(Node& parent, NodeId child, NodeId after) {
  auto& siblings = parent.children;
  if (after == kInsertFirst) {
    siblings.insert(siblings.begin(), child);
    return;
  }
  // Goes right behind `after`, or to the end when `after` is not among the siblings.
  const auto at = std::find(siblings.begin(), siblings.end(), after);
  siblings.insert(at == siblings.end() ? siblings.end() : at + 1, child);
}

// Foretells the row that InsertChild will use, so the two must follow the same rules. The siblings
// are counted as they stand, including a node that is about to move within this parent. -1 means
// that the parent cannot take children.
int NodeTree::InsertRow(NodeId parent, NodeId after) const {
  const Node* parentNode = Find(parent);
  if (!parentNode || parentNode->payload != kGroupPayload) return -1;
  const auto& siblings = parentNode->children;
  if (after == kInsertFirst) return 0;
  const auto at = std::find(siblings.begin(), siblings.end(), after);
  return static_cast<int>(at == siblings.end() ? siblings.size() : at - siblings.begin() + 1);
}

NodeId NodeTree::Insert(NodeId parent, NodeId after, int payload, std::string name) {
  Node* parentNode = Find(parent);
  if (!parentNode || parentNode->payload != kGroupPayload) return kNoNode;
  // Clear does not reset the counter, so an id from before it is not given to a new node.
  const NodeId id = nextId_++;
  InsertChild(*parentNode, id, after);
  Node node;
  node.parent = parent;
  node.payload = payload;
  node.name = std::move(name);
  nodes_.emplace(id, std::move(node));
  return id;
}

// Changes only the parent's list; the node's entry and its parent field are left for Move or
// Remove to deal with.
void NodeTree::Detach(NodeId node) {
  Node* parent = Find(Parent(node));
  if (!parent) return;
  auto& siblings = parent->children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
}

void NodeTree::Remove(NodeId node) {
  if (!Contains(node)) return;
  // Collected before any link is cut, since the walk needs the child lists. Subtree leaves
  // kTopLevel out, so removing kTopLevel empties the tree but keeps its root.
  const std::vector<NodeId> doomed = Subtree(node);
  if (node == kTopLevel) {
    nodes_[kTopLevel].children.clear();
  } else {
    Detach(node);
  }
  for (NodeId id : doomed) nodes_.erase(id);
}

bool NodeTree::Move(NodeId node, NodeId newParent, NodeId after) {
  // A node moved into its own subtree would form a ring cut off from kTopLevel, and Level would
  // never end.
  if (node == kTopLevel || !Contains(node) || !IsGroup(newParent) || IsInSubtree(newParent, node)) return false;
  // Once detached, the node could not be found as its own predecessor and would land at the end: a
  // in [a, b, c] would give [b, c, a].
  if (after == node && newParent == Parent(node)) return true;  // already there
  Detach(node);
  InsertChild(*Find(newParent), node, after);
  Find(node)->parent = newParent;
  return true;
}

void NodeTree::Clear() {
  nodes_.clear();
  nodes_.emplace(kTopLevel, Node{});
}

std::string NodeTree::MakeUniqueName(std::string_view name, NodeId parent, NodeId exclude,
                                     const std::function<std::string(NodeId)>& label) const {
  std::string candidate(name);
  int counter = 1;
  for (NodeId child : Children(parent)) {
    // `exclude` is for a node being renamed, which should not collide with its own present name.
    if (child == exclude || label(child) != candidate) continue;
    candidate = std::string(name) + "(" + std::to_string(counter++) + ")";
  }
  return candidate;
}

}  // namespace lanternix::model
