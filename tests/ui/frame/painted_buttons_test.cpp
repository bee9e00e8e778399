// The splitter's painted buttons and the tab strip's tabs, as the keyboard and
// assistive technology reach them.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include "ui/infra/bi_splitter_wnd.h"
#include "ui/reading/tab_wnd.h"

namespace lanternix::ui {
namespace {

// The accessible child of the widget whose name is the text, or nullptr.
QAccessibleInterface* ChildNamed(QWidget* widget, const QString& name) {
  // Qt's accessibility cache owns the interfaces returned here and below, so callers keep plain
  // pointers and must not delete them.
  QAccessibleInterface* parent = QAccessible::queryAccessibleInterface(widget);
  if (!parent) return nullptr;
  for (int i = 0; i < parent->childCount(); ++i) {
    QAccessibleInterface* child = parent->child(i);
    // The name has to match exactly, and with equal names the lowest child index wins.
    if (child && child->text(QAccessible::Name) == name) return child;
  }
  return nullptr;
}

// A failed ASSERT leaves just this function, not the test that called it, so the tests check their
// own pointer before they call Press.
void Press(QAccessibleInterface* button) {
  ASSERT_NE(button, nullptr);
  QAccessibleActionInterface* actions = button->actionInterface();
  ASSERT_NE(actions, nullptr);
  ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
  actions->doAction(QAccessibleActionInterface::pressAction());
}

// The order of the members matters: window is constructed first because splitter takes its
// address, and top and bottom are then made through splitter.
struct SearchSplitter {
  QWidget window;
  CBiSplitterWnd* splitter = new CBiSplitterWnd(&window, kSplitStacked);
  QLabel* top = splitter->CreateView<QLabel>(0, 0, {}, QString("top"));
  // Only this pane asks for a close button. The accessible name looked up in the tests, "关闭搜索",
  // ends with this caption.
  QLabel* bottom = splitter->CreateView<QLabel>(1, kPaneSmallCaption | kPaneCloseButton, "搜索", QString("b"));
  SearchSplitter() {
    window.resize(400, 600);
    splitter->setGeometry(0, 0, 400, 600);
    // Half of the 600 pixel height, so neither pane is collapsed when the button's rectangle is
    // checked.
    splitter->SetPosition(300);
    window.show();
  }
};

TEST(PaintedButtons, TheSplittersCloseButtonIsANamedButtonThatPresses) {
  SearchSplitter s;
  QAccessibleInterface* close = ChildNamed(s.splitter, "关闭搜索");
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->role(), QAccessible::Button);
  EXPECT_TRUE(close->rect().isValid());
  // The splitter's own panes stay reachable after the painted buttons.
  QAccessibleInterface* host = QAccessible::queryAccessibleInterface(s.splitter);
  EXPECT_EQ(host->indexOfChild(close), 0);
  // indexOfChild gives -1 for a widget that is not a child, so this also proves that the pane is
  // still listed, without fixing its exact place.
  EXPECT_GE(host->indexOfChild(QAccessible::queryAccessibleInterface(s.top)), 1);
  Press(close);
  EXPECT_FALSE(s.splitter->IsPaneVisible(1));
}

TEST(PaintedButtons, TheSplittersButtonsAreReachedFromTheKeyboard) {
  SearchSplitter s;
  EXPECT_EQ(s.splitter->focusPolicy(), Qt::TabFocus);
  s.splitter->setFocus();
  // The splitter has a single painted button, so Space needs no arrow key first to choose one.
  QTest::keyClick(s.splitter, Qt::Key_Space);
  EXPECT_FALSE(s.splitter->IsPaneVisible(1));
  // Without buttons a splitter keeps out of the focus chain.
  EXPECT_EQ(s.splitter->focusPolicy(), Qt::NoFocus);
}

TEST(PaintedButtons, TabsAreNamedPageTabsThatSelectByPressOrKeys) {
  QWidget window;
  window.resize(300, 400);
  auto* tabs = new CTabWnd(&window);
  tabs->setGeometry(0, 0, 300, 400);
  tabs->AddView(new QLabel("channels"), "频道");
  tabs->AddView(new QLabel("favorites"), "收藏夹");
  window.show();
  // The first view added becomes current by itself, so the press on the second tab below is a real
  // change from 0 to 1.
  ASSERT_EQ(tabs->current(), 0);

  QAccessibleInterface* favorites = ChildNamed(tabs, "收藏夹");
  ASSERT_NE(favorites, nullptr);
  EXPECT_EQ(favorites->role(), QAccessible::PageTab);
  EXPECT_FALSE(favorites->state().selected);
  Press(favorites);
  EXPECT_EQ(tabs->current(), 1);
  // The same interface is asked again after the press, so its state has to be worked out on each
  // call and not kept from the lookup.
  EXPECT_TRUE(favorites->state().selected);
  EXPECT_FALSE(QAccessible::queryAccessibleInterface(tabs)->text(QAccessible::Name).isEmpty());

  tabs->setFocus();
  QTest::keyClick(tabs, Qt::Key_Space);  // the focused tab is the first
  EXPECT_EQ(tabs->current(), 0);
  tabs->setFocus();
  // Right moves from the first tab to the second and Return selects it. The index is checked after
  // both keys, so the test does not settle whether Right alone would select.
  QTest::keyClick(tabs, Qt::Key_Right);
  QTest::keyClick(tabs, Qt::Key_Return);
  EXPECT_EQ(tabs->current(), 1);
}

}  // namespace
}  // namespace lanternix::ui
