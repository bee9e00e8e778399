// The reading rules of the session on real data files: showing a channel,
// taking an update's merge, marking, deleting items and clearing channels.
#include <gtest/gtest.h>

#include <fstream>

#include "fetch/channel_update_job.h"
#include "model/deleted_links.h"
#include "session_fixture.h"

namespace lanternix::app::testing {
namespace {

using model::NodeId;

// An RSS 2.0 feed with items first .. first+count-1 at the address's links.
std::string Feed(const std::string& address, int first, int count) {
  std::string text = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>t</title><link>" + address +
                     "</link><description>d</description>";
  for (int i = first; i < first + count; ++i) {
    text += "<item><title>item " + std::to_string(i) + "</title><link>" + address + "/" + std::to_string(i) +
            "</link><description>text</description></item>";
  }
  return text + "</channel></rss>";
}

std::vector<std::string> Links(const model::RssDoc& doc) {
  std::vector<std::string> links;
  for (const model::RssItem& item : doc.items) links.push_back(item.link);
  return links;
}

TEST_F(SessionTest, ShowingAChannelSavesTheLastOneReadsTheNewOneAndStoresItsCounts) {
  const NodeId news = AddChannel("新闻", 4, 1);
  const NodeId sport = AddChannel("体育", 2);
  EXPECT_EQ(session_.ShowChannel(news), ShowOutcome::Loaded);
  EXPECT_EQ(session_.shownNode(), news);
  EXPECT_EQ(session_.shownDoc().TotalCount(), 4);
  EXPECT_EQ(Record(news).AllNewsNum, 4);
  EXPECT_EQ(Record(news).UnReadNewsNum, 3);
  EXPECT_TRUE(session_.channels().IsBold(news));
  EXPECT_TRUE(session_.ShowsAlready(news));
  EXPECT_FALSE(session_.ShowsAlready(sport));

  // A mark held only in memory reaches the file when another channel is shown.
  session_.shownDoc().SetItemRead(3, 1);
  EXPECT_EQ(session_.ShowChannel(sport), ShowOutcome::Loaded);
  EXPECT_EQ(ReadDoc(Link(news)).UnreadCount(), 2);
  EXPECT_EQ(session_.shownDoc().address, Link(sport));

  // Search results shown: the same node is read again.
  session_.state().searchResults = true;
  EXPECT_FALSE(session_.ShowsAlready(sport));
  EXPECT_EQ(session_.ShowChannel(sport), ShowOutcome::Loaded);
  EXPECT_FALSE(session_.state().searchResults);
}

TEST_F(SessionTest, GroupsMissingNodesAndEmptyOrDamagedFilesShowNothing) {
  const NodeId group = session_.channels().AddGroup(CP("组"), true);
  const NodeId empty = AddChannel("空", 0, 0, group);
  const NodeId damaged = AddChannel("坏", 3);
  {
    std::ofstream file(model::DataFilePath(Link(damaged)), std::ios::binary | std::ios::trunc);
    file << "Tolu Lanternix RssDoc Ver:1.1 and then nothing sensible";
  }
  const auto damagedBytes = std::filesystem::file_size(model::DataFilePath(Link(damaged)));
  EXPECT_EQ(session_.ShowChannel(group), ShowOutcome::Group);
  EXPECT_EQ(session_.shownNode(), group);
  EXPECT_TRUE(session_.shownDoc().address.empty());
  EXPECT_EQ(session_.ShowChannel(empty), ShowOutcome::Empty);
  EXPECT_EQ(session_.ShowChannel(damaged), ShowOutcome::Empty);
  EXPECT_TRUE(session_.shownDoc().items.empty());
  // Leaving the damaged channel does not write over its file.
  session_.ShowChannel(empty);
  EXPECT_TRUE(session_.shownDoc().items.empty());
  EXPECT_EQ(std::filesystem::file_size(model::DataFilePath(Link(damaged))), damagedBytes);
  EXPECT_EQ(session_.ShowChannel(9999), ShowOutcome::NoChannel);
  EXPECT_EQ(session_.shownNode(), model::kNoNode);
}

// The worker merges into the file once; the shown document takes what that
// merge added, so that its next save keeps the file as the merge left it.
TEST_F(SessionTest, TheShownDocumentFollowsTheUpdatesOneMerge) {
  const NodeId news = AddChannel("新闻", 2);
  const NodeId other = AddChannel("其他", 1);
  ASSERT_EQ(session_.ShowChannel(news), ShowOutcome::Loaded);
  session_.shownDoc().SetItemRead(0, 1);
  session_.state().SaveShownDocument();  // as the engine does before it queues jobs

  const fetch::MergeOutcome merged = fetch::MergeDownloadedFeed(Record(news), Feed(Link(news), 1, 3), lock());
  ASSERT_EQ(merged.failure, "");
  ASSERT_EQ(merged.added.size(), 2u);  // item 1 was stored already
  session_.TakeNewItems(merged.added, news);
  EXPECT_EQ(host_.calls, std::vector<std::string>{"added from 2"});
  EXPECT_EQ(Links(session_.shownDoc()), Links(ReadDoc(Link(news))));
  // A mark made now and saved keeps every merged item in the file.
  session_.MarkShownItems({3}, true);
  const model::RssDoc saved = ReadDoc(Link(news));
  EXPECT_EQ(saved.TotalCount(), 4);
  EXPECT_EQ(saved.UnreadCount(), 2);

  // The same report again (the document was read after the merge was saved)
  // adds nothing; another channel's report changes nothing here.
  session_.TakeNewItems(merged.added, news);
  session_.TakeNewItems(MakeDoc(Link(other), 3).items, other);
  EXPECT_EQ(session_.shownDoc().TotalCount(), 4);
  EXPECT_EQ(host_.calls.size(), 1u);
}

TEST_F(SessionTest, AnEmptyShownDocumentReadsTheMergedFile) {
  const NodeId news = AddChannel("新闻", 0);
  ASSERT_EQ(session_.ShowChannel(news), ShowOutcome::Empty);
  const fetch::MergeOutcome merged = fetch::MergeDownloadedFeed(Record(news), Feed(Link(news), 0, 3), lock());
  session_.TakeNewItems(merged.added, news);
  EXPECT_EQ(host_.calls, std::vector<std::string>{"reloaded"});
  EXPECT_EQ(session_.shownDoc().TotalCount(), 3);
  EXPECT_EQ(Record(news).UnReadNewsNum, 3);
}

TEST_F(SessionTest, MarksReachTheFilesAndTheCountsOfEveryChannelOfTheAddress) {
  const NodeId news = AddChannel("新闻", 3);
  const NodeId stored = AddChannel("存档", 4);
  const NodeId damaged = AddChannel("坏", 2);
  std::ofstream(model::DataFilePath(Link(damaged)), std::ios::binary | std::ios::trunc) << "garbage";
  ASSERT_EQ(session_.ShowChannel(news), ShowOutcome::Loaded);

  session_.MarkShownItems({0, 2, 7}, true);  // 7 is out of range
  EXPECT_EQ(ReadDoc(Link(news)).UnreadCount(), 1);
  EXPECT_EQ(Record(news).UnReadNewsNum, 1);

  EXPECT_EQ(session_.MarkStoredItems(session_.channels().Payload(stored), {1, 3}, true), 4);
  EXPECT_EQ(ReadDoc(Link(stored)).UnreadCount(), 2);
  EXPECT_EQ(Record(stored).UnReadNewsNum, 2);
  EXPECT_EQ(Record(stored).AllNewsNum, 4);

  EXPECT_EQ(session_.MarkStoredItems(session_.channels().Payload(damaged), {0}, true), -1);
  EXPECT_EQ(std::filesystem::file_size(model::DataFilePath(Link(damaged))), 7u);
  EXPECT_EQ(session_.MarkStoredItems(99, {0}, true), -1);

  session_.MarkShownItems({0, 1, 2}, false);
  EXPECT_EQ(ReadDoc(Link(news)).UnreadCount(), 3);
  EXPECT_EQ(Record(news).UnReadNewsNum, 3);
  EXPECT_TRUE(session_.channels().IsBold(news));
}

// Deleted items stay deleted: the next merge of a feed that still lists them
// does not bring them back.
TEST_F(SessionTest, DeletedItemsAreRecordedAndNotBroughtBackByTheNextUpdate) {
  const NodeId news = AddChannel("新闻", 4);
  ASSERT_EQ(session_.ShowChannel(news), ShowOutcome::Loaded);
  session_.DeleteShownItems({1, 3, 1, 9});
  EXPECT_EQ(Links(session_.shownDoc()), (std::vector<std::string>{Link(news) + "/0", Link(news) + "/2"}));
  EXPECT_EQ(Links(ReadDoc(Link(news))), Links(session_.shownDoc()));
  EXPECT_EQ(Record(news).AllNewsNum, 2);
  EXPECT_EQ(model::ReadDeletedLinks(Link(news), lock()).size(), 2u);

  const fetch::MergeOutcome merged = fetch::MergeDownloadedFeed(Record(news), Feed(Link(news), 0, 5), lock());
  ASSERT_EQ(merged.added.size(), 1u);
  EXPECT_EQ(merged.added[0].link, Link(news) + "/4");
}

TEST_F(SessionTest, ClearingEmptiesTheChannelsOfTheSubtreeOrOfTheWholeList) {
  model::ChannelList& list = session_.channels();
  const NodeId group = list.AddGroup(CP("组"), true);
  const NodeId shown = AddChannel("新闻", 3, 0, group);
  const NodeId inGroup = AddChannel("体育", 2, 0, group);
  const NodeId outside = AddChannel("其他", 2);
  session_.Recount(ReadDoc(Link(outside)), outside);
  ASSERT_EQ(session_.ShowChannel(shown), ShowOutcome::Loaded);

  session_.ClearContent(group);
  EXPECT_EQ(host_.calls, std::vector<std::string>{"cleared"});
  EXPECT_TRUE(session_.shownDoc().items.empty());
  for (NodeId node : {shown, inGroup}) {
    EXPECT_EQ(ReadDoc(Link(node)).TotalCount(), 0);
    EXPECT_EQ(Record(node).AllNewsNum, 0);
    EXPECT_FALSE(list.IsBold(node));
  }
  EXPECT_EQ(model::ReadDeletedLinks(Link(shown), lock()).size(), 3u);
  EXPECT_EQ(ReadDoc(Link(outside)).TotalCount(), 2);
  EXPECT_EQ(Record(outside).AllNewsNum, 2);

  session_.ClearContent(model::kNoNode);
  EXPECT_EQ(ReadDoc(Link(outside)).TotalCount(), 0);
  EXPECT_EQ(Record(outside).AllNewsNum, 0);
  // A cleared channel's update brings back none of the cleared items.
  EXPECT_TRUE(fetch::MergeDownloadedFeed(Record(outside), Feed(Link(outside), 0, 2), lock()).added.empty());
}

TEST_F(SessionTest, DeletingANodeTakesItsFilesAndForgetsAShownChannelWithoutASave) {
  model::ChannelList& list = session_.channels();
  const NodeId group = list.AddGroup(CP("组"), true);
  const NodeId shown = AddChannel("新闻", 3, 0, group);
  const NodeId kept = AddChannel("其他", 2);
  const std::string shownLink = Link(shown);
  ASSERT_EQ(session_.ShowChannel(shown), ShowOutcome::Loaded);
  session_.DeleteShownItems({0});
  ASSERT_TRUE(std::filesystem::exists(model::DeletedLinksPath(shownLink)));
  RecordingObserver observer;
  list.Attach(&observer);

  session_.DeleteNode(group);
  list.Detach(&observer);
  EXPECT_EQ(host_.calls, std::vector<std::string>{"cleared"});
  EXPECT_EQ(session_.shownNode(), model::kNoNode);
  EXPECT_TRUE(session_.shownDoc().address.empty());
  EXPECT_FALSE(std::filesystem::exists(model::DataFilePath(shownLink)));
  EXPECT_FALSE(std::filesystem::exists(model::DeletedLinksPath(shownLink)));
  EXPECT_TRUE(std::filesystem::exists(model::DataFilePath(Link(kept))));
  EXPECT_FALSE(list.Contains(group));
  EXPECT_EQ(observer.calls,
            (std::vector<std::string>{"will remove " + std::to_string(group), "removed " + std::to_string(group)}));
  // Showing another channel now writes nothing back to the deleted file.
  EXPECT_EQ(session_.ShowChannel(kept), ShowOutcome::Loaded);
  EXPECT_FALSE(std::filesystem::exists(model::DataFilePath(shownLink)));
}

}  // namespace
}  // namespace lanternix::app::testing
