/*
 * Computes the geometry of two panes and the bar between them, and turns mouse input into drags,
 * hover states and actions. Layout rebuilds the rectangles from the area, the position and the
 * pane states; HitTest reads them, and the mouse methods build on HitTest. A position is an offset
 * along the split axis from the start of the area. A press records its target, moves update the
 * drag or the hover, and the release either sets the position or returns an action for the caller
 * to carry out.
 */
#include "ui/infra/splitter_layout.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace lanternix::ui {

// Computes a * b / c in 64 bits, rounded to nearest with halves away from zero: 5 * 3 / 2 gives 8
// and -5 * 3 / 2 gives -8. A zero divisor gives -1.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const std::int64_t product = static_cast<std::int64_t>(a) * b;
  const bool negative = (product < 0) != (c < 0);
  const std::int64_t magnitude = (std::llabs(product) + std::llabs(c) / 2) / std::llabs(c);
  return static_cast<int>(negative ? -magnitude : magnitude);
}

SplitterLayout::SplitterLayout(unsigned style, SplitterMetrics metrics) : style_(style), metrics_(metrics) {}

void SplitterLayout::ModifyStyle(unsigned remove, unsigned add) {
  // Removal comes first, so a bit named in both arguments ends up set.
  style_ = (style_ & ~remove) | add;
  Recalc();
}

void SplitterLayout::SetPaneFlags(int index, unsigned flags) {
  panes_[Checked(index)].flags = flags;
  Recalc();
}

void SplitterLayout::ModifyPaneFlags(int index, unsigned remove, unsigned add) {
  SetPaneFlags(index, (paneFlags(index) & ~remove) | add);
}

int SplitterLayout::CaptionHeight(int index) const {
  switch (paneFlags(index) & kPaneCaptionMask) {
    case kPaneSmallCaption:
      return metrics_.smallCaption;
    case kPaneNormalCaption:
      return metrics_.normalCaption;
    default:
      return 0;
  }
}

void SplitterLayout::SetBarWidth(int pixels) {
  barWidth_ = std::max(0, pixels);
  Recalc();
}

void SplitterLayout::SetPosition(int pixels) {
  position_ = pixels;
  // Ties the new position to the present extent, so the resize rule does not shift it for an
  // earlier size change.
  lastExtent_ = Extent();
  Recalc();
}

// With extent 400, a bar of 4 and 100 from the end, the position is 296 and the second pane gets
// 100.
void SplitterLayout::SetPositionFromEnd(int pixels) { SetPosition(Extent() - barWidth_ - pixels); }

void SplitterLayout::SetPendingPosition(int pixels) {
  position_ = pixels;
  // Zero switches the resize rule off for the next split layout, which takes the position as given
  // whatever its extent.
  lastExtent_ = 0;
}

void SplitterLayout::SetPaneVisible(int index, bool visible) {
  panes_[Checked(index)].visible = visible;
  Recalc();
}

// At most one pane is expanded after a toggle. Expanding one collapses the other, and toggling the
// expanded pane returns to the split.
void SplitterLayout::Toggle(int index) {
  Pane& pane = panes_[Checked(index)];
  Pane& other = panes_[1 - Checked(index)];
  if (!pane.expanded) {
    // Saved only when leaving the split state; going straight from one expanded pane to the other
    // keeps the earlier value.
    if (!other.expanded) positionBeforeExpand_ = position_;
    pane.expanded = true;
    other.expanded = false;
  } else {
    pane.expanded = other.expanded = false;
    position_ = positionBeforeExpand_;
  }
  Recalc();
}

int SplitterLayout::AxisOf(const QPoint& point) const {
  return sideBySide() ? point.x() - area_.left() : point.y() - area_.top();
}

// The range is half-open: side by side with the area's left at 100, Span(10, 14) covers columns
// 110 to 113. An empty or reversed range gives a null rectangle.
QRect SplitterLayout::Span(int from, int to) const {
  if (to <= from) return {};
  if (sideBySide()) return QRect(area_.left() + from, area_.top(), to - from, area_.height());
  return QRect(area_.left(), area_.top() + from, area_.width(), to - from);
}

void SplitterLayout::ApplyResizeRule(int extent) {
  // Without a known earlier extent there is nothing to scale from, and the proportional rule would
  // divide by zero.
  if (lastExtent_ > 0 && extent != lastExtent_) {
    switch (style_ & kResizeRuleMask) {
      case kResizeKeepSecond:
        // The first pane takes the whole change: from extent 400 to 500, position 150 becomes 250.
        position_ += extent - lastExtent_;
        break;
      case kResizeProportional:
        // For the same change the position becomes 188, rounded from 187.5.
        position_ = MulDiv(position_, extent, lastExtent_);
        break;
      default:
        break;
    }
  }
  lastExtent_ = extent;
}

void SplitterLayout::ClampPosition(int extent) {
  const int low = 2 * BorderWidth(0);
  const int high = extent - barWidth_ - 2 * BorderWidth(1);
  // The order settles conflicts in a small area: the upper limit beats the lower one, and zero
  // beats both. With extent 6, a bar of 4 and borders of 2, the upper limit is -2 and the position
  // becomes 0.
  position_ = std::max(0, std::min(std::max(position_, low), high));
}

void SplitterLayout::PlacePane(int index, const QRect& rect) {
  PaneGeometry& geometry = geometry_[Checked(index)];
  // Clears the old caption and buttons, so parts that no longer apply cannot be hit.
  geometry = {};
  geometry.pane = rect;
  if (rect.isEmpty()) return;
  const int border = BorderWidth(index);
  QRect content = rect.adjusted(border, border, -border, -border);
  // A caption never takes more than the height inside the borders.
  const int captionHeight = std::min(CaptionHeight(index), std::max(0, content.height()));
  if (captionHeight > 0) {
    geometry.caption = QRect(content.left(), content.top(), content.width(), captionHeight);
    content.setTop(content.top() + captionHeight);
    if (paneFlags(index) & kPaneCloseButton) {
      // Leaves two pixels above, below and to the right: a caption of 18 gives a button of 14.
      const int side = std::max(0, captionHeight - 4);
      geometry.closeButton = QRect(geometry.caption.right() - 1 - side, geometry.caption.top() + 2, side, side);
    }
  }
  geometry.content = content;
}

void SplitterLayout::PlaceBarButtons() {
  if (bar_.isEmpty()) return;
  const int length = metrics_.barButtonLength;
  for (int index = 0; index < 2; ++index) {
    if ((paneFlags(index) & kPaneBarButtonMask) == 0) continue;
    QRect button;
    if (sideBySide()) {
      // The two buttons meet at the bar's centre, the first pane's before it and the second's
      // after it.
      const int top = bar_.center().y() + (index == 0 ? -length : 0);
      button = QRect(bar_.left(), top, bar_.width(), length);
    } else {
      const int left = bar_.center().x() + (index == 0 ? -length : 0);
      button = QRect(left, bar_.top(), length, bar_.height());
    }
    // On a bar too short for both, the buttons are cut at its ends.
    geometry_[index].barButton = button.intersected(bar_);
  }
}

void SplitterLayout::Layout(const QRect& area) {
  area_ = area;
  geometry_ = {};
  bar_ = {};
  const int extent = Extent();
  const bool first = panes_[0].visible;
  const bool second = panes_[1].visible;
  if (first && second && !panes_[0].expanded && !panes_[1].expanded) {
    // The rule runs before the clamp, so the adjusted position is limited too. Layouts with a
    // hidden or expanded pane skip both, and the extent remembered from the split lets the rule
    // catch up later.
    ApplyResizeRule(extent);
    ClampPosition(extent);
    PlacePane(0, Span(0, position_));
    bar_ = Span(position_, position_ + barWidth_);
    PlacePane(1, Span(position_ + barWidth_, extent));
  } else if (first && second) {
    const int expanded = panes_[0].expanded ? 0 : 1;
    if (expanded == 0) {
      // The expanded pane leaves room for the bar at the far edge, so the bar's buttons can still
      // be clicked.
      PlacePane(0, Span(0, extent - barWidth_));
      bar_ = Span(extent - barWidth_, extent);
    } else {
      bar_ = Span(0, barWidth_);
      PlacePane(1, Span(barWidth_, extent));
    }
  } else if (first || second) {
    // A lone pane fills the area; the bar stays empty and so gets no buttons.
    PlacePane(first ? 0 : 1, Span(0, extent));
  }
  PlaceBarButtons();
}

SplitterHit SplitterLayout::HitTest(const QPoint& point) const {
  // The bar buttons lie inside the bar, so they must be tested before it.
  if (geometry_[0].barButton.contains(point)) return SplitterHit::BarButton0;
  if (geometry_[1].barButton.contains(point)) return SplitterHit::BarButton1;
  if (geometry_[0].closeButton.contains(point)) return SplitterHit::Close0;
  if (geometry_[1].closeButton.contains(point)) return SplitterHit::Close1;
  if (bar_.contains(point)) return SplitterHit::Bar;
  return SplitterHit::None;
}

// The arrow of a bar button: left for the first of side-by-side panes (right
// while it is expanded), right for the second (left while expanded); down and
// up in the same way for stacked panes.
Arrow SplitterLayout::BarButtonArrow(int index) const {
  const bool flip = (Checked(index) == 1) != IsPaneExpanded(index);
  if (sideBySide()) return flip ? Arrow::Right : Arrow::Left;
  return flip ? Arrow::Up : Arrow::Down;
}

ButtonState SplitterLayout::StateOf(SplitterHit button) const {
  if (button == SplitterHit::None || button == SplitterHit::Bar) return ButtonState::Normal;
  // A pressed button keeps this state while the pointer is off it, and no other button turns hot
  // until the release.
  if (mouse_ == button) return ButtonState::Pressed;
  if (mouse_ == SplitterHit::None && hot_ == button) return ButtonState::Hot;
  return ButtonState::Normal;
}

void SplitterLayout::MousePress(const QPoint& point) {
  mouse_ = HitTest(point);
  if (mouse_ == SplitterHit::Bar) dragAt_ = AxisOf(point);
}

void SplitterLayout::MouseMove(const QPoint& point) {
  if (mouse_ == SplitterHit::Bar) {
    // The bar stays within the area while dragged. The inner maximum keeps the upper bound from
    // dropping below zero, which std::clamp does not allow.
    dragAt_ = std::clamp(AxisOf(point), 0, std::max(0, Extent() - barWidth_));
    return;
  }
  const SplitterHit hit = HitTest(point);
  hot_ = hit == SplitterHit::Bar ? SplitterHit::None : hit;
}

SplitterAction SplitterLayout::MouseRelease(const QPoint& point) {
  const SplitterHit pressed = mouse_;
  // The press ends here whatever the outcome, so the next move updates the hover state again.
  mouse_ = SplitterHit::None;
  if (pressed == SplitterHit::Bar) {
    SetPosition(AxisOf(point));
    return SplitterAction::PositionSet;
  }
  // A click counts only when released over the button it began on, so moving off cancels it.
  if (pressed == SplitterHit::None || HitTest(point) != pressed) return SplitterAction::None;
  switch (pressed) {
    case SplitterHit::Close0:
      return SplitterAction::ClosePane0;
    case SplitterHit::Close1:
      return SplitterAction::ClosePane1;
    case SplitterHit::BarButton0:
      return SplitterAction::TogglePane0;
    case SplitterHit::BarButton1:
      return SplitterAction::TogglePane1;
    default:
      return SplitterAction::None;
  }
}

void SplitterLayout::MouseLeave() { hot_ = SplitterHit::None; }

QRect SplitterLayout::DragBar() const {
  if (!dragging()) return {};
  // At least one pixel, so a bar of zero width can still be seen while dragged.
  return Span(dragAt_, dragAt_ + std::max(1, barWidth_));
}

}  // namespace lanternix::ui
