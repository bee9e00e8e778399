/*
 * Checks the record of links the user deleted, which stops a later fetch from bringing those items
 * back. Recording adds links to a file kept per feed address, and SkipDeletedItems filters freshly
 * fetched items against it and drops links the feed no longer lists. Moving and forgetting let the
 * record follow its channel. The tests run in a program folder and pass one shared lock object to
 * the calls that read or change a record.
 */
#include "model/deleted_links.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "../program_folder.h"
#include "model/data_file.h"

namespace lanternix::model {
namespace {

using Links = std::vector<std::string>;
constexpr char kFeed[] = "http://127.0.0.1/feed.xml";

std::vector<RssItem> ItemsWithLinks(const Links& links) {
  std::vector<RssItem> items;
  for (const std::string& link : links) {
    RssItem item;
    item.link = link;
    item.title = "title of " + link;
    items.push_back(item);
  }
  return items;
}

Links LinksOf(const std::vector<RssItem>& items) {
  Links links;
  for (const RssItem& item : items) links.push_back(item.link);
  return links;
}

class DeletedLinksTest : public testing::ProgramFolderTest {
 protected:
  DataFileLocks lock_;
};

TEST_F(DeletedLinksTest, RecordLivesBesideTheDataFilesUnderTheBareKey) {
  EXPECT_EQ(DeletedLinksPath(kFeed), DataDirectory() / ".deleted" / DataFilePath(kFeed).filename());
  EXPECT_TRUE(DeletedLinksPath("").empty());
  // The repeated link, the empty one and the one with a line break are left out, yet the call
  // still succeeds. The second call adds only the link not recorded before, and the order of first
  // recording is kept.
  ASSERT_TRUE(RecordDeletedLinks(kFeed, {"http://a/1", "http://a/2", "http://a/1", "", "bad\nlink"}, lock_));
  ASSERT_TRUE(RecordDeletedLinks(kFeed, {"http://a/2", "http://a/3"}, lock_));
  EXPECT_EQ(ReadDeletedLinks(kFeed, lock_), (Links{"http://a/1", "http://a/2", "http://a/3"}));
  EXPECT_TRUE(ReadDeletedLinks("http://127.0.0.1/other", lock_).empty());
}

// A link needs to be remembered only while the feed lists it, which keeps the record from growing
// without end. The fresh items are filtered in place, so the caller's vector is what changes.
TEST_F(DeletedLinksTest, MergeSkipsDeletedLinksAndForgetsThoseTheFeedDropped) {
  ASSERT_TRUE(RecordDeletedLinks(kFeed, {"http://a/1", "http://a/2", "http://a/3"}, lock_));

  // The feed still lists all three: none comes back, the record stays.
  auto fresh = ItemsWithLinks({"http://a/1", "http://a/2", "http://a/3", "http://a/4"});
  SkipDeletedItems(kFeed, fresh, lock_);
  EXPECT_EQ(LinksOf(fresh), (Links{"http://a/4"}));
  EXPECT_EQ(ReadDeletedLinks(kFeed, lock_).size(), 3u);

  // A feed that failed to parse (no items) forgets nothing.
  std::vector<RssItem> none;
  // An empty list would otherwise look like a feed that dropped everything, and the deleted items
  // would return with the next good fetch.
  SkipDeletedItems(kFeed, none, lock_);
  EXPECT_EQ(ReadDeletedLinks(kFeed, lock_).size(), 3u);

  // The feed dropped one: its link leaves the record.
  fresh = ItemsWithLinks({"http://a/2", "http://a/3", "http://a/4"});
  SkipDeletedItems(kFeed, fresh, lock_);
  EXPECT_EQ(LinksOf(fresh), (Links{"http://a/4"}));
  EXPECT_EQ(ReadDeletedLinks(kFeed, lock_), (Links{"http://a/2", "http://a/3"}));
}

// RecordDeletedItems takes whole items but records their links, so the result reads back like that
// of RecordDeletedLinks.
TEST_F(DeletedLinksTest, RecordMovesWithTheAddressAndGoesWithTheChannel) {
  ASSERT_TRUE(RecordDeletedItems(kFeed, ItemsWithLinks({"http://a/1"}), lock_));
  ASSERT_TRUE(MoveDeletedLinks(kFeed, "http://127.0.0.1/moved.xml", lock_));
  EXPECT_TRUE(ReadDeletedLinks(kFeed, lock_).empty());
  EXPECT_EQ(ReadDeletedLinks("http://127.0.0.1/moved.xml", lock_), (Links{"http://a/1"}));
  ASSERT_TRUE(ForgetDeletedLinks("http://127.0.0.1/moved.xml", lock_));
  EXPECT_FALSE(std::filesystem::exists(DeletedLinksPath("http://127.0.0.1/moved.xml")));
}

TEST_F(DeletedLinksTest, UnwritableFolderKeepsTheOldRecordWhole) {
  ASSERT_TRUE(RecordDeletedLinks(kFeed, {"http://a/1"}, lock_));
  const auto folder = DeletedLinksPath(kFeed).parent_path();
  // Without write permission on the folder no file can be created or replaced in it, while the
  // record already there can still be read.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // A privileged user such as root passes the write check whatever the mode bits say, so the
  // failure could not be provoked.
  if (::access(folder.c_str(), W_OK) == 0) GTEST_SKIP() << "running with rights that ignore permissions";
  EXPECT_FALSE(RecordDeletedLinks(kFeed, {"http://a/2"}, lock_));
  EXPECT_EQ(ReadDeletedLinks(kFeed, lock_), (Links{"http://a/1"}));
  // Write permission is given back because entries cannot be removed from a folder without it.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace lanternix::model
