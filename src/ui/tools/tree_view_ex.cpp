#include "ui/tools/tree_view_ex.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

namespace lanternix::ui {

// Selected rows in the tree's own colours; a group that a drop would go into
// is drawn as selected.
class TreeColoursDelegate : public QStyledItemDelegate {
 public:
  explicit TreeColoursDelegate(CTreeViewEx* view) : QStyledItemDelegate(view), view_(view) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setMaxLength(CTreeViewEx::kMaxNameLength);
    return editor;
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const model::NodeId node = view_->nodeModel()->NodeOf(index);
    const bool dropInto = view_->dragging_ && view_->target_.intoGroup &&
                          view_->target_.highlight == node;
    const bool selected = (option->state & QStyle::State_Selected) && !view_->dragging_;
    if (!selected && !dropInto) return;
    option->state &= ~QStyle::State_Selected;
    const bool focused = view_->hasFocus() || dropInto;
    option->backgroundBrush = focused ? QColor(49, 107, 198) : QColor(205, 202, 198);
    option->palette.setColor(QPalette::Text, focused ? Qt::white : Qt::black);
  }

 private:
  CTreeViewEx* view_;
};

CTreeViewEx::CTreeViewEx(QWidget* parent) : QTreeView(parent) {
  setHeaderHidden(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setDragEnabled(false);
  setItemDelegate(new TreeColoursDelegate(this));
  UpdateSelectionPalette(false);
  hoverTimer_.setSingleShot(true);
  hoverTimer_.setInterval(kHoverMilliseconds);
  connect(&hoverTimer_, &QTimer::timeout, this, &CTreeViewEx::OnHover);
  scrollTimer_.setInterval(kScrollMilliseconds);
  connect(&scrollTimer_, &QTimer::timeout, this, &CTreeViewEx::OnScrollTick);
}

void CTreeViewEx::SetNodeModel(NodeTreeModel* model) {
  nodeModel_ = model;
  setModel(model);
  connect(this, &QTreeView::expanded, this,
          [this](const QModelIndex& index) { nodeModel_->SetOpen(nodeModel_->NodeOf(index), true); });
  connect(this, &QTreeView::collapsed, this,
          [this](const QModelIndex& index) { nodeModel_->SetOpen(nodeModel_->NodeOf(index), false); });
  connect(model, &QAbstractItemModel::modelReset, this, [this] { RestoreExpansion(); });
  connect(model, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex& parent, int, int) { RestoreExpansion(parent); });
  RestoreExpansion();
}

void CTreeViewEx::RestoreExpansion(const QModelIndex& parent) {
  const int rows = nodeModel_->rowCount(parent);
  for (int row = 0; row < rows; ++row) {
    const QModelIndex child = nodeModel_->index(row, 0, parent);
    if (nodeModel_->rowCount(child) == 0) continue;
    if (child.data(NodeTreeModel::kOpenRole).toBool() != isExpanded(child)) {
      setExpanded(child, child.data(NodeTreeModel::kOpenRole).toBool());
    }
    RestoreExpansion(child);
  }
}

model::NodeId CTreeViewEx::SelectedNode() const {
  if (!nodeModel_ || !selectionModel()) return model::kNoNode;
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  return selected.isEmpty() ? model::kNoNode : nodeModel_->NodeOf(selected.first());
}

void CTreeViewEx::SelectNode(model::NodeId node) {
  const QModelIndex index = nodeModel_->IndexOf(node);
  if (!index.isValid()) {
    selectionModel()->clearSelection();
    selectionModel()->setCurrentIndex({}, QItemSelectionModel::Clear);
    return;
  }
  if (currentIndex() == index) {
    // The view may hold a current node without selecting it (after the focus came).
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    if (notifySelection_) emit nodeSelected();
    return;
  }
  setCurrentIndex(index);
  scrollTo(index);
}

void CTreeViewEx::StartRename() {
  const QModelIndex index = currentIndex();
  if (!index.isValid() || !HasSelectedNode()) return;
  renameByCommand_ = true;
  QTreeView::edit(index);
  renameByCommand_ = false;
}

bool CTreeViewEx::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  // Editing the view would start by itself (a slow second click) is refused.
  if (!renameByCommand_) return false;
  return QTreeView::edit(index, trigger, event);
}

void CTreeViewEx::ExpandAll(bool expand) {
  // Parents before children, top-level nodes in order.
  std::function<void(const QModelIndex&)> visit = [&](const QModelIndex& parent) {
    for (int row = 0; row < nodeModel_->rowCount(parent); ++row) {
      const QModelIndex child = nodeModel_->index(row, 0, parent);
      if (nodeModel_->rowCount(child) == 0) continue;
      setExpanded(child, expand);
      visit(child);
    }
  };
  visit({});
}

void CTreeViewEx::SetEmptyText(const QString& text) {
  emptyText_ = text;
  viewport()->update();
}

void CTreeViewEx::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTreeView::currentChanged(current, previous);
  // The mouse notifies through its click; everything else here.
  if (!mouseSelecting_ && notifySelection_ && current.isValid()) emit nodeSelected();
}

void CTreeViewEx::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  const QModelIndex at = indexAt(point);
  mouseSelecting_ = true;
  QTreeView::mousePressEvent(event);
  mouseSelecting_ = false;
  pressNode_ = model::kNoNode;
  if (!at.isValid()) return;
  if (event->button() == Qt::LeftButton) {
    pressNode_ = nodeModel_->NodeOf(at);
    pressPoint_ = point;
  } else if (event->button() == Qt::RightButton && notifySelection_) {
    emit nodeSelected();
  }
}

void CTreeViewEx::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (dragging_) {
    MoveDragImage(viewport()->mapToGlobal(point));
    CTreeViewEx* tracker = partner_ ? partner_ : this;
    tracker->TrackDrag(this, dragged_, tracker->viewport()->mapFromGlobal(viewport()->mapToGlobal(point)));
    return;
  }
  if (pressNode_ != model::kNoNode &&
      (point - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
    BeginDrag(pressNode_);
    mouseMoveEvent(event);
    return;
  }
  if (pressNode_ == model::kNoNode) QTreeView::mouseMoveEvent(event);
}

void CTreeViewEx::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (dragging_) {
    CTreeViewEx* tracker = partner_ ? partner_ : this;
    tracker->FinishDrag(tracker->viewport()->mapFromGlobal(viewport()->mapToGlobal(point)), false);
    dragging_ = false;
    dragImage_.reset();
    pressNode_ = model::kNoNode;
    return;
  }
  QTreeView::mouseReleaseEvent(event);
  const model::NodeId pressed = pressNode_;
  pressNode_ = model::kNoNode;
  if (event->button() == Qt::LeftButton && pressed != model::kNoNode && notifySelection_ &&
      nodeModel_->NodeOf(indexAt(point)) == pressed) {
    emit nodeSelected();
  }
}

void CTreeViewEx::keyPressEvent(QKeyEvent* event) {
  if (dragging_ && event->key() == Qt::Key_Escape) {
    (partner_ ? partner_ : this)->FinishDrag({}, true);
    dragging_ = false;
    dragImage_.reset();
    pressNode_ = model::kNoNode;
    return;
  }
  QTreeView::keyPressEvent(event);
}

// The branch area left of a selected node follows the node's own colours.
void CTreeViewEx::UpdateSelectionPalette(bool focused) {
  QPalette colours = palette();
  colours.setColor(QPalette::Highlight, focused ? QColor(49, 107, 198) : QColor(205, 202, 198));
  colours.setColor(QPalette::HighlightedText, focused ? Qt::white : Qt::black);
  setPalette(colours);
}

void CTreeViewEx::focusInEvent(QFocusEvent* event) {
  UpdateSelectionPalette(true);
  QTreeView::focusInEvent(event);
}

void CTreeViewEx::focusOutEvent(QFocusEvent* event) {
  UpdateSelectionPalette(false);
  // Losing the mouse to another window cancels a drag without a drop.
  if (dragging_ && event->reason() == Qt::ActiveWindowFocusReason) {
    (partner_ ? partner_ : this)->FinishDrag({}, true);
    dragging_ = false;
    dragImage_.reset();
    pressNode_ = model::kNoNode;
  }
  QTreeView::focusOutEvent(event);
  viewport()->update();
}

// A picture of the dragged row that follows the cursor, 10 pixels up and left.
void CTreeViewEx::ShowDragImage(model::NodeId node) {
  const QRect row = visualRect(nodeModel_->IndexOf(node));
  if (!row.isValid()) return;
  dragImage_ = std::make_unique<QLabel>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
  dragImage_->setObjectName(QStringLiteral("DragImage"));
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
  ShowDragImage(node);
  dragging_ = true;
  dragged_ = node;
  CTreeViewEx* tracker = partner_ ? partner_ : this;
  tracker->dragSource_ = this;
  tracker->dragged_ = node;
  tracker->dragging_ = true;
  tracker->target_ = {};
  tracker->scrollTicks_ = 0;
  tracker->scrollTimer_.start();
  viewport()->setCursor(Qt::ArrowCursor);
}

void CTreeViewEx::TrackDrag(CTreeViewEx* source, model::NodeId node, QPoint point) {
  dragSource_ = source;
  dragged_ = node;
  lastPoint_ = point;
  hoverTimer_.start();
  // A node of another tree is never inside this tree's subtree.
  const DropTarget target = TargetAt(point, source == this ? node : model::kNoNode);
  source->viewport()->setCursor(target.valid ? Qt::ArrowCursor : Qt::ForbiddenCursor);
  SetTarget(target);
}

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
  if (!index.isValid()) {
    target.valid = true;
    return target;
  }
  const model::NodeId node = nodeModel_->NodeOf(index);
  if (dragged != model::kNoNode && (node == dragged || nodes.IsInSubtree(node, dragged))) {
    target.parent = node;
    return target;
  }
  target.valid = true;
  const QRect row = visualRect(index);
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
  if (after == dragged) {
    // "After myself" keeps the node where it is.
    const auto& siblings = nodes.Children(nodes.Parent(dragged));
    const auto at = std::find(siblings.begin(), siblings.end(), dragged);
    after = at == siblings.begin() ? model::kInsertFirst : *(at - 1);
  }
  setUpdatesEnabled(false);
  const bool moved = nodeModel_->MoveNode(dragged, target.parent, after);
  setUpdatesEnabled(true);
  if (!moved) return false;
  const QModelIndex index = nodeModel_->IndexOf(dragged);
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

int CTreeViewEx::ScrollEveryNthTick(int outside) { return std::max(1, 6 - outside / 20); }

void CTreeViewEx::OnScrollTick() {
  ++scrollTicks_;
  const QPoint point = viewport()->mapFromGlobal(QCursor::pos());
  const QRect area = viewport()->rect();
  if (point.x() < area.left() - kEdge || point.x() > area.right() + kEdge) return;
  QScrollBar* bar = verticalScrollBar();
  if (point.y() < area.top() + kEdge && bar->value() > bar->minimum()) {
    if (scrollTicks_ % ScrollEveryNthTick(area.top() + kEdge - point.y()) == 0) {
      bar->setValue(bar->value() - 1);
      DropTarget target = target_;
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

void CTreeViewEx::paintEvent(QPaintEvent* event) {
  if (nodeModel_ && nodeModel_->rowCount() == 0 && !emptyText_.isEmpty()) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::Text));
    painter.setFont(QApplication::font());
    painter.drawText(viewport()->rect(), Qt::AlignCenter | Qt::TextSingleLine, emptyText_);
    return;
  }
  QTreeView::paintEvent(event);
  if (!dragging_ || target_.mark == DropTarget::Mark::None) return;
  const QRect row = visualRect(nodeModel_->IndexOf(target_.markNode));
  if (!row.isValid()) return;
  QPainter painter(viewport());
  painter.setPen(QPen(palette().color(QPalette::Text), 2));
  const int y = target_.mark == DropTarget::Mark::Before ? row.top() : row.bottom();
  painter.drawLine(row.left(), y, viewport()->width(), y);
}

}  // namespace lanternix::ui
