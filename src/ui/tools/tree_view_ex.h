// CTreeViewEx: the tree view shared by the channel tree and the favorites
// tree, over a NodeTreeModel. It adds:
// - selection notices: a left click on a node notifies even when the node was
//   selected already; keyboard and program changes notify; a change made by
//   the mouse notifies once (through the click);
// - renaming by command only (StartRename); the editor holds 127 characters;
// - dragging nodes with the mouse: the drop positions are the top edge of a
//   row (before it), a group (last in it), a channel (after it) and the empty
//   area below the last node (last at the top level); no drop onto the dragged
//   node's own subtree. Hovering 750 ms selects and expands; near the edges
//   the view scrolls, faster the further out the cursor is;
// - a partner tree: drags starting here are tracked and dropped by the
//   partner, which copies what it receives;
// - its own selection colours and a text drawn while the tree is empty.
//
// GUI thread only. The model must be set before use and outlive the view.
#pragma once

#include <QLabel>
#include <QTimer>
#include <QTreeView>
#include <memory>

#include "model/node_tree.h"
#include "ui/tools/node_tree_model.h"

namespace lanternix::ui {

// Where a drag would drop at a point of the view.
struct DropTarget {
  enum class Mark { None, Before, After };
  bool valid = false;
  model::NodeId parent = model::kTopLevel;
  model::NodeId after = model::kInsertLast;
  model::NodeId highlight = model::kNoNode;
  Mark mark = Mark::None;
  model::NodeId markNode = model::kNoNode;
  bool intoGroup = false;  // the last place in a group
};

class CTreeViewEx : public QTreeView {
  Q_OBJECT

 public:
  static constexpr int kHoverMilliseconds = 750;
  static constexpr int kScrollMilliseconds = 25;
  static constexpr int kEdge = 10;
  static constexpr int kMaxNameLength = 127;

  explicit CTreeViewEx(QWidget* parent);

  void SetNodeModel(NodeTreeModel* model);
  NodeTreeModel* nodeModel() const { return nodeModel_; }

  model::NodeId SelectedNode() const;
  bool HasSelectedNode() const { return SelectedNode() != model::kNoNode; }
  // The selected group, else the selected leaf's parent, else the top level.
  model::NodeId SelectedGroup() const;
  // A program change of the selection; it notifies.
  void SelectNode(model::NodeId node);
  void StartRename();
  // Editing started any other way is refused.
  using QTreeView::edit;
  void ExpandAll(bool expand);

  void SetPartner(CTreeViewEx* partner) { partner_ = partner; }
  CTreeViewEx* partner() const { return partner_; }
  void SetEmptyText(const QString& text);
  const QString& emptyText() const { return emptyText_; }
  // No selection notices (picker trees).
  void SetNotifySelection(bool notify) { notifySelection_ = notify; }

  // The drop position at a point of the viewport while `dragged` is dragged.
  DropTarget TargetAt(QPoint point, model::NodeId dragged) const;
  // Drops the node as the target says (the drag's last step); true when moved.
  bool DropNode(model::NodeId dragged, const DropTarget& target);
  bool dragging() const { return dragging_; }
  const DropTarget& currentTarget() const { return target_; }

  // The scroll step for a cursor `outside` pixels past the inner edge line:
  // every n-th tick, n = 6 - outside / 20, at least 1.
  static int ScrollEveryNthTick(int outside);

 signals:
  // The user or the program selected a node (also the same one again).
  void nodeSelected();
  // A node was moved by a drop.
  void nodeMoved(model::NodeId node);

 protected:
  // A node of the source tree dropped here by a partner drag.
  virtual void DropFromOtherTree(CTreeViewEx* source, model::NodeId node, const DropTarget& target);

  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  friend class TreeColoursDelegate;
  void RestoreExpansion(const QModelIndex& parent = {});
  void UpdateSelectionPalette(bool focused);
  void BeginDrag(model::NodeId node);
  void ShowDragImage(model::NodeId node);
  void MoveDragImage(QPoint global);
  void TrackDrag(CTreeViewEx* source, model::NodeId node, QPoint point);
  void FinishDrag(QPoint point, bool cancelled);
  // The tree that follows this tree's drags: the partner when there is one.
  CTreeViewEx* tracker() { return partner_ ? partner_ : this; }
  // Ends this tree's drag; the point is in the tracker's viewport.
  void EndDrag(QPoint point, bool cancelled);
  void OnHover();
  void OnScrollTick();
  void SetTarget(const DropTarget& target);

  NodeTreeModel* nodeModel_ = nullptr;
  CTreeViewEx* partner_ = nullptr;
  QString emptyText_;
  bool notifySelection_ = true;
  bool mouseSelecting_ = false;
  bool renameByCommand_ = false;

  // Drag state: in the tree that tracks the drag (the partner when set).
  QPoint pressPoint_;
  model::NodeId pressNode_ = model::kNoNode;
  bool dragging_ = false;
  CTreeViewEx* dragSource_ = nullptr;
  model::NodeId dragged_ = model::kNoNode;
  DropTarget target_;
  QPoint lastPoint_;
  std::unique_ptr<QLabel> dragImage_;
  QTimer hoverTimer_;
  QTimer scrollTimer_;
  int scrollTicks_ = 0;
};

}  // namespace lanternix::ui
