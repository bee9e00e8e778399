/*
 * Connects the pure geometry of layout_ to real widgets: mouse events and position calls change
 * layout_, RecalcLayout computes the rectangles again, and ApplyGeometry hands them to the child
 * widgets. Captions, borders, buttons and the bar are not widgets but are painted here from the
 * same rectangles. Nested splitters are laid out from the top down, each after its parent has
 * sized it, while closing or showing a pane can travel upwards through parentSplitter_. Before the
 * splitter is visible its size means nothing, so positions are kept back until the first real
 * layout.
 */
#include "ui/infra/bi_splitter_wnd.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

namespace lanternix::ui {
namespace {

// The inverted bar shown while the user drags: a halftone pattern above the panes.
class DragBarIndicator : public QWidget {
 public:
  explicit DragBarIndicator(QWidget* parent) : QWidget(parent) {
    // Mouse events pass through to the splitter below, which runs the drag.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QBrush(Qt::black, Qt::Dense4Pattern));
  }
};

constexpr int kGlyphClose = 4;

}  // namespace

CBiSplitterWnd::CBiSplitterWnd(QWidget* parent, unsigned style, int identifier)
    : QWidget(parent), layout_(style), identifier_(identifier) {
  // Before anything that could make Qt create our accessible object.
  buttonFocus_ = new PaintedButtonFocus(this);
  // Without tracking, Qt sends move events only while a button is held, and neither the cursor nor
  // the button states would follow a hovering pointer.
  setMouseTracking(true);
  setAutoFillBackground(false);
  dragIndicator_ = new DragBarIndicator(this);
  setAccessibleName(QStringLiteral("分隔窗口"));
}

// Lists the buttons in pane order, close button before bar button; an empty rectangle means that
// the pane has no such button. The rectangles are a snapshot of the current layout, so the list
// must be fetched again after a layout. The actions hold only the pane index and so do not depend
// on those rectangles.
std::vector<PaintedButton> CBiSplitterWnd::PaintedButtons() const {
  std::vector<PaintedButton> buttons;
  for (int index = 0; index < 2; ++index) {
    const PaneGeometry& geometry = layout_.pane(index);
    const QString title = panes_[index].title.isEmpty() ? QStringLiteral("窗格") : panes_[index].title;
    // Listing changes nothing, but the actions run later and call methods that change the
    // splitter.
    auto* self = const_cast<CBiSplitterWnd*>(this);
    if (!geometry.closeButton.isEmpty()) {
      buttons.push_back({QStringLiteral("关闭") + title, geometry.closeButton, QAccessible::Button, false,
                         [self, index] { self->ClosePane(index); }});
    }
    if (!geometry.barButton.isEmpty()) {
      buttons.push_back({QStringLiteral("展开或还原") + title, geometry.barButton, QAccessible::Button, false,
                         [self, index] { self->TogglePane(index); }});
    }
  }
  return buttons;
}

// Only a splitter with buttons takes a place in the focus chain.
void CBiSplitterWnd::UpdateFocusPolicy() { setFocusPolicy(PaintedButtons().empty() ? Qt::NoFocus : Qt::TabFocus); }

// Stores the child before the flags are set, because RecalcLayout at the end places whatever
// panes_ holds.
void CBiSplitterWnd::SetPane(int index, unsigned flags, const QString& title, QWidget* child) {
  Pane& pane = panes_[index == 0 ? 0 : 1];
  pane.title = title;
  pane.child = child;
  if (child) {
    // setParent hides a widget even if it was visible before, so the visibility has to be set
    // again below.
    if (child->parentWidget() != this) child->setParent(this);
    // This link makes the nested splitter leave its first layout to this one, and lets it pass on
    // the closing of its last pane.
    if (auto* splitter = qobject_cast<CBiSplitterWnd*>(child)) splitter->parentSplitter_ = this;
    child->setVisible(layout_.IsPaneVisible(index));
  }
  layout_.SetPaneFlags(index, flags);
  RecalcLayout();
}

CBiSplitterWnd* CBiSplitterWnd::CreateSplitter(int index, unsigned flags, const QString& title, unsigned style,
                                               int identifier) {
  auto* splitter = new CBiSplitterWnd(this, style, identifier);
  SetPane(index, flags, title, splitter);
  return splitter;
}

void CBiSplitterWnd::ModifyStyle(unsigned remove, unsigned add) {
  layout_.ModifyStyle(remove, add);
  RecalcLayout();
}

void CBiSplitterWnd::ModifyPaneFlags(int index, unsigned remove, unsigned add) {
  layout_.ModifyPaneFlags(index, remove, add);
  RecalcLayout();
}

// The one route by which a change in layout_ reaches the screen. While invisible it updates only
// which children are shown, and leaves a pending position untouched.
void CBiSplitterWnd::RecalcLayout() {
  if (!isVisible()) {
    ApplyGeometry();
    return;
  }
  if (pendingFromEnd_) {
    // A distance from the end can be turned into a position only once the extent is known, so this
    // first pass supplies the real size. The second pass below then computes the panes with that
    // position. The pending value is used once; later layouts keep what the user has dragged.
    layout_.Layout(rect());
    layout_.SetPositionFromEnd(*pendingFromEnd_);
    pendingFromEnd_.reset();
  }
  layout_.Layout(rect());
  ApplyGeometry();
  UpdateFocusPolicy();
  update();
}

void CBiSplitterWnd::ApplyGeometry() {
  const bool laidOut = isVisible();
  for (int index = 0; index < 2; ++index) {
    QWidget* child = panes_[index].child;
    if (!child) continue;
    // A pane is also hidden while the other one is expanded, although it still counts as visible
    // in layout_ and so returns when the expansion ends.
    bool shown = layout_.IsPaneVisible(index) && !layout_.IsPaneExpanded(1 - index);
    if (laidOut) {
      shown = shown && !layout_.pane(index).pane.isEmpty();
      // Geometry comes before visibility, so a child that reappears does not flash at its old
      // place.
      if (shown) child->setGeometry(layout_.pane(index).content);
    }
    child->setVisible(shown);
    // A nested splitter lays itself out at the size given here.
    if (auto* nested = qobject_cast<CBiSplitterWnd*>(child); nested && laidOut) nested->RecalcLayout();
  }
  // Children added later would otherwise lie above the drag indicator.
  dragIndicator_->raise();
}

int CBiSplitterWnd::IndexOf(const QWidget* window) const {
  for (int index = 0; index < 2; ++index) {
    if (window && panes_[index].child == window) return index;
  }
  return -1;
}

void CBiSplitterWnd::ClosePaneOf(QWidget* window) {
  const int index = IndexOf(window);
  if (index >= 0) ClosePane(index);
}

void CBiSplitterWnd::ShowPaneOf(QWidget* window) {
  const int index = IndexOf(window);
  if (index >= 0) ShowPane(index);
}

// Closing the last visible pane leaves the splitter with nothing to show, so it takes itself away:
// a nested one asks its parent to close the pane it sits in, the outermost one hides. With pane 0
// already closed, closing pane 1 of a nested splitter therefore closes a pane of the parent too,
// and this can climb several levels.
void CBiSplitterWnd::ClosePane(int index) {
  const bool otherVisible = layout_.IsPaneVisible(1 - (index == 0 ? 0 : 1));
  layout_.SetPaneVisible(index, false);
  if (otherVisible) {
    RecalcLayout();
    return;
  }
  RecalcLayout();
  if (parentSplitter_) {
    parentSplitter_->ClosePaneOf(this);
  } else {
    hide();
  }
}

// The reverse of ClosePane: a splitter that went away with its last pane is brought back, through
// the parent if it is nested.
void CBiSplitterWnd::ShowPane(int index) {
  layout_.SetPaneVisible(index, true);
  RecalcLayout();
  // isHidden, not !isVisible: a splitter that only waits for its window to be shown needs no call
  // here.
  if (isHidden()) {
    if (parentSplitter_) {
      parentSplitter_->ShowPaneOf(this);
    } else {
      show();
    }
  }
}

void CBiSplitterWnd::TogglePane(int index) {
  layout_.Toggle(index);
  RecalcLayout();
}

void CBiSplitterWnd::SetActivePane(int index) {
  QWidget* child = GetPane(index);
  if (child) child->setFocus(Qt::OtherFocusReason);
  // The index is recorded even if the pane has no child. It changes only here, so focus moved by a
  // click does not alter it, and it stays -1 until the first call.
  activePane_ = index == 0 ? 0 : 1;
}

void CBiSplitterWnd::SetBarWidth(int pixels) {
  layout_.SetBarWidth(pixels);
  RecalcLayout();
}

void CBiSplitterWnd::SetPosition(int pixels) {
  // The latest request wins: a distance from the end that still waits would otherwise override
  // this position at the first layout.
  pendingFromEnd_.reset();
  if (!isVisible()) {
    layout_.SetPendingPosition(pixels);
    return;
  }
  // Brings layout_ up to the current size before the position is set; RecalcLayout then applies
  // the result to the children.
  layout_.Layout(rect());
  layout_.SetPosition(pixels);
  RecalcLayout();
}

void CBiSplitterWnd::SetPositionFromEnd(int pixels) {
  if (!isVisible()) {
    pendingFromEnd_ = pixels;
    return;
  }
  layout_.Layout(rect());
  layout_.SetPositionFromEnd(pixels);
  RecalcLayout();
}

void CBiSplitterWnd::resizeEvent(QResizeEvent*) { RecalcLayout(); }

// A nested splitter is shown before its parent has given it its size; the
// parent lays it out right after.
void CBiSplitterWnd::showEvent(QShowEvent*) {
  if (!parentSplitter_) RecalcLayout();
}

void CBiSplitterWnd::UpdateCursor(const QPoint& point) {
  // During a drag the real bar stays where it was, so the pointer may be far from it and must
  // still keep the resize cursor.
  if (layout_.dragging() || layout_.HitTest(point) == SplitterHit::Bar) {
    setCursor(layout_.sideBySide() ? Qt::SizeHorCursor : Qt::SizeVerCursor);
  } else {
    setCursor(Qt::ArrowCursor);
  }
}

void CBiSplitterWnd::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  layout_.MousePress(event->position().toPoint());
  if (layout_.dragging()) {
    dragIndicator_->setGeometry(layout_.DragBar());
    dragIndicator_->show();
    dragIndicator_->raise();
  }
  update();
}

void CBiSplitterWnd::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  layout_.MouseMove(point);
  // Only the indicator follows the pointer. The panes keep their sizes until the release reports
  // PositionSet, which spares the children a layout on each move.
  if (layout_.dragging()) dragIndicator_->setGeometry(layout_.DragBar());
  UpdateCursor(point);
  update();
}

void CBiSplitterWnd::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  dragIndicator_->hide();
  // Buttons act on release, not on press. Even None needs a repaint, since the release can change
  // how a button is drawn.
  switch (layout_.MouseRelease(event->position().toPoint())) {
    case SplitterAction::PositionSet:
      RecalcLayout();
      break;
    case SplitterAction::ClosePane0:
      ClosePane(0);
      break;
    case SplitterAction::ClosePane1:
      ClosePane(1);
      break;
    case SplitterAction::TogglePane0:
      TogglePane(0);
      break;
    case SplitterAction::TogglePane1:
      TogglePane(1);
      break;
    case SplitterAction::None:
      update();
      break;
  }
}

void CBiSplitterWnd::leaveEvent(QEvent*) {
  layout_.MouseLeave();
  update();
}

void CBiSplitterWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& colours = palette();
  const QRect bar = layout_.bar();
  if (!bar.isEmpty()) {
    painter.fillRect(bar, colours.color(QPalette::Button));
    // Light on the leading edge and dark on the trailing one makes the bar look raised; the edges
    // are left and right for panes side by side, top and bottom otherwise.
    if (layout_.style() & kSplit3DBorders) {
      painter.setPen(colours.color(QPalette::Light));
      layout_.sideBySide() ? painter.drawLine(bar.topLeft(), bar.bottomLeft())
                           : painter.drawLine(bar.topLeft(), bar.topRight());
      painter.setPen(colours.color(QPalette::Dark));
      layout_.sideBySide() ? painter.drawLine(bar.topRight(), bar.bottomRight())
                           : painter.drawLine(bar.bottomLeft(), bar.bottomRight());
    }
  }
  for (int index = 0; index < 2; ++index) {
    const PaneGeometry& geometry = layout_.pane(index);
    if (geometry.pane.isEmpty()) continue;
    const int border = layout_.BorderWidth(index);
    painter.setPen(colours.color(QPalette::Mid));
    for (int line = 0; line < border; ++line) {
      painter.drawRect(geometry.pane.adjusted(line, line, -1 - line, -1 - line));
    }
    PaintCaption(painter, index);
    if (!geometry.barButton.isEmpty()) {
      const SplitterHit hit = index == 0 ? SplitterHit::BarButton0 : SplitterHit::BarButton1;
      PaintButton(painter, geometry.barButton, layout_.StateOf(hit), static_cast<int>(layout_.BarButtonArrow(index)));
    }
  }
  // Comes last so that nothing painted above covers it.
  buttonFocus_->Paint(painter);
}

void CBiSplitterWnd::PaintCaption(QPainter& painter, int index) {
  const PaneGeometry& geometry = layout_.pane(index);
  if (geometry.caption.isEmpty()) return;
  painter.fillRect(geometry.caption, palette().color(QPalette::Button));
  QFont font = painter.font();
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(palette().color(QPalette::ButtonText));
  // The title keeps 4 pixels of space at the left and stops 4 pixels before the width taken by the
  // close button.
  painter.drawText(geometry.caption.adjusted(4, 0, -geometry.closeButton.width() - 4, 0),
                   Qt::AlignVCenter | Qt::AlignLeft, panes_[index].title);
  if (!geometry.closeButton.isEmpty()) {
    const SplitterHit hit = index == 0 ? SplitterHit::Close0 : SplitterHit::Close1;
    PaintButton(painter, geometry.closeButton, layout_.StateOf(hit), kGlyphClose);
  }
}

// Glyphs 0 to 3 are the arrows in the order of Arrow, kGlyphClose the cross.
void CBiSplitterWnd::PaintButton(QPainter& painter, const QRect& rect, ButtonState state, int glyph) {
  const QPalette& colours = palette();
  if (state != ButtonState::Normal) {
    painter.fillRect(rect, colours.color(QPalette::Highlight));
    painter.setPen(state == ButtonState::Pressed ? colours.color(QPalette::Dark) : colours.color(QPalette::Light));
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
  }
  const QColor ink =
      state == ButtonState::Normal ? colours.color(QPalette::ButtonText) : colours.color(QPalette::HighlightedText);
  const QRect box = rect.adjusted(2, 2, -2, -2);
  // Keeps antialiasing, pen and brush of the glyph away from the borders and captions painted
  // afterwards with the same painter.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (glyph == kGlyphClose) {
    painter.setPen(QPen(ink, 1.5));
    painter.drawLine(box.topLeft(), box.bottomRight());
    painter.drawLine(box.topRight(), box.bottomLeft());
  } else {
    const QPoint c = box.center();
    // Half the shorter side is the reach of the arrow from its centre; the minimum of 1 stops a
    // tiny button from shrinking it to a point. A 16 by 14 button at the origin leaves a 12 by 10
    // box with centre (7, 6) and s = 5, so the left arrow has its tip at (2, 6) and its base at x
    // 12, from y 1 to 11.
    const int s = std::max(1, std::min(box.width(), box.height()) / 2);
    QPolygon triangle;
    switch (static_cast<Arrow>(glyph)) {
      case Arrow::Left:
        triangle << QPoint(c.x() - s, c.y()) << QPoint(c.x() + s, c.y() - s) << QPoint(c.x() + s, c.y() + s);
        break;
      case Arrow::Right:
        triangle << QPoint(c.x() + s, c.y()) << QPoint(c.x() - s, c.y() - s) << QPoint(c.x() - s, c.y() + s);
        break;
      case Arrow::Up:
        triangle << QPoint(c.x(), c.y() - s) << QPoint(c.x() - s, c.y() + s) << QPoint(c.x() + s, c.y() + s);
        break;
      case Arrow::Down:
        triangle << QPoint(c.x(), c.y() + s) << QPoint(c.x() - s, c.y() - s) << QPoint(c.x() + s, c.y() - s);
        break;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawPolygon(triangle);
  }
  painter.restore();
}

}  // namespace lanternix::ui
