// The management tools as the window offers them: commands, the hand-over of
// an address, favorites opened and dropped, the status tip.
#include "ui/frame/main_frame_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <memory>

#include "../reading_files.h"
#include "app/app_context.h"
#include "fetch/update_engine.h"
#include "frame_panes.h"
#include "local_http_server.h"
#include "model/channel_list_file.h"
#include "model/favorites_file.h"
#include "model/opml.h"
#include "no_tray.h"
#include "platform/registry.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/main_status_bar.h"
#include "ui/reading/command_ids.h"
#include "ui/reading/html_frame.h"
#include "ui/reading/lanternix_view.h"
#include "ui/reading/tab_wnd.h"
#include "ui/tools/add_favorite_dialog.h"
#include "ui/tools/channel_props_dialog.h"
#include "ui/tools/channel_tree.h"
#include "ui/tools/fav_tree.h"
#include "ui/tools/import_channels_dialog.h"
#include "ui/tools/new_ch_page1.h"
#include "ui/tools/new_ch_sheet.h"
#include "ui/tools/range_spin_box.h"

namespace lanternix::ui {
namespace {

// Works the management dialogs through the window's commands, then compares the panes, the session
// and the files on disk. A dialog runs modally inside the call that opens it, so a test first
// queues a zero-delay timer; its callback runs in the dialog's own event loop, finds the dialog as
// the active modal widget and fills it in. Feeds come from a server on the same machine, so
// downloads run for real. SetUp opens the window before a test writes its channel list, so those
// tests call LoadChannels afterwards. A warning from the window fails the test, and every question
// is answered yes.
class MainFrameDialogsTest : public testing::ReadingFilesTest {
 protected:
  // The base runs first because folder_ is needed for the registry file.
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
  // Reverse order: the window goes while the base's set-up and the registry it points to are still
  // there.
  void TearDown() override {
    frame_.reset();
    ReadingFilesTest::TearDown();
  }

  // The window is declared last so that it is destroyed before the registry, context and tray it
  // was given, even if TearDown does not get to it.
  std::unique_ptr<platform::Registry> registry_;
  app::AppContext context_;
  NoTray tray_;
  std::unique_ptr<CMainFrame> frame_;
};

TEST_F(MainFrameDialogsTest, AddChannelCommandRunsTheWizardToTheSavedList) {
  lanternix::testing::LocalHttpServer server;
  server.server().Get("/feed.xml", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(
        "<rss version=\"2.0\"><channel><title>本地</title><item><title>a</title>"
        "<link>http://127.0.0.1/a</link></item></channel></rss>",
        "application/rss+xml");
  });
  server.Start();
  const std::string address = server.Url("/feed.xml");
  // An ASSERT in the timer callback leaves only the callback, so the test itself needs this flag
  // to know that the fetch took place.
  bool fetched = false;
  QTimer::singleShot(0, [&] {
    auto* sheet = qobject_cast<CNewChSheet*>(QApplication::activeModalWidget());
    ASSERT_NE(sheet, nullptr);
    sheet->addressPage()->addressField()->setText(QString::fromStdString(address));
    // The spy has to exist before next() starts the download, or a quick end could be missed.
    QSignalSpy ended(sheet->addressPage(), &CNewChPage1::downloadEnded);
    sheet->next();
    // wait() runs a nested event loop for up to ten seconds. Only when it returns true is there an
    // emission whose first argument, the success flag, can be read.
    fetched = ended.wait(10000) && ended.back().front().toBool();
    sheet->accept();
  });
  EXPECT_TRUE(frame_->commands().Execute(cmd::kAddChannel));
  ASSERT_TRUE(fetched);
  const model::ChannelList& list = PaneOf<CChannelTree>(frame_.get())->list();
  ASSERT_EQ(list.RecordCount(), 1);
  EXPECT_EQ(list.Record(0).link, address);
  // Read from disk while the window is still open, so it is the command that saved the list and
  // not the exit.
  model::ChannelList saved;
  model::LoadChannelList(saved, ConfigFile());
  EXPECT_EQ(saved.RecordCount(), 1);
  PaneOf<CChannelTree>(frame_.get())->SelectNode(list.Record(0).item);
  EXPECT_TRUE(frame_->commands().IsEnabled(cmd::kProperties));
}

TEST_F(MainFrameDialogsTest, AFeedThatIsDownNamesItsCauseAndCanBeAddedAnyway) {
  lanternix::testing::LocalHttpServer server;  // answers 404 to everything
  server.Start();
  const std::string address = server.Url("/down.xml");
  QString status;
  QTimer::singleShot(0, [&] {
    auto* sheet = qobject_cast<CNewChSheet*>(QApplication::activeModalWidget());
    ASSERT_NE(sheet, nullptr);
    sheet->addressPage()->addressField()->setText(QString::fromStdString(address));
    QSignalSpy ended(sheet->addressPage(), &CNewChPage1::downloadEnded);
    // This accept leaves the wizard open. The second one closes it, once the box for adding anyway
    // is ticked.
    sheet->accept();  // 完成 on the first page fetches first
    ASSERT_TRUE(ended.wait(10000));
    // Copied out here because the page can no longer be asked once Execute has returned.
    status = sheet->addressPage()->statusLine()->text();
    sheet->addressPage()->addAnywayBox()->setChecked(true);
    sheet->accept();
  });
  EXPECT_TRUE(frame_->commands().Execute(cmd::kAddChannel));
  EXPECT_EQ(status, "连接失败！请查看网络连接稍后再试。(HTTP 404)");
  model::ChannelList saved;
  model::LoadChannelList(saved, ConfigFile());
  ASSERT_EQ(saved.RecordCount(), 1);
  EXPECT_EQ(saved.Record(0).link, address);
  // Nothing could be fetched, so the channel is added with no items.
  EXPECT_EQ(saved.Record(0).AllNewsNum, 0);
}

TEST_F(MainFrameDialogsTest, PropertiesOfTheShownChannelTrimItAndTheListFollows) {
  model::ChannelList list;
  AddChannel(list, "新闻", 300, 0);
  // The limit starts above the 300 items, so nothing is trimmed until the dialog lowers it to 100.
  list.Record(0).MaxNewsNum = 500;
  ASSERT_TRUE(model::SaveChannelList(list, ConfigFile()));
  // The window read its list in SetUp, before this file was written.
  frame_->session().LoadChannels();
  CChannelTree& tree = *PaneOf<CChannelTree>(frame_.get());
  // Taken from the tree's own list after the reload, because that is the list SelectNode works on.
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
  // One change has to arrive in three places: the rows shown, the counts in the tree label and the
  // channel's data file.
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
  // Makes sure the channel is really shown first; otherwise the 0 rows after the import would
  // prove nothing.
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
  // The dialog was accepted with its list untouched, so the channel itself is still there and only
  // the display has let go of it.
  ASSERT_EQ(tree.list().Children(model::kTopLevel).size(), 1u);
  EXPECT_EQ(ReadDoc(tree.list().Record(0).link).TotalCount(), 3);  // data files stay
}

TEST_F(MainFrameDialogsTest, ImportedChannelsAreUpdatedAtOnceAndKnownOnesAreNot) {
  lanternix::testing::LocalHttpServer server;
  // Atomic because the server's handler counts on another thread than the one the test reads from.
  std::atomic<int> oldRequests{0};
  for (const char* path : {"/a.xml", "/b.xml"}) {
    // One handler serves both feeds. The request path goes into the links, so the items of the two
    // feeds differ.
    server.server().Get(path, [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("<rss version=\"2.0\"><channel><title>t</title><item><title>1</title><link>http://127.0.0.1" +
                          req.path + "/1</link></item><item><title>2</title><link>http://127.0.0.1" + req.path +
                          "/2</link></item></channel></rss>",
                      "application/rss+xml");
    });
  }
  server.server().Get("/old.xml", [&oldRequests](const httplib::Request&, httplib::Response& res) {
    ++oldRequests;
    res.status = 404;
  });
  server.Start();
  // The list holds "old"; the file to import holds it too, and two new ones.
  model::ChannelList list;
  model::ChannelInfo record;
  record.name = "old";
  record.link = server.Url("/old.xml");
  list.AppendChannel(record);
  ASSERT_TRUE(model::SaveChannelList(list, ConfigFile()));
  frame_->session().LoadChannels();
  for (const char* path : {"/a.xml", "/b.xml"}) {
    // Steps over the leading slash, so "/a.xml" gives the name "a.xml".
    record.name = path + 1;
    record.link = server.Url(path);
    list.AppendChannel(record);
  }
  const std::filesystem::path opml = folder_ / "import.opml";
  // The list was saved with "old" alone and has grown since, so the import file holds three
  // channels of which the window knows one.
  ASSERT_TRUE(model::WriteOpml(list, model::kTopLevel, true, opml));

  QTimer::singleShot(0, [&opml] {
    auto* dialog = qobject_cast<CImportChannelsDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->LoadSource(QString::fromStdString(opml.string()));
    dialog->ImportAll();
    dialog->accept();
  });
  ASSERT_TRUE(frame_->commands().Execute(cmd::kImportChannels));
  const model::ChannelList& shown = PaneOf<CChannelTree>(frame_.get())->list();
  // Looks the channel up afresh on each call, since the import and the updates change the list
  // meanwhile. The -1 for an absent link cannot be taken for a count.
  const auto counts = [&shown](const std::string& link) {
    for (const int index : shown.ChannelsInSubtree(model::kTopLevel))
      if (shown.Record(index).link == link) return shown.Record(index).AllNewsNum;
    return -1;
  };
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return counts(server.Url("/a.xml")) == 2 && counts(server.Url("/b.xml")) == 2; }, 10000));
  // The counts can be right while the engine is still busy. Waiting for it to finish means a late
  // request for the old feed would be seen below.
  EXPECT_TRUE(QTest::qWaitFor([this] { return !frame_->updateEngine()->updating(); }, 10000));
  EXPECT_EQ(ReadDoc(server.Url("/a.xml")).TotalCount(), 2);
  EXPECT_EQ(oldRequests, 0);  // a channel the list knew waits for its turn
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
  // The emit returns only after the dialog has closed, so name and address are set by the next
  // line.
  emit PaneOf<CHtmlFrame>(frame_.get())
      ->addFavoriteRequested(QStringLiteral("网页"), QStringLiteral("http://127.0.0.1/page"));
  EXPECT_EQ(name, "网页");
  EXPECT_EQ(address, "http://127.0.0.1/page");
  model::FavoriteList saved;
  // Accepting the dialog must have written the file already; the window is still open here.
  model::LoadFavorites(saved);
  ASSERT_EQ(saved.links().size(), 1u);
  EXPECT_EQ(saved.links()[0], "http://127.0.0.1/page");
}

TEST_F(MainFrameDialogsTest, FavoritesTabShowsTheTipAndTheMenuCommandsSwitchToIt) {
  CTabWnd& tabs = *PaneOf<CTabWnd>(frame_.get());
  // Tab 1 holds the favorites and tab 0 the channels. The tip has to go again when the user turns
  // back.
  tabs.SelectTab(1);
  EXPECT_EQ(PaneOf<CMainStatusBar>(frame_.get())->message(), "提示：您可以拖动文章标题将其添加到收藏夹中");
  tabs.SelectTab(0);
  EXPECT_EQ(PaneOf<CMainStatusBar>(frame_.get())->message(), "");
  EXPECT_EQ(PaneOf<CFavTree>(frame_.get())->acceptDrops(), true);
  for (int command : {cmd::kImportFavorites, cmd::kExportFavorites}) {
    SCOPED_TRACE(command);
    // Each round starts from the channel tab, so landing on tab 1 is the command's own doing.
    tabs.SelectTab(0);
    // Without this the command would wait in its file dialog for good.
    QTimer::singleShot(0, [] {
      if (QWidget* dialog = QApplication::activeModalWidget()) dialog->close();  // the file dialog
    });
    EXPECT_TRUE(frame_->commands().Execute(command));
    EXPECT_EQ(tabs.current(), 1);
  }
}

}  // namespace
}  // namespace lanternix::ui
