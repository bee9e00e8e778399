/*
 * Checks how two nested splitters share out space and visibility. Each test builds its own 800 x
 * 600 pair, then closes, shows or toggles panes and reads the geometry back. A closed pane gives
 * its room to its sibling. Hiding travels upward: a nested splitter with no visible pane closes
 * the outer pane holding it, and showing one of its panes undoes that.
 */
#include "ui/infra/bi_splitter_wnd.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

namespace lanternix::ui {
namespace {

// An outer side-by-side splitter whose first pane is a stacked splitter of two
// labels; the second pane is one label.
struct NestedSplitters {
  // Must stay the first member: the initialisers below run in declaration order and build on it.
  QWidget window;
  CBiSplitterWnd* outer = new CBiSplitterWnd(&window, kSplitSideBySide);
  CBiSplitterWnd* inner = outer->CreateSplitter(0, 0, {}, kSplitStacked);
  QLabel* top = inner->CreateView<QLabel>(0, 0, {}, QString("top"));
  QLabel* bottom = inner->CreateView<QLabel>(1, kPaneSmallCaption | kPaneCloseButton, "搜索", QString("bottom"));
  QLabel* right = outer->CreateView<QLabel>(1, 0, {}, QString("right"));

  NestedSplitters() {
    window.resize(800, 600);
    outer->setGeometry(0, 0, 800, 600);
    outer->SetPosition(200);
    inner->SetPosition(300);
    window.show();
  }
};

TEST(CBiSplitterWnd, ChildrenFollowTheLayout) {
  NestedSplitters s;
  EXPECT_TRUE(s.inner->nested());
  EXPECT_FALSE(s.outer->nested());
  EXPECT_EQ(s.inner->geometry(), QRect(0, 0, 200, 600));
  // The divider is 3 pixels thick: 200 + 3 = 203, which leaves 800 - 203 = 597.
  EXPECT_EQ(s.right->geometry(), QRect(203, 0, 597, 600));
  EXPECT_EQ(s.top->geometry(), QRect(0, 0, 200, 300));
  // The caption takes 18 pixels below the divider, so the label keeps 600 - 303 - 18 = 279.
  EXPECT_EQ(s.bottom->geometry(), QRect(0, 303 + 18, 200, 600 - 303 - 18));
  EXPECT_EQ(s.outer->GetPane(1), s.right);
}

TEST(CBiSplitterWnd, ClosingBothNestedPanesHidesTheOuterPane) {
  NestedSplitters s;
  s.inner->ClosePaneOf(s.bottom);
  EXPECT_TRUE(s.bottom->isHidden());
  EXPECT_EQ(s.top->geometry(), QRect(0, 0, 200, 600));
  EXPECT_TRUE(s.outer->IsPaneVisible(0));

  s.inner->ClosePane(0);
  EXPECT_TRUE(s.inner->isHidden());
  EXPECT_FALSE(s.outer->IsPaneVisible(0));
  EXPECT_FALSE(s.outer->isHidden());
  EXPECT_EQ(s.right->geometry(), QRect(0, 0, 800, 600));

  // Showing a pane of the hidden nested splitter brings its outer pane back.
  s.inner->ShowPane(1);
  EXPECT_FALSE(s.inner->isHidden());
  EXPECT_TRUE(s.outer->IsPaneVisible(0));
  EXPECT_EQ(s.right->geometry(), QRect(203, 0, 597, 600));
  // The top pane is still closed, so only the caption is subtracted, not the divider.
  EXPECT_EQ(s.bottom->geometry(), QRect(0, 18, 200, 600 - 18));
}

TEST(CBiSplitterWnd, LastPaneOfATopSplitterHidesTheSplitter) {
  NestedSplitters s;
  s.outer->ClosePane(1);
  EXPECT_FALSE(s.outer->isHidden());
  s.outer->ClosePane(0);
  EXPECT_TRUE(s.outer->isHidden());
  s.outer->ShowPane(0);
  EXPECT_FALSE(s.outer->isHidden());
  EXPECT_EQ(s.inner->geometry(), QRect(0, 0, 800, 600));
}

TEST(CBiSplitterWnd, ToggleRestoresThePosition) {
  NestedSplitters s;
  s.outer->TogglePane(1);
  // Toggling leaves the 3 pixel divider in place, whereas ClosePane gives the sibling all 800
  // pixels.
  EXPECT_EQ(s.right->geometry(), QRect(3, 0, 797, 600));
  EXPECT_TRUE(s.inner->isHidden());
  s.outer->TogglePane(1);
  EXPECT_EQ(s.outer->GetPosition(), 200);
  EXPECT_EQ(s.inner->geometry(), QRect(0, 0, 200, 600));
}

}  // namespace
}  // namespace lanternix::ui
