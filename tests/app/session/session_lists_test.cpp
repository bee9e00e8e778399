// The session's list rules on real files — channel properties, import and
// export, loading and saving the lists — and what the lists tell observers.
#include <gtest/gtest.h>

#include "file_size_limit.h"
#include "model/channel_list_file.h"
#include "model/deleted_links.h"
#include "model/favorites_file.h"
#include "model/opml.h"
#include "session_fixture.h"

namespace lanternix::app::testing {
namespace {

using model::NodeId;

// The decimal form of a node id, as RecordingObserver writes it into its calls; the top level
// appears there as 0.
std::string N(NodeId node) { return std::to_string(node); }

TEST_F(SessionTest, PropertiesTrimTheShownChannelOrMoveTheDataFileToTheNewAddress) {
  const NodeId shown = AddChannel("新闻", 5, 1);
  const NodeId other = AddChannel("其他", 3);
  ASSERT_EQ(session_.ShowChannel(shown), ShowOutcome::Loaded);
  // ApplyProperties takes the channel's record slot, which Payload gives, and not its node id.
  const int index = session_.channels().Payload(shown);

  // Fewer items kept: the oldest go, the shown channel is shown anew.
  EXPECT_TRUE(session_.ApplyProperties(index, {CP("要闻"), Link(shown), 30, 2}));
  // Five items are stored and two may stay, so the file is rewritten and the session lets go of
  // the document it had loaded. The true returned above goes with that; the second channel, which
  // is not shown, gives false below.
  EXPECT_EQ(session_.shownNode(), model::kNoNode);
  EXPECT_EQ(ReadDoc(Link(shown)).TotalCount(), 2);
  EXPECT_EQ(Record(shown).name, CP("要闻"));
  EXPECT_EQ(Record(shown).MaxNewsNum, 2);
  EXPECT_EQ(Record(shown).TTU, 30);
  EXPECT_EQ(Record(shown).AllNewsNum, 2);

  // A new address: the file and the deleted-items record take its names.
  const std::string oldLink = Link(other);
  ASSERT_TRUE(model::RecordDeletedLinks(oldLink, {oldLink + "/9"}, lock()));
  const std::string newLink = "http://127.0.0.1/moved.xml";
  EXPECT_FALSE(session_.ApplyProperties(session_.channels().Payload(other), {CP("其他"), newLink, 60, 500}));
  EXPECT_FALSE(std::filesystem::exists(model::DataFilePath(oldLink)));
  EXPECT_EQ(ReadDoc(newLink).TotalCount(), 3);
  // Only the record's own name follows the new address. The links listed in it keep the old one,
  // since they are the items' links and not the channel's.
  EXPECT_EQ(model::ReadDeletedLinks(newLink, lock()), std::vector<std::string>{oldLink + "/9"});
  EXPECT_EQ(Record(other).link, newLink);
}

TEST_F(SessionTest, ImportReplacesTheListAndSavesItExportWritesWhatImportReads) {
  model::ChannelList& list = session_.channels();
  const NodeId old = AddChannel("旧", 2);
  ASSERT_EQ(session_.ShowChannel(old), ShowOutcome::Loaded);
  model::ChannelList working;
  const NodeId group = working.AddGroup(CP("导入"), true);
  model::ChannelInfo record;
  record.name = CP("新");
  record.link = "http://127.0.0.1/new.xml";
  working.AppendChannel(record, group);
  RecordingObserver observer;
  list.Attach(&observer);

  session_.ImportList(working);
  list.Detach(&observer);
  EXPECT_EQ(observer.calls, (std::vector<std::string>{"will clear", "cleared"}));
  EXPECT_EQ(host_.calls, std::vector<std::string>{"cleared"});
  EXPECT_EQ(session_.shownNode(), model::kNoNode);
  ASSERT_EQ(list.Children(model::kTopLevel).size(), 1u);
  EXPECT_EQ(list.Label(list.Children(model::kTopLevel)[0]), CP("导入"));
  // Nothing here calls SaveChannels: a fresh list read from the file proves that the import itself
  // saved.
  model::ChannelList saved;
  model::LoadChannelList(saved);
  EXPECT_EQ(model::PrintChannelList(saved), model::PrintChannelList(list));

  const std::filesystem::path file = folder_ / "out.opml";
  ASSERT_TRUE(session_.ExportList(model::kNoNode, true, file));
  model::ChannelList back;
  ASSERT_TRUE(model::ReadOpml(file.string(), true, back, model::kTopLevel, {}));
  ASSERT_EQ(back.RecordCount(), 1);
  EXPECT_EQ(back.Record(0).link, record.link);
  EXPECT_EQ(back.Record(0).name, record.name);
}

TEST_F(SessionTest, ImportGivesTheSlotsOfTheChannelsWhoseAddressIsNew) {
  const NodeId old = AddChannel("旧", 2);
  const std::string oldLink = session_.channels().Record(session_.channels().Payload(old)).link;
  model::ChannelList working;
  // The working list starts as a copy of the session's, so the known channel is in it before the
  // four records are added.
  CopyTopLevel(session_.channels(), working, model::kTopLevel);
  const NodeId group = working.AddGroup(CP("导入"), true);
  model::ChannelInfo record;
  // With the copy the list names oldLink twice and a.xml twice, five records in all, yet just
  // a.xml and b.xml count as new.
  for (const std::string& link : {oldLink, std::string("http://127.0.0.1/a.xml"), std::string("http://127.0.0.1/b.xml"),
                                  std::string("http://127.0.0.1/a.xml")}) {
    record.link = link;
    working.AppendChannel(record, group);
  }
  const std::vector<int> added = session_.ImportList(working);
  std::vector<std::string> links;
  // The slots index the session's list after the import, not the working list.
  for (const int slot : added) links.push_back(session_.channels().Record(slot).link);
  // The known address and the second copy of a new one are not updated twice.
  EXPECT_EQ(links, (std::vector<std::string>{"http://127.0.0.1/a.xml", "http://127.0.0.1/b.xml"}));
}

TEST_F(SessionTest, SavingBothListsNamesTheFilesThatCouldNotBeWritten) {
  AddChannel("新闻", 1);
  EXPECT_TRUE(session_.SaveLists().empty());
  session_.channels().AddGroup(CP("组"), true);
  session_.favorites().AddFolder(CP("夹"), true);
  {
    // While this object lives, writes past the small limit fail, so neither list fits its file.
    // Leaving the block lifts the limit for the save that follows.
    lanternix::testing::FileSizeLimit full(16);
    EXPECT_EQ(session_.SaveLists(),
              (std::vector<std::filesystem::path>{model::ChannelListFilePath(), model::FavoritesFilePath()}));
  }
  EXPECT_TRUE(session_.SaveLists().empty());
  model::ChannelList saved;
  model::LoadChannelList(saved);
  // The channel and the group added before the failed save: the failure left the lists in memory
  // intact, and the next save wrote both.
  EXPECT_EQ(saved.Children(model::kTopLevel).size(), 2u);
}

TEST_F(SessionTest, ListsLoadAndSaveTheirFilesAndAnnounceTheLoadAsAClear) {
  const NodeId group = session_.channels().AddGroup(CP("组"), true);
  AddChannel("新闻", 1, 0, group);
  session_.SaveChannels();
  session_.favorites().AppendFavorite(CP("收藏"), "http://127.0.0.1/f", session_.favorites().AddFolder(CP("夹"), true));
  session_.SaveFavorites();

  // The second session starts with lists of its own, so what it shows after loading comes from the
  // files.
  ReadingSession fresh(context_, host_);
  RecordingObserver channels, favorites;
  fresh.channels().Attach(&channels);
  fresh.favorites().Attach(&favorites);
  EXPECT_EQ(fresh.LoadChannels(), model::ListFileState::kRead);
  EXPECT_EQ(fresh.LoadFavorites(), model::ListFileState::kRead);
  EXPECT_EQ(channels.calls, (std::vector<std::string>{"will clear", "cleared"}));
  EXPECT_EQ(favorites.calls, (std::vector<std::string>{"will clear", "cleared"}));
  EXPECT_EQ(model::PrintChannelList(fresh.channels()), model::PrintChannelList(session_.channels()));
  EXPECT_EQ(fresh.favorites().links(), std::vector<std::string>{"http://127.0.0.1/f"});
  // The observers are declared after the session and are destroyed before it. Still attached, they
  // would be told that the lists are gone when they no longer exist themselves.
  fresh.channels().Detach(&channels);
  fresh.favorites().Detach(&favorites);
}

// Each change of the channel list is told before and after, with the row it
// takes; a copy of a list keeps no observer.
TEST_F(SessionTest, TheChannelListTellsItsObserverEveryChange) {
  model::ChannelList& list = session_.channels();
  RecordingObserver observer;
  list.Attach(&observer);
  const NodeId group = list.AddGroup(CP("组"), true);
  const NodeId channel = AddChannel("新闻", 0, 0, group);
  // Put before the group at the top level, so it is told with row 0 as the group was; an append
  // would have taken row 1.
  const NodeId first = list.AddGroup(CP("前"), true, model::kTopLevel, model::kInsertFirst);
  list.SetCounts(list.Payload(channel), 2, 1);
  list.RenameGroup(group, CP("改"));
  list.SetOpen(group, true);
  list.SetOpen(group, true);  // no change: nothing told
  EXPECT_TRUE(list.MoveNode(channel, first));
  // A node cannot go into itself; the refusal is not told either.
  EXPECT_FALSE(list.MoveNode(first, first));
  model::ChannelList copy = list;
  copy.AddGroup(CP("副本"), true);
  // The channel was moved into this group and goes with it, but one pair of calls for the top of
  // the subtree covers both.
  list.RemoveSubtree(first, false, lock());
  list.Clear();
  list.Detach(&observer);
  // An add names the parent and the row, the later calls the node. The three changes are the
  // counts, the new name and the first SetOpen.
  EXPECT_EQ(observer.calls,
            (std::vector<std::string>{"will add 0 0", "added " + N(group), "will add " + N(group) + " 0",
                                      "added " + N(channel), "will add 0 0", "added " + N(first),
                                      "changed " + N(channel), "changed " + N(group), "changed " + N(group),
                                      "will move " + N(channel), "moved " + N(channel), "will remove " + N(first),
                                      "removed " + N(first), "will clear", "cleared"}));
}

// A list that goes before its observer says so, so that the observer does
// not detach from freed memory later.
TEST_F(SessionTest, AListThatGoesFirstTellsItsObservers) {
  // Declared outside the block so that it outlives both lists, which go without a Detach.
  RecordingObserver observer;
  {
    model::ChannelList channels;
    model::FavoriteList favorites;
    channels.Attach(&observer);
    favorites.Attach(&observer);
  }
  EXPECT_EQ(observer.calls, (std::vector<std::string>{"gone", "gone"}));
}

TEST_F(SessionTest, TheFavoritesTellTheirObserverEveryChange) {
  model::FavoriteList& list = session_.favorites();
  RecordingObserver observer;
  list.Attach(&observer);
  const NodeId folder = list.AddFolder(CP("夹"), true);
  const NodeId favorite = list.AppendFavorite(CP("页"), "http://127.0.0.1/", folder);
  // A favorite cannot be a parent: the call gives kNoNode and tells nothing.
  EXPECT_EQ(list.AppendFavorite(CP("无"), "http://127.0.0.1/", favorite), model::kNoNode);
  list.Rename(favorite, CP("新页"));
  // Out of the folder first, so that removing the folder does not take the favorite along.
  EXPECT_TRUE(list.Move(favorite, model::kTopLevel));
  list.Remove(folder);
  list.Clear();
  list.Detach(&observer);
  EXPECT_EQ(observer.calls,
            (std::vector<std::string>{"will add 0 0", "added " + N(folder), "will add " + N(folder) + " 0",
                                      "added " + N(favorite), "changed " + N(favorite), "will move " + N(favorite),
                                      "moved " + N(favorite), "will remove " + N(folder), "removed " + N(folder),
                                      "will clear", "cleared"}));
}

}  // namespace
}  // namespace lanternix::app::testing
