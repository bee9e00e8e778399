// The search pane in the whole window: the local search's checks, results in
// the item list with their header and status text, the 1,000 limit, and the
// web news search channels in the tree.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "../reading_files.h"
#include "app/app_context.h"
#include "frame_panes.h"
#include "no_tray.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/main_status_bar.h"
#include "ui/infra/bi_splitter_wnd.h"
#include "ui/reading/command_ids.h"
#include "ui/reading/item_list_model.h"
#include "ui/reading/lanternix_view.h"
#include "ui/tools/channel_tree.h"
#include "ui/tools/search_view.h"

namespace lanternix::ui {
namespace {

class SearchPaneTest : public testing::ReadingFilesTest {
 protected:
  void SetUp() override {
    ReadingFilesTest::SetUp();
    registry_ = std::make_unique<platform::Registry>(folder_ / "registry.sqlite");
    registry_->WriteNumber(platform::Hive::CurrentUser, app::kConfigSection, "UpdateAll", 0);
  }

  std::unique_ptr<CMainFrame> MakeFrame(const std::vector<int>& itemCounts) {
    model::ChannelList list;
    for (std::size_t i = 0; i < itemCounts.size(); ++i) AddChannel(list, "c" + std::to_string(i), itemCounts[i]);
    EXPECT_TRUE(model::SaveChannelList(list, ConfigFile()));
    FrameOptions options;
    options.registry = registry_.get();
    options.withBrowser = false;
    options.prompts.warn = [this](QWidget*, const QString&, const QString& text) { warnings_ << text; };
    options.prompts.ask = [](QWidget*, const QString&, const QString&) { return false; };
    auto frame = std::make_unique<CMainFrame>(context_, tray_, options);
    frame->show();
    search_ = frame->findChild<CSearchView*>();
    return frame;
  }

  // Starts the local search with the keyword and scope and waits for its rows.
  void Search(CMainFrame& frame, const QString& keyword, int scope) {
    search_->findChild<QLineEdit*>("keyword")->setText(keyword);
    search_->findChild<QComboBox*>("scope")->setCurrentIndex(scope);
    if (search_->RunLocalSearch()) search_->WaitForSearch();
    QCoreApplication::processEvents();
    (void)frame;
  }

  app::AppContext context_;
  NoTray tray_;
  std::unique_ptr<platform::Registry> registry_;
  CSearchView* search_ = nullptr;
  QStringList warnings_;
};

TEST_F(SearchPaneTest, F3ShowsThePaneAtItsHeightAndTheChecksComeFirst) {
  auto frame = MakeFrame({3, 2});
  ASSERT_TRUE(frame->commands().Execute(cmd::kSearch));
  EXPECT_TRUE(PaneOf<CBiSplitterWnd>(*frame, "LeftColumn")->IsPaneVisible(1));
  EXPECT_EQ(search_->height(), 328 - PaneOf<CBiSplitterWnd>(*frame, "LeftColumn")->layout().pane(1).caption.height());
  // The keyboard goes through the form top to bottom: the dates before the button.
  const auto after = [](QWidget* widget) {  // the next widget outside its own children
    QWidget* next = widget->nextInFocusChain();
    while (widget->isAncestorOf(next)) next = next->nextInFocusChain();
    return next;
  };
  EXPECT_EQ(after(search_->findChild<QComboBox*>("readFilter"))->objectName(), "startDateSet");
  auto* button = qobject_cast<QPushButton*>(after(search_->findChild<QDateEdit*>("endDate")));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), QStringLiteral("立即搜索"));
  Search(*frame, "   ", 1);
  Search(*frame, "item", 0);  // no channel selected
  EXPECT_EQ(warnings_, (QStringList{"请输入搜索关键字！", "请您选择一个频道！"}));
  EXPECT_EQ(PaneOf<CLanternixView>(*frame)->rows().size(), 0);
}

TEST_F(SearchPaneTest, ResultsFillTheListWithTheChannelColumnAndTheShownChannelComesBack) {
  auto frame = MakeFrame({3, 2});
  CChannelTree* tree = PaneOf<CChannelTree>(*frame);
  tree->SelectNode(tree->list().Record(0).item);
  ASSERT_EQ(PaneOf<CLanternixView>(*frame)->rows().size(), 3);

  Search(*frame, "ITEM", 1);
  ItemListModel& rows = PaneOf<CLanternixView>(*frame)->rows();
  EXPECT_EQ(rows.size(), 5);
  EXPECT_EQ(rows.headerData(3, Qt::Horizontal).toString(), QStringLiteral("频道"));
  EXPECT_FALSE(tree->HasSelectedNode());
  EXPECT_EQ(PaneOf<CMainStatusBar>(*frame)->message(), QStringLiteral("共找到5条符合要求的新闻"));
  EXPECT_TRUE(warnings_.isEmpty());

  Search(*frame, "nothing like it", 1);
  EXPECT_EQ(rows.size(), 0);
  EXPECT_EQ(PaneOf<CMainStatusBar>(*frame)->message(), QStringLiteral("共找到0条符合要求的新闻"));

  // The channel shown before the search is shown again in full.
  tree->SelectNode(tree->list().Record(0).item);
  EXPECT_EQ(rows.size(), 3);
  EXPECT_EQ(rows.headerData(3, Qt::Horizontal).toString(), QStringLiteral("作者"));
}

TEST_F(SearchPaneTest, MoreThanAThousandMatchesStopWithOneMessage) {
  auto frame = MakeFrame({700, 700, 700});
  Search(*frame, "item", 1);
  EXPECT_EQ(warnings_, QStringList{"符合要求的条目多于1000条，只返回部分结果。"});
  EXPECT_EQ(PaneOf<CLanternixView>(*frame)->rows().size(), 1400);
  EXPECT_EQ(PaneOf<CMainStatusBar>(*frame)->message(), QStringLiteral("共找到1400条符合要求的新闻"));
}

TEST_F(SearchPaneTest, EnterInTheKeywordFieldSearchesAndThePaneStaysAtAReadableWidth) {
  auto frame = MakeFrame({3, 2});
  frame->resize(1000, 700);
  auto* column = PaneOf<CBiSplitterWnd>(*frame, "LeftColumn");
  ASSERT_TRUE(frame->commands().Execute(cmd::kSearch));
  QCoreApplication::processEvents();
  auto* keyword = search_->findChild<QLineEdit*>("keyword");
  // The default column (200 px) is widened: the whole pane shows, and the
  // keyword field holds its sixteen characters.
  EXPECT_GE(keyword->width(), keyword->fontMetrics().averageCharWidth() * 16);
  EXPECT_TRUE(column->rect().contains(search_->geometry())) << search_->geometry().width();

  keyword->setText("ITEM");
  search_->findChild<QComboBox*>("scope")->setCurrentIndex(1);
  keyword->setFocus();
  QTest::keyClick(keyword, Qt::Key_Return);
  EXPECT_TRUE(search_->searching());
  search_->WaitForSearch();
  QCoreApplication::processEvents();
  EXPECT_EQ(PaneOf<CLanternixView>(*frame)->rows().size(), 5);
  EXPECT_TRUE(column->IsPaneVisible(1));
  // Enter on the pane's other fields closes nothing either.
  for (const char* name : {"scope", "readFilter"}) {
    QTest::keyClick(search_->findChild<QComboBox*>(name), Qt::Key_Enter);
    EXPECT_TRUE(column->IsPaneVisible(1)) << name;
  }
  search_->WaitForSearch();
  // An empty keyword warns and keeps the pane.
  keyword->clear();
  QTest::keyClick(keyword, Qt::Key_Return);
  EXPECT_EQ(warnings_, QStringList{"请输入搜索关键字！"});
  EXPECT_TRUE(column->IsPaneVisible(1));
}

TEST_F(SearchPaneTest, TwoWebSearchesMakeTwoChannelsUnderOneGroup) {
  auto frame = MakeFrame({1});
  context_.servers.newsSearchHost = "127.0.0.1:9";
  QLineEdit* web = search_->findChild<QLineEdit*>("webKeyword");
  for (int i = 0; i < 2; ++i) {
    web->setText(QStringLiteral(" 新闻 "));
    QTest::keyClick(web, Qt::Key_Return);
  }
  const model::ChannelList& list = PaneOf<CChannelTree>(*frame)->list();
  std::vector<model::NodeId> groups;
  for (model::NodeId node : list.Children(model::kTopLevel))
    if (list.IsGroup(node)) groups.push_back(node);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(platform::CodePageToUtf8(list.Label(groups[0])), "百度新闻搜索");
  ASSERT_EQ(list.Children(groups[0]).size(), 2u);
  const model::ChannelInfo& channel = list.Record(list.Payload(list.Children(groups[0])[1]));
  EXPECT_EQ(platform::CodePageToUtf8(channel.name), "搜索：新闻");
  EXPECT_EQ(channel.link.rfind("http://127.0.0.1:9/ns?word=%D0%C2%CE%C5&", 0), 0u);
  EXPECT_EQ(PaneOf<CChannelTree>(*frame)->SelectedNode(), list.Children(groups[0])[1]);
  web->clear();
  QTest::keyClick(web, Qt::Key_Return);
  EXPECT_EQ(warnings_, QStringList{"请输入搜索关键字！"});
}

}  // namespace
}  // namespace lanternix::ui
