// Dragging nodes in a CTreeViewEx: where a drop would go, the drop itself, the
// hover expansion, the scrolling near the edges and the picture that follows
// the cursor.
#include <QCursor>
#include <QLabel>
#include <QScrollBar>
#include <algorithm>

#include "ui/tools/tree_view_ex.h"

namespace lanternix::ui {

// A picture of the dragged row that follows the cursor, 10 pixels up and left.
void CTreeViewEx::ShowDragImage(model::NodeId node) {
  // A row that is not laid out has an empty rectangle; the drag then runs without a picture, which
  // MoveDragImage allows for.
  const QRect row = visualRect(nodeModel_->IndexOf(node));
  if (!row.isValid()) return;
  dragImage_ = std::make_unique<QLabel>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
  dragImage_->setObjectName(QStringLiteral("DragImage"));
  // The picture starts up and left of the cursor and so lies under it; it has to let mouse events
  // through.
  dragImage_->setAttribute(Qt::WA_TransparentForMouseEvents);
  dragImage_->setWindowOpacity(0.7);
  dragImage_->setPixmap(viewport()->grab(row));
  MoveDragImage(QCursor::pos());
  dragImage_->show();
}

void CTreeViewEx::MoveDragImage(QPoint global) {
  if (dragImage_) dragImage_->move(global - QPoint(kEdge, kEdge));
}

void CTreeViewEx::BeginDrag(model::NodeId node) {
  // Taken before dragging_ is set, because grab paints the row through the delegate, which treats
  // a selected row differently during a drag.
  ShowDragImage(node);
  dragging_ = true;
  dragged_ = node;
  CTreeViewEx* tracking = tracker();
  // Both trees hold the drag: the flag in the source routes its mouse events, the one in the
  // tracker drives the target and its painting. Without a partner they are the same object.
  tracking->dragSource_ = this;
  tracking->dragged_ = node;
  tracking->dragging_ = true;
  tracking->target_ = {};
  tracking->scrollTicks_ = 0;
  tracking->scrollTimer_.start();
  viewport()->setCursor(Qt::ArrowCursor);
}

void CTreeViewEx::TrackDrag(CTreeViewEx* source, model::NodeId node, QPoint point) {
  dragSource_ = source;
  dragged_ = node;
  lastPoint_ = point;
  // Restarted at each move, which puts off OnHover until the cursor has rested.
  hoverTimer_.start();
  // A node of another tree is never inside this tree's subtree.
  const DropTarget target = TargetAt(point, source == this ? node : model::kNoNode);
  // The viewport where the button went down keeps the mouse, so the cursor shape is set there.
  source->viewport()->setCursor(target.valid ? Qt::ArrowCursor : Qt::ForbiddenCursor);
  SetTarget(target);
}

// The source is reset after the drop, so with a partner its dragging() still returns true while
// DropFromOtherTree runs.
void CTreeViewEx::EndDrag(QPoint point, bool cancelled) {
  tracker()->FinishDrag(point, cancelled);
  dragging_ = false;
  dragImage_.reset();
  pressNode_ = model::kNoNode;
}

// Copies what the drop needs, then clears the state, so slots called by the drop find no drag in
// this tree. The target is worked out anew from the release point, since scrolling may have
// altered target_.
void CTreeViewEx::FinishDrag(QPoint point, bool cancelled) {
  hoverTimer_.stop();
  scrollTimer_.stop();
  CTreeViewEx* source = dragSource_ ? dragSource_ : this;
  source->viewport()->unsetCursor();
  const model::NodeId node = dragged_;
  const bool inside = viewport()->rect().contains(point);
  const DropTarget target = TargetAt(point, source == this ? node : model::kNoNode);
  dragging_ = false;
  dragSource_ = nullptr;
  dragged_ = model::kNoNode;
  SetTarget({});
  if (cancelled || !inside) return;
  if (source != this) {
    DropFromOtherTree(source, node, target);
  } else {
    DropNode(node, target);
  }
}

void CTreeViewEx::DropFromOtherTree(CTreeViewEx*, model::NodeId, const DropTarget&) {}

DropTarget CTreeViewEx::TargetAt(QPoint point, model::NodeId dragged) const {
  DropTarget target;
  if (!viewport()->rect().contains(point)) return target;
  const model::NodeTree& nodes = nodeModel_->nodes();
  const QModelIndex index = indexAt(point);
  // The defaults already mean last at the top level.
  if (!index.isValid()) {
    target.valid = true;
    return target;
  }
  const model::NodeId node = nodeModel_->NodeOf(index);
  // valid stays false, so TrackDrag shows the forbidden cursor and DropNode refuses.
  if (dragged != model::kNoNode && (node == dragged || nodes.IsInSubtree(node, dragged))) {
    target.parent = node;
    return target;
  }
  target.valid = true;
  const QRect row = visualRect(index);
  // The edge is two pixels high: with row.top() at 40, y 40 and 41 mean before the row. For
  // siblings A, B, C the edge of C gives after = B, the edge of A gives kInsertFirst.
  if (point.y() <= row.top() + 1) {
    target.parent = nodes.Parent(node);
    const auto& siblings = nodes.Children(target.parent);
    const auto at = std::find(siblings.begin(), siblings.end(), node);
    target.after = at == siblings.begin() ? model::kInsertFirst : *(at - 1);
    target.highlight = at == siblings.begin() ? model::kNoNode : *(at - 1);
    target.mark = DropTarget::Mark::Before;
    target.markNode = node;
  } else if (nodes.IsGroup(node)) {
    target.parent = node;
    target.highlight = node;
    target.intoGroup = true;
  } else {
    target.parent = nodes.Parent(node);
    target.after = node;
    target.highlight = node;
    target.mark = DropTarget::Mark::After;
    target.markNode = node;
  }
  return target;
}

bool CTreeViewEx::DropNode(model::NodeId dragged, const DropTarget& target) {
  const model::NodeTree& nodes = nodeModel_->nodes();
  if (!target.valid || !nodes.Contains(dragged) || target.parent == dragged ||
      nodes.IsInSubtree(target.parent, dragged)) {
    return false;
  }
  model::NodeId after = target.after;
  // Dropping B of A, B, C on the top edge of C gives after = B itself; A is used instead and the
  // order stays.
  if (after == dragged) {
    // "After myself" keeps the node where it is.
    const auto& siblings = nodes.Children(nodes.Parent(dragged));
    const auto at = std::find(siblings.begin(), siblings.end(), dragged);
    after = at == siblings.begin() ? model::kInsertFirst : *(at - 1);
  }
  setUpdatesEnabled(false);
  const bool moved = nodeModel_->MoveNode(dragged, target.parent, after);
  // Comes before the result is checked, so a refused move does not leave the view without
  // painting.
  setUpdatesEnabled(true);
  if (!moved) return false;
  const QModelIndex index = nodeModel_->IndexOf(dragged);
  // May emit nodeSelected, which then precedes nodeMoved.
  setCurrentIndex(index);
  expand(index);
  scrollTo(index);
  emit nodeMoved(dragged);
  return true;
}

void CTreeViewEx::SetTarget(const DropTarget& target) {
  target_ = target;
  viewport()->update();
}

void CTreeViewEx::OnHover() {
  const QModelIndex index = indexAt(lastPoint_);
  if (!index.isValid()) return;
  setCurrentIndex(index);
  expand(index);
}

// 45 gives 6 - 2 = 4, a step each 100 ms; from 100 on the result is 1, a step each 25 ms.
int CTreeViewEx::ScrollEveryNthTick(int outside) { return std::max(1, 6 - outside / 20); }

void CTreeViewEx::OnScrollTick() {
  ++scrollTicks_;
  // Read from the cursor itself, so scrolling goes on while the mouse is held still.
  const QPoint point = viewport()->mapFromGlobal(QCursor::pos());
  const QRect area = viewport()->rect();
  if (point.x() < area.left() - kEdge || point.x() > area.right() + kEdge) return;
  QScrollBar* bar = verticalScrollBar();
  if (point.y() < area.top() + kEdge && bar->value() > bar->minimum()) {
    // Counted from a line kEdge inside the viewport: y = -35 gives 45.
    if (scrollTicks_ % ScrollEveryNthTick(area.top() + kEdge - point.y()) == 0) {
      bar->setValue(bar->value() - 1);
      DropTarget target = target_;
      // Just the highlight moves to the row now at the edge; the drop place in target_ stays as
      // last tracked.
      target.highlight = nodeModel_->NodeOf(indexAt(QPoint(1, 1)));
      SetTarget(target);
    }
  } else if (point.y() > area.bottom() - kEdge && bar->value() < bar->maximum()) {
    if (scrollTicks_ % ScrollEveryNthTick(point.y() - (area.bottom() - kEdge)) == 0) {
      bar->setValue(bar->value() + 1);
      DropTarget target = target_;
      target.highlight = nodeModel_->NodeOf(indexAt(QPoint(1, area.bottom() - 1)));
      SetTarget(target);
    }
  }
  if (!area.contains(point)) return;
  QScrollBar* across = horizontalScrollBar();
  if (point.x() < area.left() + kEdge) across->setValue(across->value() - across->singleStep());
  if (point.x() > area.right() - kEdge) across->setValue(across->value() + across->singleStep());
}

}  // namespace lanternix::ui
