#include <gtest/gtest.h>

#include <QLabel>
#include <QLocale>

#include "ui/frame/main_status_bar.h"
#include "ui/reading/tab_wnd.h"

namespace lanternix::ui {
namespace {

TEST(FormatStatusDate, ChineseWhateverTheLocale) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  struct Case {
    QDate date;
    const char* text;
  } cases[] = {
      {QDate(2024, 5, 6), "   2024年05月06日 星期一"},
      {QDate(2023, 12, 31), "   2023年12月31日 星期日"},
      {QDate(2000, 1, 1), "   2000年01月01日 星期六"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatStatusDate(c.date), QString::fromUtf8(c.text));
  }
  QLocale::setDefault(QLocale::c());
}

TEST(TabWnd, HitTestFollowsTheCurrentTab) {
  const std::vector<TabExtent> tabs = TabExtents({40, 30});
  ASSERT_EQ(tabs.size(), 2u);
  EXPECT_EQ(tabs[0].right, 57);
  EXPECT_EQ(tabs[1].left, 57);
  EXPECT_EQ(tabs[1].right, 104);
  struct Case {
    QPoint point;
    int expected;
  } cases[] = {
      {{10, 0}, 0}, {{10, 20}, 0}, {{10, 21}, -1}, {{60, 1}, -1}, {{60, 2}, 1}, {{103, 20}, 1}, {{104, 10}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y());
    EXPECT_EQ(TabHitTest(tabs, 0, c.point), c.expected);
  }
}

class RecordingPage : public QLabel, public TabPage {
 public:
  void OnTabActivation(bool active, QWidget* other) override { calls.push_back({active, other}); }
  std::vector<std::pair<bool, QWidget*>> calls;
};

TEST(TabWnd, SelectingATabSwapsTheViewsAndTellsThem) {
  CTabWnd tabs(nullptr);
  tabs.resize(200, 300);
  auto* first = new RecordingPage;
  auto* second = new RecordingPage;
  tabs.AddView(first, QStringLiteral("频道列表"));
  tabs.AddView(second, QStringLiteral("收藏夹"));
  tabs.show();
  EXPECT_EQ(tabs.activeView(), first);
  EXPECT_FALSE(second->isEnabled());
  EXPECT_EQ(first->geometry(), QRect(0, 25, 200, 275));

  tabs.SelectTab(0);
  tabs.SelectTab(7);
  EXPECT_TRUE(first->calls.empty());

  tabs.SelectTab(1);
  EXPECT_EQ(tabs.activeView(), second);
  EXPECT_TRUE(first->isHidden());
  EXPECT_FALSE(first->isEnabled());
  EXPECT_TRUE(second->isEnabled());
  ASSERT_EQ(first->calls.size(), 1u);
  EXPECT_EQ(first->calls[0], std::make_pair(false, static_cast<QWidget*>(second)));
  ASSERT_EQ(second->calls.size(), 1u);
  EXPECT_EQ(second->calls[0], std::make_pair(true, static_cast<QWidget*>(first)));
}

}  // namespace
}  // namespace lanternix::ui
