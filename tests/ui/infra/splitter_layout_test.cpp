/*
 * Checks the geometry and mouse handling of a two-pane splitter on plain rectangles, with no
 * window involved. A test gives the layout its style and pane flags, then an area, then a bar
 * position, and reads back the computed rectangles. The position outlives later calls: a new area
 * adapts it by the resize style, and hiding or expanding a pane leaves it stored for the way back.
 * Mouse input goes in as points, and the release answers with the resulting action.
 */
#include "ui/infra/splitter_layout.h"

#include <gtest/gtest.h>

namespace lanternix::ui {
namespace {

QRect Wide(int width) { return QRect(0, 0, width, 300); }

// 3*1/2 = 1.5 gives 2 and -1.5 gives -2, while 5/4 = 1.25 goes down to 1. A zero divisor yields -1
// instead of a division fault. The last case multiplies to 2^40, which needs an intermediate wider
// than 32 bits.
TEST(MulDiv, RoundsHalvesAwayFromZero) {
  struct Case {
    int a, b, c, expected;
  } cases[] = {
      {200, 400, 800, 100}, {3, 1, 2, 2},  {5, 1, 4, 1},
      {-3, 1, 2, -2},       {7, 3, 0, -1}, {1 << 20, 1 << 20, 1 << 20, 1 << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << "*" << c.b << "/" << c.c);
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected);
  }
}

// 201 of 800 at width 400 is 100.5 and rounds to 101. Keeping the second pane means keeping 800 -
// 200 - 3 = 597 pixels, so at width 850 the first gets 850 - 597 - 3 = 250. Without a resize flag
// the position itself stays.
TEST(SplitterLayout, ResizeRules) {
  struct Case {
    const char* name;
    unsigned style;
    int from, position, to, expected;
  } cases[] = {
      {"proportional 200 of 800 to 400", kSplitSideBySide | kResizeProportional, 800, 200, 400, 100},
      {"proportional rounds", kSplitSideBySide | kResizeProportional, 800, 201, 400, 101},
      {"second keeps its size, grow 50", kSplitSideBySide | kResizeKeepSecond, 800, 200, 850, 250},
      {"second keeps its size, shrink", kSplitSideBySide | kResizeKeepSecond, 800, 500, 700, 400},
      {"first keeps its size", kSplitSideBySide, 800, 200, 400, 200},
      {"stacked proportional", kSplitStacked | kResizeProportional, 800, 200, 400, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SplitterLayout layout(c.style);
    const bool stacked = c.style & kSplitStacked;
    // The first area must come before SetPosition(), as it is the size from which the resize rule
    // later starts.
    layout.Layout(stacked ? QRect(0, 0, 300, c.from) : Wide(c.from));
    layout.SetPosition(c.position);
    layout.Layout(stacked ? QRect(0, 0, 300, c.to) : Wide(c.to));
    EXPECT_EQ(layout.position(), c.expected);
  }
}

// The bar takes 3 pixels after the first 200, so the second pane gets 800 - 203 = 597. Its border
// of 2 on both sides leaves 597 - 4 = 593 in width, and with the caption 600 - 4 - 18 = 578 for
// the content height.
TEST(SplitterLayout, BothPanesShareTheAreaAroundTheBar) {
  SplitterLayout layout(kSplitSideBySide);
  layout.SetPaneFlags(0, 1);
  layout.SetPaneFlags(1, 2 | kPaneSmallCaption | kPaneCloseButton);
  layout.Layout(QRect(0, 0, 800, 600));
  layout.SetPosition(200);
  EXPECT_EQ(layout.pane(0).pane, QRect(0, 0, 200, 600));
  EXPECT_EQ(layout.bar(), QRect(200, 0, 3, 600));
  EXPECT_EQ(layout.pane(1).pane, QRect(203, 0, 597, 600));
  EXPECT_EQ(layout.pane(0).content, QRect(1, 1, 198, 598));
  // Two-line border, then the 18-pixel caption above the content.
  EXPECT_EQ(layout.pane(1).caption, QRect(205, 2, 593, 18));
  EXPECT_EQ(layout.pane(1).content, QRect(205, 20, 593, 578));
  EXPECT_TRUE(layout.pane(1).caption.contains(layout.pane(1).closeButton));
  EXPECT_EQ(layout.HitTest(layout.pane(1).closeButton.center()), SplitterHit::Close1);
  EXPECT_EQ(layout.HitTest(QPoint(201, 300)), SplitterHit::Bar);
  EXPECT_EQ(layout.HitTest(QPoint(100, 300)), SplitterHit::None);
}

// A pane with a border of 2 keeps at least 4 pixels, room for both border lines. Positions outside
// 4 to 793 are clamped, not refused.
TEST(SplitterLayout, PositionStaysWithinTheBorders) {
  SplitterLayout layout(kSplitSideBySide);
  layout.SetPaneFlags(0, 2);
  layout.SetPaneFlags(1, 2);
  layout.Layout(Wide(800));
  layout.SetPosition(1);
  EXPECT_EQ(layout.position(), 4);
  layout.SetPosition(5000);
  EXPECT_EQ(layout.position(), 800 - 3 - 4);
}

// During the drag the bar may go as far as 800 - 3 = 797. The pane minimum applies on release,
// when the bar settles at 800 - 4 - 3 = 793. QRect::right() is left + width - 1, hence 795.
TEST(SplitterLayout, DragPastTheFarEdgeLeavesTheSecondPaneItsMinimum) {
  SplitterLayout layout(kSplitSideBySide);
  layout.SetPaneFlags(1, 2);
  layout.Layout(Wide(800));
  layout.SetPosition(300);
  layout.MousePress(QPoint(301, 10));
  ASSERT_TRUE(layout.dragging());
  layout.MouseMove(QPoint(2000, 10));
  EXPECT_EQ(layout.DragBar().left(), 797);  // the inverted bar stays inside
  EXPECT_EQ(layout.MouseRelease(QPoint(2000, 10)), SplitterAction::PositionSet);
  EXPECT_FALSE(layout.dragging());
  EXPECT_EQ(layout.pane(1).pane.width(), 4);
  EXPECT_EQ(layout.bar().right(), 795);
}

TEST(SplitterLayout, ExpandAndToggleBack) {
  SplitterLayout layout(kSplitStacked);
  layout.SetPaneFlags(0, 0x400);
  layout.Layout(QRect(0, 0, 400, 600));
  layout.SetPosition(150);
  EXPECT_EQ(layout.BarButtonArrow(0), Arrow::Down);
  EXPECT_EQ(layout.BarButtonArrow(1), Arrow::Up);
  SplitterLayout beside(kSplitSideBySide);
  EXPECT_EQ(beside.BarButtonArrow(0), Arrow::Left);
  EXPECT_EQ(beside.BarButtonArrow(1), Arrow::Right);

  layout.Toggle(0);
  EXPECT_TRUE(layout.IsPaneExpanded(0));
  // The bar stays visible at the edge, so an expanded pane gets 600 - 3 = 597 and not the full
  // height.
  EXPECT_EQ(layout.pane(0).pane, QRect(0, 0, 400, 597));
  EXPECT_EQ(layout.bar(), QRect(0, 597, 400, 3));
  EXPECT_TRUE(layout.pane(1).pane.isEmpty());
  EXPECT_EQ(layout.BarButtonArrow(0), Arrow::Up);

  // A drag while expanded changes nothing shown; restoring brings back 150.
  layout.MousePress(QPoint(10, 598));
  layout.MouseRelease(QPoint(10, 400));
  EXPECT_EQ(layout.pane(0).pane.height(), 597);
  layout.Toggle(1);  // expanding the other clears the first expansion
  EXPECT_FALSE(layout.IsPaneExpanded(0));
  EXPECT_EQ(layout.bar(), QRect(0, 0, 400, 3));
  EXPECT_EQ(layout.pane(1).pane, QRect(0, 3, 400, 597));
  layout.Toggle(1);
  EXPECT_EQ(layout.position(), 150);
  EXPECT_EQ(layout.pane(0).pane, QRect(0, 0, 400, 150));
}

// A single visible pane takes the whole area and the bar vanishes. The stored position survives
// even both panes being hidden.
TEST(SplitterLayout, HiddenPanes) {
  SplitterLayout layout(kSplitSideBySide);
  layout.Layout(Wide(800));
  layout.SetPosition(200);
  layout.SetPaneVisible(0, false);
  EXPECT_EQ(layout.pane(1).pane, Wide(800));
  EXPECT_TRUE(layout.bar().isEmpty());
  layout.SetPaneVisible(1, false);
  EXPECT_TRUE(layout.pane(0).pane.isEmpty());
  EXPECT_TRUE(layout.pane(1).pane.isEmpty());
  layout.SetPaneVisible(0, true);
  layout.SetPaneVisible(1, true);
  EXPECT_EQ(layout.position(), 200);
}

TEST(SplitterLayout, ButtonsActOnlyWhenReleasedOverThemselves) {
  SplitterLayout layout(kSplitSideBySide);
  layout.SetPaneFlags(0, kPaneSmallCaption | kPaneCloseButton | 0x400);
  layout.SetBarWidth(8);
  layout.Layout(QRect(0, 0, 800, 600));
  layout.SetPosition(200);
  const QPoint close = layout.pane(0).closeButton.center();
  const QPoint toggle = layout.pane(0).barButton.center();

  layout.MouseMove(close);
  EXPECT_EQ(layout.StateOf(SplitterHit::Close0), ButtonState::Hot);
  layout.MouseLeave();
  EXPECT_EQ(layout.StateOf(SplitterHit::Close0), ButtonState::Normal);

  layout.MousePress(close);
  EXPECT_EQ(layout.StateOf(SplitterHit::Close0), ButtonState::Pressed);
  EXPECT_EQ(layout.MouseRelease(QPoint(500, 500)), SplitterAction::None);
  layout.MousePress(close);
  // Releasing over another button triggers neither of the two: not the one pressed, nor the one
  // under the pointer.
  EXPECT_EQ(layout.MouseRelease(toggle), SplitterAction::None);
  layout.MousePress(close);
  EXPECT_EQ(layout.MouseRelease(close), SplitterAction::ClosePane0);
  layout.MousePress(toggle);
  EXPECT_EQ(layout.MouseRelease(toggle), SplitterAction::TogglePane0);
  EXPECT_EQ(layout.position(), 200);  // pressing a button is no drag
}

}  // namespace
}  // namespace lanternix::ui
