// The reading loop in the whole window: a local feed server with three
// channels, stored items on disk, an update run started from the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <mutex>

#include "../reading_files.h"
#include "app/app_context.h"
#include "fetch/update_engine.h"
#include "frame_panes.h"
#include "local_http_server.h"
#include "model/deleted_links.h"
#include "no_tray.h"
#include "platform/registry.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/main_status_bar.h"
#include "ui/infra/image_tool_bar.h"
#include "ui/reading/command_ids.h"
#include "ui/reading/lanternix_view.h"
#include "ui/tools/channel_tree.h"

namespace lanternix::ui {
namespace {

using model::NodeId;

// Three feeds; each lists items first..last of its own.
class FeedServer {
 public:
  // The handler runs on the HTTP server's threads while Serve is called from the test's thread, so
  // both take mutex_ before touching items_. The route is registered before the server starts, so
  // no request can miss it.
  FeedServer() {
    // The pattern captures the feed number: "/feed/2.xml" gives 2.
    server_.server().Get(R"(/feed/(\d+)\.xml)", [this](const httplib::Request& req, httplib::Response& res) {
      const int feed = std::stoi(req.matches[1]);
      std::lock_guard lock(mutex_);
      std::string text = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>f</title>";
      // A feed that was never given items gets an empty list from operator[], so the answer is
      // still a valid feed, with no items in it.
      for (int item : items_[feed]) {
        text += "<item><title>item " + std::to_string(item) + "</title><link>" + Link(feed, item) + "</link></item>";
      }
      res.set_content(text + "</channel></rss>", "text/xml");
    });
    server_.Start();
  }
  std::string Url(int feed) const { return server_.Url("/feed/" + std::to_string(feed) + ".xml"); }
  // An item's link is its feed's address plus the number, such as ".../feed/0.xml/3". Stored items
  // and served items both take their link from here, so the same item has the same link on both
  // sides.
  std::string Link(int feed, int item) const { return Url(feed) + "/" + std::to_string(item); }
  // Replaces the feed's whole list, so an item left out has gone from the feed at the next
  // request.
  void Serve(int feed, std::vector<int> items) {
    std::lock_guard lock(mutex_);
    items_[feed] = std::move(items);
  }

 private:
  lanternix::testing::LocalHttpServer server_;
  std::mutex mutex_;
  std::map<int, std::vector<int>> items_;
};

class ReadingLoopTest : public testing::ReadingFilesTest {
 protected:
  void SetUp() override {
    ReadingFilesTest::SetUp();
    registry_ = std::make_unique<platform::Registry>(folder_ / "registry.sqlite");
    registry_->CreateKey(platform::Hive::CurrentUser, app::kConfigSection);
    registry_->WriteNumber(platform::Hive::CurrentUser, app::kConfigSection, "UpdateAll", 0);
    registry_->WriteNumber(platform::Hive::CurrentUser, app::kConfigSection, "bReadTimer", 0);
  }

  // Channel n stores items 0..stored-1 (the first `read` read) of feed n.
  void StoreChannels(const std::vector<int>& stored, int read) {
    model::ChannelList list;
    for (int feed = 0; feed < static_cast<int>(stored.size()); ++feed) {
      model::RssDoc doc;
      doc.address = feeds_.Url(feed);
      // With stored {3, 2, 0} and read 1, feed 0 gets items 0 to 2 with item 0 read, feed 1 gets
      // items 0 and 1 with item 0 read, and feed 2 gets an empty document. Their unread counts are
      // 2, 1 and 0.
      for (int item = 0; item < stored[static_cast<std::size_t>(feed)]; ++item) {
        model::RssItem entry;
        entry.title = "item " + std::to_string(item);
        entry.link = feeds_.Link(feed, item);
        entry.read = item < read ? 1 : 0;
        doc.items.push_back(entry);
      }
      WriteDoc(doc);
      model::ChannelInfo record;
      record.name = "feed" + std::to_string(feed);
      record.link = doc.address;
      // Both counts are taken from the document just written, so the channel list and the item
      // files agree before the window opens.
      record.AllNewsNum = doc.TotalCount();
      record.UnReadNewsNum = doc.UnreadCount();
      list.AppendChannel(record);
    }
    ASSERT_TRUE(model::SaveChannelList(list, ConfigFile()));
  }

  // Call this after StoreChannels, as the tests do when they expect the stored channels in the
  // tree. The frame holds a pointer to registry_, and the caller's local unique_ptr destroys it
  // before the fixture's members go.
  std::unique_ptr<CMainFrame> MakeFrame() {
    FrameOptions options;
    options.registry = registry_.get();
    options.withBrowser = false;
    auto frame = std::make_unique<CMainFrame>(context_, tray_, options);
    frame->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    return frame;
  }

  // Runs "全部更新" and waits for the run to end.
  void UpdateAll(CMainFrame& frame) {
    ASSERT_TRUE(frame.commands().Execute(cmd::kUpdateAll));
    // Execute returns while the run is still going on. qWait keeps the event loop turning so that
    // the run can progress, and 500 rounds of 10 ms limit the wait to about five seconds.
    for (int i = 0; i < 500 && frame.updateEngine()->updating(); ++i) QTest::qWait(10);
    ASSERT_FALSE(frame.updateEngine()->updating());
    // After the run the toolbar must be back to offering the update command and no longer the stop
    // command.
    EXPECT_NE(PaneOf<CImageToolBar>(frame, "MainToolBar")->ActionOf(cmd::kUpdateAll), nullptr);
    EXPECT_EQ(PaneOf<CImageToolBar>(frame, "MainToolBar")->ActionOf(cmd::kStopUpdating), nullptr);
  }

  // The index is the record's place in the channel list, not a row of the tree; the record's item
  // leads to the tree row. The text reads name(unread/total), such as "feed0(2/3)".
  QString Label(CChannelTree* tree, int index) {
    return tree->treeModel().IndexOf(tree->list().Record(index).item).data().toString();
  }

  FeedServer feeds_;
  std::unique_ptr<platform::Registry> registry_;
  app::AppContext context_;
  NoTray tray_;
};

TEST_F(ReadingLoopTest, UpdateAllFromTheWindowGrowsCountsLabelsAndTheShownList) {
  StoreChannels({3, 2, 0}, 1);
  // Feed 0 gains items 3 and 4, feed 1 lists just what is stored, and feed 2 fills a channel that
  // was empty. The three cases are told apart by the labels after the run.
  feeds_.Serve(0, {0, 1, 2, 3, 4});
  feeds_.Serve(1, {0, 1});
  feeds_.Serve(2, {0, 1, 2, 3});
  auto frame = MakeFrame();
  auto* tree = frame->findChild<CChannelTree*>();
  auto* list = frame->findChild<CLanternixView*>();
  ASSERT_NE(tree, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Label(tree, 0), "feed0(2/3)");

  // A real mouse click at the centre of the row, where the other tests call SelectNode, so this
  // one also covers the way from the mouse to the shown list.
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                    tree->visualRect(tree->treeModel().IndexOf(tree->list().Record(0).item)).center());
  ASSERT_EQ(list->rows().size(), 3);
  EXPECT_EQ(PaneOf<CMainStatusBar>(*frame)->message(), "频道\"feed0\"共有3条新闻，其中2条未读");
  // Reading one more item before the run.
  list->selectionModel()->setCurrentIndex(list->rows().index(2, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  EXPECT_EQ(Label(tree, 0), "feed0(1/3)");

  UpdateAll(*frame);
  EXPECT_EQ(list->rows().size(), 5);  // exactly the two new items
  // One item was left unread and two new ones came in, so 3 of 5 are unread. The item read just
  // before the run must stay read through it.
  EXPECT_EQ(Label(tree, 0), "feed0(3/5)");
  EXPECT_EQ(Label(tree, 1), "feed1(1/2)");
  EXPECT_EQ(Label(tree, 2), "feed2(4/4)");
  // A channel with unread items is drawn in bold; this one had none before the run.
  EXPECT_TRUE(tree->treeModel().IndexOf(tree->list().Record(2).item).data(Qt::FontRole).value<QFont>().bold());

  frame->close();
  model::ChannelList saved;
  // Loaded from the file after the window is closed, so the new counts must be on disk by then.
  model::LoadChannelList(saved, ConfigFile());
  ASSERT_EQ(saved.RecordCount(), 3);
  EXPECT_EQ(saved.Record(0).AllNewsNum, 5);
  EXPECT_EQ(saved.Record(0).UnReadNewsNum, 3);
  EXPECT_EQ(saved.Record(2).AllNewsNum, 4);
  const model::RssDoc doc0 = ReadDoc(feeds_.Url(0));
  EXPECT_EQ(doc0.TotalCount(), 5);
  EXPECT_EQ(doc0.UnreadCount(), 3);
  EXPECT_EQ(ReadDoc(feeds_.Url(2)).TotalCount(), 4);
}

TEST_F(ReadingLoopTest, DeletedItemsStayDeletedWhileTheFeedListsThem) {
  StoreChannels({5}, 0);
  feeds_.Serve(0, {0, 1, 2, 3, 4});
  auto frame = MakeFrame();
  auto* tree = frame->findChild<CChannelTree*>();
  auto* list = frame->findChild<CLanternixView*>();
  tree->SelectNode(tree->list().Record(0).item);
  ASSERT_EQ(list->rows().size(), 5);
  // Fixes the order so that row n holds item n. The links expected at the end of the test depend
  // on it.
  list->SortItems(CLanternixView::SortMode::Both, 1, 1);  // item 0 .. item 4
  QItemSelection three;
  // Both corners are included, so this covers rows 1 to 3, which are items 1, 2 and 3.
  three.select(list->rows().index(1, 0), list->rows().index(3, 3));
  list->selectionModel()->select(three, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
  list->setFocus();
  {
    QEventLoop loop;  // going idle refreshes the command states, which enables the key
    // Ends the loop after 50 ms, which leaves time for the idle work in between.
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
  }
  // The selection and the command's state are checked before the key is sent, so a failure here is
  // not mistaken for a delete that did nothing.
  ASSERT_EQ(list->selectionModel()->selectedRows().size(), 3);
  ASSERT_TRUE(frame->commands().IsEnabled(cmd::kDelete));
  QTest::keyClick(list, Qt::Key_Delete);
  // Items 0 and 4 are left.
  ASSERT_EQ(list->rows().size(), 2);
  EXPECT_EQ(Label(tree, 0), "feed0(1/2)");  // the row selected after the delete is read

  UpdateAll(*frame);
  // The feed still lists items 1 to 3, and they are no longer stored, so they would come back as
  // new if the run did not check the remembered deleted links.
  EXPECT_EQ(list->rows().size(), 2);
  EXPECT_EQ(ReadDoc(feeds_.Url(0)).TotalCount(), 2);
  EXPECT_EQ(Label(tree, 0), "feed0(1/2)");  // the row selected after the delete is read

  feeds_.Serve(0, {0, 1, 3, 4});  // item 2 leaves the feed
  UpdateAll(*frame);
  // Once the feed stops listing item 2 its link is dropped from the record, while 3 and 1 are
  // still listed and must stay in it. The comparison also fixes their order, 3 before 1.
  EXPECT_EQ(model::ReadDeletedLinks(feeds_.Url(0), lock_),
            (std::vector<std::string>{feeds_.Link(0, 3), feeds_.Link(0, 1)}));
  EXPECT_EQ(ReadDoc(feeds_.Url(0)).TotalCount(), 2);
}

TEST_F(ReadingLoopTest, MarkingWholeChannelsChangesTheShownRowsAndEveryLabel) {
  StoreChannels({3, 2}, 0);
  auto frame = MakeFrame();
  auto* tree = frame->findChild<CChannelTree*>();
  auto* list = frame->findChild<CLanternixView*>();
  // Channel 1 is the one on show, while channel 0 is never opened in this test. This lets the
  // checks below cover both a shown and an unshown channel.
  tree->SelectNode(tree->list().Record(1).item);
  ASSERT_EQ(list->rows().size(), 2);
  tree->selectionModel()->clearSelection();  // nothing selected: every channel
  ASSERT_TRUE(frame->commands().Execute(cmd::kMarkAllRead));
  EXPECT_EQ(Label(tree, 0), "feed0(0/3)");
  EXPECT_EQ(Label(tree, 1), "feed1(0/2)");
  // The unshown channel must change in its file too, not just in its label.
  EXPECT_EQ(ReadDoc(feeds_.Url(0)).UnreadCount(), 0);
  EXPECT_EQ(list->rows().row(0).image, kImageRead);  // the shown rows follow
  // The session keeps its own document for the shown channel, which has to agree with the rows and
  // the files.
  EXPECT_EQ(frame->session().shownDoc().UnreadCount(), 0);

  // With a channel selected the command is limited to it: feed1 goes from 0/2 to 2/2, and feed0
  // must keep the 0/3 from the step before.
  tree->SelectNode(tree->list().Record(1).item);  // the shown channel: its rows
  ASSERT_TRUE(frame->commands().Execute(cmd::kMarkAllUnread));
  EXPECT_EQ(Label(tree, 1), "feed1(2/2)");
  for (int row = 0; row < list->rows().size(); ++row) EXPECT_EQ(list->rows().row(row).image, kImageUnread);
  EXPECT_EQ(ReadDoc(feeds_.Url(1)).UnreadCount(), 2);
  EXPECT_EQ(Label(tree, 0), "feed0(0/3)");
}

}  // namespace
}  // namespace lanternix::ui
