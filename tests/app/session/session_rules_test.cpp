// The session's rules beyond the reading loop: undoing the last deletion
// (also after the next update), the failed-update marks of a run, and the
// unread totals of groups.
#include <gtest/gtest.h>

#include <fstream>

#include "app/session/group_totals.h"
#include "app/session/quick_filter.h"
#include "fetch/channel_update_job.h"
#include "model/deleted_links.h"
#include "session_fixture.h"

namespace lanternix::app::testing {
namespace {

using model::NodeId;

std::string Feed(const std::string& address, int first, int count) {
  std::string text = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>t</title>";
  for (int i = first; i < first + count; ++i) {
    text += "<item><title>item " + std::to_string(i) + "</title><link>" + address + "/" + std::to_string(i) +
            "</link></item>";
  }
  return text + "</channel></rss>";
}

std::vector<std::string> Titles(const model::RssDoc& doc) {
  std::vector<std::string> titles;
  for (const model::RssItem& item : doc.items) titles.push_back(item.title + (item.read ? " read" : ""));
  return titles;
}

TEST_F(SessionTest, UndoBringsTheLastDeletionBackWithItsReadStateAndClearsItsLinks) {
  const NodeId news = AddChannel("新闻", 5, 2);  // items 0 and 1 read
  ASSERT_EQ(session_.ShowChannel(news), ShowOutcome::Loaded);
  EXPECT_FALSE(session_.CanUndoDeletion());
  EXPECT_FALSE(session_.UndoDeletion());

  session_.DeleteShownItems({3});
  session_.DeleteShownItems({1, 2});  // only the last deletion comes back
  ASSERT_EQ(Titles(session_.shownDoc()), (std::vector<std::string>{"item 0 read", "item 4"}));
  EXPECT_EQ(model::ReadDeletedLinks(Link(news), lock()).size(), 3u);
  ASSERT_TRUE(session_.CanUndoDeletion());

  host_.calls.clear();
  ASSERT_TRUE(session_.UndoDeletion());
  EXPECT_EQ(host_.calls, std::vector<std::string>{"reloaded"});
  EXPECT_EQ(Titles(session_.shownDoc()), (std::vector<std::string>{"item 0 read", "item 4", "item 1 read", "item 2"}));
  EXPECT_EQ(Titles(ReadDoc(Link(news))), Titles(session_.shownDoc()));
  EXPECT_EQ(model::ReadDeletedLinks(Link(news), lock()), std::vector<std::string>{Link(news) + "/3"});
  EXPECT_EQ(Record(news).AllNewsNum, 4);
  EXPECT_EQ(Record(news).UnReadNewsNum, 2);
  // Once only.
  EXPECT_FALSE(session_.CanUndoDeletion());
  EXPECT_FALSE(session_.UndoDeletion());
}

TEST_F(SessionTest, UndoAfterTheNextUpdateAddsNothingTwiceAndReachesAChannelNoLongerShown) {
  const NodeId news = AddChannel("新闻", 3);
  const NodeId sport = AddChannel("体育", 1);
  ASSERT_EQ(session_.ShowChannel(news), ShowOutcome::Loaded);
  session_.DeleteShownItems({0, 1});

  // The update skips the deleted items and brings a new one.
  const fetch::MergeOutcome merged = fetch::MergeDownloadedFeed(Record(news), Feed(Link(news), 0, 4), lock());
  ASSERT_EQ(merged.added.size(), 1u);
  session_.TakeNewItems(merged.added, news);
  ASSERT_EQ(session_.shownDoc().TotalCount(), 2);

  // Another channel is shown: the items go back to the file.
  ASSERT_EQ(session_.ShowChannel(sport), ShowOutcome::Loaded);
  host_.calls.clear();
  ASSERT_TRUE(session_.UndoDeletion());
  EXPECT_TRUE(host_.calls.empty());
  EXPECT_EQ(Titles(ReadDoc(Link(news))), (std::vector<std::string>{"item 2", "item 3", "item 0", "item 1"}));
  EXPECT_TRUE(model::ReadDeletedLinks(Link(news), lock()).empty());
  EXPECT_EQ(Record(news).AllNewsNum, 4);
  EXPECT_EQ(session_.shownDoc().address, Link(sport));

  // The next update knows them as stored items: nothing new.
  EXPECT_TRUE(fetch::MergeDownloadedFeed(Record(news), Feed(Link(news), 0, 4), lock()).added.empty());
}

TEST_F(SessionTest, NoUndoIntoAChannelThatWentOrAFileThatCannotBeRead) {
  const NodeId news = AddChannel("新闻", 3);
  const NodeId sport = AddChannel("体育", 2);
  ASSERT_EQ(session_.ShowChannel(news), ShowOutcome::Loaded);
  session_.DeleteShownItems({0});
  session_.DeleteNode(news);
  EXPECT_FALSE(session_.CanUndoDeletion());
  EXPECT_FALSE(session_.UndoDeletion());

  ASSERT_EQ(session_.ShowChannel(sport), ShowOutcome::Loaded);
  session_.DeleteShownItems({1});
  session_.ForgetShownChannel();
  std::ofstream(model::DataFilePath(Link(sport)), std::ios::binary | std::ios::trunc) << "garbage";
  EXPECT_FALSE(session_.UndoDeletion());
  EXPECT_EQ(std::filesystem::file_size(model::DataFilePath(Link(sport))), 7u);
}

TEST_F(SessionTest, AnItemOpenedElsewhereIsMarkedReadInTheShownDocumentOrItsFile) {
  const NodeId news = AddChannel("新闻", 3);
  const NodeId sport = AddChannel("体育", 2);
  ASSERT_EQ(session_.ShowChannel(news), ShowOutcome::Loaded);
  const int newsSlot = session_.channels().Payload(news);
  const int sportSlot = session_.channels().Payload(sport);
  EXPECT_TRUE(session_.MarkReadByLink(newsSlot, Link(news) + "/1"));
  EXPECT_EQ(session_.shownDoc().items[1].read, 1);
  EXPECT_EQ(ReadDoc(Link(news)).UnreadCount(), 2);
  EXPECT_EQ(host_.calls.back(), "reloaded");
  EXPECT_TRUE(session_.MarkReadByLink(sportSlot, Link(sport) + "/0"));
  EXPECT_EQ(ReadDoc(Link(sport)).UnreadCount(), 1);
  EXPECT_EQ(Record(sport).UnReadNewsNum, 1);
  // Not there: nothing is written.
  EXPECT_FALSE(session_.MarkReadByLink(sportSlot, Link(sport) + "/9"));
  EXPECT_FALSE(session_.MarkReadByLink(99, Link(sport) + "/0"));
  EXPECT_EQ(ReadDoc(Link(sport)).UnreadCount(), 1);
}

TEST(UpdateFailuresTest, AMarkStaysUntilAnUpdateSucceedsAndARunListsEachChannelOnce) {
  UpdateFailures failures;
  failures.StartRun();
  failures.JobStarted(3);
  failures.JobFailed(3, "down (HTTP 404)", 100);
  EXPECT_FALSE(failures.JobEnded(3));
  failures.JobStarted(4);
  EXPECT_FALSE(failures.JobEnded(4));  // never failed: nothing to take away
  failures.JobStarted(5);
  failures.JobFailed(5, "timeout", 101);
  failures.JobEnded(5);
  // The same channel again in the run (its job was queued twice): one line, the latest cause.
  failures.JobStarted(3);
  failures.JobFailed(3, "refused", 102);
  failures.JobEnded(3);
  ASSERT_EQ(failures.run().size(), 2u);
  EXPECT_EQ(failures.run()[0].node, 3u);
  EXPECT_EQ(failures.run()[0].failure.text, "refused");
  ASSERT_NE(failures.Of(3), nullptr);
  EXPECT_EQ(failures.Of(3)->when, 102);
  EXPECT_EQ(failures.Of(4), nullptr);

  // The next run starts empty; a success takes the mark away, a failure keeps it.
  failures.StartRun();
  EXPECT_TRUE(failures.run().empty());
  ASSERT_NE(failures.Of(5), nullptr);
  failures.JobStarted(3);
  EXPECT_TRUE(failures.JobEnded(3));
  EXPECT_EQ(failures.Of(3), nullptr);
  failures.Forget(5);
  EXPECT_EQ(failures.Of(5), nullptr);
}

TEST_F(SessionTest, GroupTotalsCountTheWholeSubtreeAndTheTrayNamesTheMostUnread) {
  model::ChannelList& list = session_.channels();
  const NodeId news = list.AddGroup(CP("新闻"), true);
  const NodeId world = list.AddGroup(CP("国际"), true, news);
  const NodeId a = AddChannel("甲", 0, 0, news);
  const NodeId b = AddChannel("乙", 0, 0, world);
  const NodeId c = AddChannel("丙", 0, 0, world);
  const NodeId d = AddChannel("丁", 0);
  list.SetCounts(list.Payload(a), 5, 2);
  list.SetCounts(list.Payload(b), 9, 7);
  list.SetCounts(list.Payload(c), 4, 2);
  list.SetCounts(list.Payload(d), 3, 3);
  EXPECT_EQ(SubtreeUnread(list, world), 9);
  EXPECT_EQ(SubtreeUnread(list, news), 11);
  EXPECT_EQ(SubtreeUnread(list, model::kTopLevel), 14);
  EXPECT_EQ(SubtreeUnread(list, d), 3);

  const std::vector<UnreadChannel> top = MostUnread(list, 3);
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[0].name, CP("乙"));
  EXPECT_EQ(top[1].name, CP("丁"));
  EXPECT_EQ(top[2].name, CP("丙"));  // equal counts in tree order: 国际 comes before 甲 in 新闻
  list.SetCounts(list.Payload(b), 9, 0);
  EXPECT_EQ(SubtreeUnread(list, news), 4);
  EXPECT_EQ(MostUnread(list, 10).size(), 3u);
}

TEST(QuickFilterTest, EveryWordMustBeInTheTitleAuthorOrSummaryWhateverTheAsciiCase) {
  model::RssItem item;
  item.title = CP("北京 Marathon 报名");
  item.author = CP("记者 王");
  item.description = CP("<p>路线经过天安门</p>");
  struct Case {
    const char* text;
    bool kept;
  };
  const Case cases[] = {
      {"", true},          {"   ", true},         {"北京", true},
      {"marathon", true},  {"MARATHON 王", true}, {" 天安门 ", true},
      {"上海", false},     {"北京 上海", false},  {"p>路", true},
      {"报名记者", false},  // words do not run across the fields
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuickFilterMatches(item, QuickFilterKey(c.text)), c.kept) << c.text;
  }
  // A byte pair of the code page that spans two characters is no match: 经过 in
  // GB holds the bytes of other characters across its middle.
  const std::string across = platform::CodePageToUtf8(CP("经过").substr(1, 2));
  if (!across.empty() && across.find('?') == std::string::npos) {
    EXPECT_FALSE(QuickFilterMatches(item, QuickFilterKey(across))) << across;
  }
}

}  // namespace
}  // namespace lanternix::app::testing
