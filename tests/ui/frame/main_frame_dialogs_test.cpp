// The management tools as the window offers them: commands, the hand-over of
// an address, favorites opened and dropped, the status tip.
#include "frame_panes.h"
#include "no_tray.h"
#include "ui/frame/main_frame_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

#include "../reading_files.h"
#include "app/app_context.h"
#include "local_http_server.h"
#include "model/favorites_file.h"
#include "platform/registry.h"
#include "ui/reading/command_ids.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/main_status_bar.h"
#include "ui/reading/tab_wnd.h"
#include "ui/tools/channel_tree.h"
#include "ui/reading/lanternix_view.h"
#include "ui/reading/html_frame.h"
#include "ui/tools/add_favorite_dialog.h"
#include "ui/tools/channel_props_dialog.h"
#include "ui/tools/fav_tree.h"
#include "ui/tools/import_channels_dialog.h"
#include "ui/tools/range_spin_box.h"
#include "ui/tools/new_ch_page1.h"
#include "ui/tools/new_ch_sheet.h"

namespace lanternix::ui {
namespace {


class MainFrameDialogsTest : public testing::ReadingFilesTest {
 protected:
  void SetUp() override {
    ReadingFilesTest::SetUp();
    registry_ = std::make_unique<platform::Registry>(folder_ / "registry.sqlite");
    FrameOptions options;
    options.registry = registry_.get();
    options.withBrowser = false;
    options.prompts.warn = [](QWidget*, const QString&, const QString& text) { ADD_FAILURE() << text.toStdString(); };
    options.prompts.ask = [](QWidget*, const QString&, const QString&) { return true; };
    frame_ = std::make_unique<CMainFrame>(context_, tray_, options);
    frame_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
  }
  void TearDown() override {
    frame_.reset();
    ReadingFilesTest::TearDown();
  }

  std::unique_ptr<platform::Registry> registry_;
  app::AppContext context_;
  NoTray tray_;
  std::unique_ptr<CMainFrame> frame_;
};

TEST_F(MainFrameDialogsTest, AddChannelCommandRunsTheWizardToTheSavedList) {
  lanternix::testing::LocalHttpServer server;
  server.server().Get("/feed.xml", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<rss version=\"2.0\"><channel><title>本地</title><item><title>a</title>"
                    "<link>http://127.0.0.1/a</link></item></channel></rss>",
                    "application/rss+xml");
  });
  server.Start();
  const std::string address = server.Url("/feed.xml");
  bool fetched = false;
  QTimer::singleShot(0, [&] {
    auto* sheet = qobject_cast<CNewChSheet*>(QApplication::activeModalWidget());
    ASSERT_NE(sheet, nullptr);
    sheet->addressPage()->addressField()->setText(QString::fromStdString(address));
    QSignalSpy ended(sheet->addressPage(), &CNewChPage1::downloadEnded);
    sheet->next();
    fetched = ended.wait(10000) && ended.back().front().toBool();
    sheet->accept();
  });
  EXPECT_TRUE(frame_->commands().Execute(cmd::kAddChannel));
  ASSERT_TRUE(fetched);
  const model::ChannelList& list = PaneOf<CChannelTree>(frame_.get())->list();
  ASSERT_EQ(list.RecordCount(), 1);
  EXPECT_EQ(list.Record(0).link, address);
  model::ChannelList saved;
  model::LoadChannelList(saved, ConfigFile());
  EXPECT_EQ(saved.RecordCount(), 1);
  PaneOf<CChannelTree>(frame_.get())->SelectNode(list.Record(0).item);
  EXPECT_TRUE(frame_->commands().IsEnabled(cmd::kProperties));
}

TEST_F(MainFrameDialogsTest, PropertiesOfTheShownChannelTrimItAndTheListFollows) {
  model::ChannelList list;
  AddChannel(list, "新闻", 300, 0);
  list.Record(0).MaxNewsNum = 500;
  ASSERT_TRUE(model::SaveChannelList(list, ConfigFile()));
  frame_->session().LoadChannels();
  CChannelTree& tree = *PaneOf<CChannelTree>(frame_.get());
  const model::NodeId node = tree.list().Children(model::kTopLevel).front();
  tree.SelectNode(node);
  ASSERT_EQ(PaneOf<CLanternixView>(frame_.get())->model()->rowCount(), 300);
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<CChannelPropsDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->maximumField()->setValue(100);
    dialog->accept();
  });
  EXPECT_TRUE(frame_->commands().Execute(cmd::kProperties));
  EXPECT_EQ(PaneOf<CLanternixView>(frame_.get())->model()->rowCount(), 100);
  EXPECT_EQ(tree.treeModel().IndexOf(node).data().toString(), "新闻(100/100)");
  EXPECT_EQ(ReadDoc(tree.list().Record(0).link).TotalCount(), 100);
}

TEST_F(MainFrameDialogsTest, ConfirmedImportLetsTheShownChannelGo) {
  model::ChannelList list;
  AddChannel(list, "新闻", 3, 0);
  ASSERT_TRUE(model::SaveChannelList(list, ConfigFile()));
  CChannelTree& tree = *PaneOf<CChannelTree>(frame_.get());
  frame_->session().LoadChannels();
  tree.SelectNode(tree.list().Children(model::kTopLevel).front());
  ASSERT_EQ(PaneOf<CLanternixView>(frame_.get())->model()->rowCount(), 3);
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<CImportChannelsDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->directoryButton()->isEnabled());  // no Recommend host
    dialog->accept();
  });
  EXPECT_TRUE(frame_->commands().Execute(cmd::kImportChannels));
  EXPECT_EQ(PaneOf<CLanternixView>(frame_.get())->model()->rowCount(), 0);
  EXPECT_EQ(frame_->session().state().shownNode, model::kNoNode);
  ASSERT_EQ(tree.list().Children(model::kTopLevel).size(), 1u);
  EXPECT_EQ(ReadDoc(tree.list().Record(0).link).TotalCount(), 3);  // data files stay
}

TEST_F(MainFrameDialogsTest, TheBrowsersAddFavoriteOpensTheAddDialog) {
  QString name, address;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<CAddFavoriteDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    name = dialog->nameField()->text();
    address = dialog->addressField()->text();
    dialog->accept();
  });
  emit PaneOf<CHtmlFrame>(frame_.get())->addFavoriteRequested(QStringLiteral("网页"), QStringLiteral("http://127.0.0.1/page"));
  EXPECT_EQ(name, "网页");
  EXPECT_EQ(address, "http://127.0.0.1/page");
  model::FavoriteList saved;
  model::LoadFavorites(saved);
  ASSERT_EQ(saved.links().size(), 1u);
  EXPECT_EQ(saved.links()[0], "http://127.0.0.1/page");
}

TEST_F(MainFrameDialogsTest, FavoritesTabShowsTheTipAndTheMenuCommandsSwitchToIt) {
  CTabWnd& tabs = *PaneOf<CTabWnd>(frame_.get());
  tabs.SelectTab(1);
  EXPECT_EQ(PaneOf<CMainStatusBar>(frame_.get())->message(), "提示：您可以拖动文章标题将其添加到收藏夹中");
  tabs.SelectTab(0);
  EXPECT_EQ(PaneOf<CMainStatusBar>(frame_.get())->message(), "");
  EXPECT_EQ(PaneOf<CFavTree>(frame_.get())->acceptDrops(), true);
  for (int command : {cmd::kImportFavorites, cmd::kExportFavorites}) {
    SCOPED_TRACE(command);
    tabs.SelectTab(0);
    QTimer::singleShot(0, [] {
      if (QWidget* dialog = QApplication::activeModalWidget()) dialog->close();  // the file dialog
    });
    EXPECT_TRUE(frame_->commands().Execute(command));
    EXPECT_EQ(tabs.current(), 1);
  }
}

}  // namespace
}  // namespace lanternix::ui
