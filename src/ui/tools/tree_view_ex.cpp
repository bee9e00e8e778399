/*
 * Turns mouse, keyboard and model events of a tree into selection notices, expansion, renaming and
 * painting. The view's expansion and the model's kOpenRole follow each other, so either side may
 * change first. A left press just remembers its node: a move past the drag distance makes it a
 * drag, a release on the same node emits nodeSelected. During a drag the tracking tree, which is
 * the partner if one is set, works out the target that the delegate and paintEvent show.
 * SetNodeModel has to run before any call that looks up nodes.
 */
#include "ui/tools/tree_view_ex.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

#include "ui/infra/empty_view_text.h"

namespace lanternix::ui {

// Selected rows in the tree's own colours; a group that a drop would go into
// is drawn as selected.
class TreeColoursDelegate : public QStyledItemDelegate {
 public:
  explicit TreeColoursDelegate(CTreeViewEx* view) : QStyledItemDelegate(view), view_(view) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // The cast gives null for an editor that is no line edit, which then goes back unchanged.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setMaxLength(CTreeViewEx::kMaxNameLength);
    return editor;
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const model::NodeId node = view_->nodeModel()->NodeOf(index);
    // The tracking tree keeps target_, so with a partner set the group lights up there and not in
    // the tree where the drag began.
    const bool dropInto = view_->dragging_ && view_->target_.intoGroup && view_->target_.highlight == node;
    const bool selected = (option->state & QStyle::State_Selected) && !view_->dragging_;
    if (!selected && !dropInto) return;
    // With State_Selected left on, the style would paint its own highlight and pass over the brush
    // and text colour set below.
    option->state &= ~QStyle::State_Selected;
    const bool focused = view_->hasFocus() || dropInto;
    option->backgroundBrush = focused ? QColor(49, 107, 198) : QColor(205, 202, 198);
    option->palette.setColor(QPalette::Text, focused ? Qt::white : Qt::black);
  }

 private:
  CTreeViewEx* view_;
};

// Qt's own dragging and edit triggers are off because the mouse handlers and StartRename do that
// work. The hover timer is single-shot and fires once the cursor has rested; the scroll timer
// repeats until FinishDrag stops it.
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

// Each call adds connections and removes none, so this is meant to run once per view. setModel
// comes first because slots run in the order of connection: the view has handled a reset or an
// insertion itself before RestoreExpansion sets its rows.
void CTreeViewEx::SetNodeModel(NodeTreeModel* model) {
  nodeModel_ = model;
  setModel(model);
  // Expansion goes back into the model. The handlers for the other direction act just where view
  // and model differ, which stops the two from calling each other in a loop.
  connect(this, &QTreeView::expanded, this,
          [this](const QModelIndex& index) { nodeModel_->SetOpen(nodeModel_->NodeOf(index), true); });
  connect(this, &QTreeView::collapsed, this,
          [this](const QModelIndex& index) { nodeModel_->SetOpen(nodeModel_->NodeOf(index), false); });
  connect(model, &QAbstractItemModel::modelReset, this, [this] { RestoreExpansion(); });
  connect(model, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex& parent, int, int) { RestoreExpansion(parent); });
  // A node opened in the list (by a dialog) opens in the view.
  connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& at) {
    if (nodeModel_->rowCount(at) > 0 && at.data(NodeTreeModel::kOpenRole).toBool() != isExpanded(at))
      setExpanded(at, at.data(NodeTreeModel::kOpenRole).toBool());
  });
  RestoreExpansion();
}

// Goes on below closed nodes too, so an open group inside a closed one is already expanded when
// the outer one opens. Rows that agree are left alone, since a change would report back through
// SetOpen.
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

model::NodeId CTreeViewEx::SelectedGroup() const {
  const model::NodeId selected = SelectedNode();
  if (!nodeModel_ || selected == model::kTopLevel || !nodeModel_->nodes().Contains(selected)) return model::kTopLevel;
  const model::NodeTree& nodes = nodeModel_->nodes();
  return nodes.IsGroup(selected) ? selected : nodes.Parent(selected);
}

// An unknown node clears the selection without a notice. For the node that is current already,
// setCurrentIndex would change nothing and currentChanged would not run, so the notice is sent
// here; another node is notified through currentChanged.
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

// The flag is up just for this call: the one-argument edit ends in the virtual edit below, which
// refuses without it.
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

// Each row that changes emits expanded or collapsed, so the model's open flags change along with
// the view.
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

// An invalid current index gives no notice. Changes by OnHover and DropNode come through here too
// and do notify.
void CTreeViewEx::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTreeView::currentChanged(current, previous);
  // The mouse notifies through its click; everything else here.
  if (!mouseSelecting_ && notifySelection_ && current.isValid()) emit nodeSelected();
}

void CTreeViewEx::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  const QModelIndex at = indexAt(point);
  // Read before the base handler, which may move the selection to the clicked row.
  const model::NodeId before = SelectedNode();
  // Holds back currentChanged while the base handler selects; otherwise a left click could notify
  // twice, now and on release.
  mouseSelecting_ = true;
  QTreeView::mousePressEvent(event);
  mouseSelecting_ = false;
  pressNode_ = model::kNoNode;
  if (!at.isValid()) return;
  if (event->button() == Qt::LeftButton) {
    pressNode_ = nodeModel_->NodeOf(at);
    pressPoint_ = point;
  } else if (event->button() == Qt::RightButton && notifySelection_ && nodeModel_->NodeOf(at) != before) {
    // Right-clicking what is shown already shows nothing anew.
    emit nodeSelected();
  }
}

void CTreeViewEx::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (dragging_) {
    MoveDragImage(viewport()->mapToGlobal(point));
    tracker()->TrackDrag(this, dragged_, tracker()->viewport()->mapFromGlobal(viewport()->mapToGlobal(point)));
    return;
  }
  // With a drag distance of 10, moving 6 right and 4 down is enough. BeginDrag sets dragging_, so
  // the nested call takes the branch above and tracks this same event.
  if (pressNode_ != model::kNoNode && (point - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
    BeginDrag(pressNode_);
    mouseMoveEvent(event);
    return;
  }
  // While a node is pressed but not yet dragged the base handler is left out, as it could move the
  // selection along with the cursor.
  if (pressNode_ == model::kNoNode) QTreeView::mouseMoveEvent(event);
}

void CTreeViewEx::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (dragging_) {
    EndDrag(tracker()->viewport()->mapFromGlobal(viewport()->mapToGlobal(point)), false);
    return;
  }
  QTreeView::mouseReleaseEvent(event);
  // Cleared before the notice, so a slot of nodeSelected finds no press pending. Releasing over
  // another node gives no notice.
  const model::NodeId pressed = pressNode_;
  pressNode_ = model::kNoNode;
  if (event->button() == Qt::LeftButton && pressed != model::kNoNode && notifySelection_ &&
      nodeModel_->NodeOf(indexAt(point)) == pressed) {
    emit nodeSelected();
  }
}

void CTreeViewEx::keyPressEvent(QKeyEvent* event) {
  if (dragging_ && event->key() == Qt::Key_Escape) {
    // The point does not matter here: FinishDrag returns before dropping when cancelled.
    EndDrag({}, true);
    return;
  }
  // Shift+F10 and the Menu key: the menu of the current node.
  if ((event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) || event->key() == Qt::Key_Menu) {
    const QPoint at = currentIndex().isValid() ? visualRect(currentIndex()).center() : QPoint(4, 4);
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at));
    contextMenuEvent(&menu);
    return;
  }
  QTreeView::keyPressEvent(event);
}

// The branch area left of a selected node follows the node's own colours.
void CTreeViewEx::UpdateSelectionPalette(bool focused) {
  QPalette colours = palette();
  // The same colour pairs as in TreeColoursDelegate; changed in one place alone, the branch area
  // and the row would differ.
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
    EndDrag({}, true);
  }
  QTreeView::focusOutEvent(event);
  // Row colours depend on hasFocus(), so the rows have to be painted again.
  viewport()->update();
}

void CTreeViewEx::paintEvent(QPaintEvent* event) {
  if (nodeModel_ && nodeModel_->rowCount() == 0 && !emptyText_.isEmpty()) {
    PaintEmptyViewText(*this, emptyText_);
    return;
  }
  QTreeView::paintEvent(event);
  // A drop into a group has Mark::None; the delegate shows it instead of a line.
  if (!dragging_ || target_.mark == DropTarget::Mark::None) return;
  const QRect row = visualRect(nodeModel_->IndexOf(target_.markNode));
  if (!row.isValid()) return;
  QPainter painter(viewport());
  painter.setPen(QPen(palette().color(QPalette::Text), 2));
  const int y = target_.mark == DropTarget::Mark::Before ? row.top() : row.bottom();
  painter.drawLine(row.left(), y, viewport()->width(), y);
}

}  // namespace lanternix::ui
