/*
 * Covers RssDoc and its helpers: the link hash, the operations by index, clearing, the day count
 * of update times, and the way through the data file. The file tests use a program folder and save
 * with SaveDocument, then load into a second document, so that what they compare has come from
 * disk. Loading sets the address and the maximum itself, whereas saving relies on those already in
 * the document.
 */
#include "model/rss_doc.h"

#include <gtest/gtest.h>

#include <mutex>

#include "../program_folder.h"
#include "item_maker.h"
#include "model/data_file.h"
#include "model/update_time.h"

namespace lanternix::model {
namespace {

using testing::Item;
using testing::ProgramFolderTest;

// Each step multiplies the hash by 31 and adds the next byte as a signed value. D0 C2 is -48 and
// -62, so -48 * 31 - 62 gives -1550. Hashes are stored in data files, so a different result would
// stop links from matching items already saved.
TEST(LinkHashTest, SignedBytesTimesThirtyOneWithWrapAround) {
  const struct {
    std::string_view link;
    std::int32_t hash;
  } cases[] = {
      {"", 0},
      {"abc", 96354},
      {"\xFF", -1},                          // a high byte counts as negative
      {"\xD0\xC2", -1550},                   // 新 in the code page
      {"http://news/feed.xml", 1596634801},  // wraps past 32 bits on the way
      {"http://\xC0\xFD\xD7\xD3.\xD6\xD0\xB9\xFA/\xD0\xC2\xCE\xC5?a=1&b=2", 2146230145},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.link));
    EXPECT_EQ(LinkHash(c.link), c.hash);
  }
}

TEST(RssDocTest, IndexOperationsIgnoreIndicesOutsideTheItems) {
  RssDoc doc;
  doc.items = {Item("a"), Item("b"), Item("c")};
  // 3 equals the item count and is the first index past the end. RemoveItem returns the number of
  // items left, so an unchanged 3 shows that nothing was removed.
  for (int bad : {-1, 3, 100}) {
    SCOPED_TRACE(bad);
    doc.SetItemRead(bad, 1);
    EXPECT_EQ(doc.UnreadCount(), 3);
    EXPECT_EQ(doc.RemoveItem(bad), 3);
  }
  doc.SetItemRead(1, 1);
  EXPECT_EQ(doc.UnreadCount(), 2);
  // Removing "a" moves "b" from index 1 to 0, and its read state must move with it. Indices held
  // from before a removal no longer name the same items.
  EXPECT_EQ(doc.RemoveItem(0), 2);
  EXPECT_EQ(doc.items[0].link, "b");
  EXPECT_EQ(doc.items[0].read, 1);
  EXPECT_EQ(doc.TotalCount(), 2);
}

TEST(RssDocTest, ClearDocumentEmptiesEverythingButTheMaximum) {
  RssDoc doc;
  doc.address = "http://a/";
  doc.channel[kChannelTitle] = "t";
  doc.channel[kChannelImageHeight] = "9";
  doc.items = {Item("a")};
  doc.lastUpdate = {1, 45000.5};
  doc.SetMaxItems(50);
  doc.ClearDocument();
  EXPECT_TRUE(doc.address.empty());
  for (const auto& value : doc.channel) EXPECT_TRUE(value.empty());
  EXPECT_TRUE(doc.items.empty());
  EXPECT_EQ(doc.lastUpdate, UpdateTime{});
  EXPECT_EQ(doc.maxItems, 50);
}

TEST(UpdateTimeTest, DayCountIsLocalTimeSinceTheEndOf1899) {
  // 2024-01-01 00:00 UTC is 08:00 in Asia/Shanghai (the test time zone).
  const UpdateTime time = UpdateTimeFromUnix(1704067200);
  EXPECT_EQ(time.status, 0);
  // Day 0 is 1899-12-30, which makes 2024-01-01 day 45292. Eight hours add a third of a day, so
  // the value is about 45292.333.
  EXPECT_DOUBLE_EQ(time.days, 45292.0 + 8.0 / 24.0);
}

class RssDocFileTest : public ProgramFolderTest {
 protected:
  lanternix::model::DataFileLocks lock_;
};

// ReadDataFile gives an empty result for an absent file, but LoadDocument reports kResultEmpty and
// also keeps it in the result field. The address and maximum are taken over even so, while channel
// values already present stay.
TEST_F(RssDocFileTest, ChannelNeverUpdatedLoadsAsEmptyAndKeepsTheDocument) {
  RssDoc doc;
  doc.channel[kChannelTitle] = "kept";
  EXPECT_EQ(doc.LoadDocument("http://never/saved.xml", 200, lock_), kResultEmpty);
  EXPECT_EQ(doc.result, kResultEmpty);
  EXPECT_EQ(doc.address, "http://never/saved.xml");
  EXPECT_EQ(doc.maxItems, 200);
  EXPECT_TRUE(doc.items.empty());
  EXPECT_EQ(doc.channel[kChannelTitle], "kept");
}

TEST_F(RssDocFileTest, SaveAndLoadKeepEveryFieldOfDocumentAndItems) {
  RssDoc doc;
  doc.address = "http://news/feed.xml";
  // Distinct values per slot reveal a swap of two slots, which equal values would hide. The unused
  // slot stays empty, so nothing is asked of a value placed there.
  for (int slot = 0; slot < kChannelValueCount; ++slot)
    doc.channel[slot] = slot == kChannelUnused ? "" : "value " + std::to_string(slot);
  RssItem item = Item("http://news/1");
  item.author = "\xD0\xC2";  // code-page bytes pass unchanged
  item.category = "c";
  // 300 bytes is past the one-byte length form, so this description also exercises the longer
  // prefix.
  item.description = std::string(300, 'd');
  item.comments = "http://news/1#c";
  item.pubDate = "2024/01/02 03:04";
  item.subject = "s";
  item.read = 1;
  doc.items = {item, Item("http://news/2")};
  doc.lastUpdate = {0, 45292.75};
  ASSERT_EQ(doc.SaveDocument(lock_), "");
  EXPECT_TRUE(std::filesystem::exists(folder() / "Data" / "newsfeed"));

  RssDoc loaded;
  EXPECT_EQ(loaded.LoadDocument("http://news/feed.xml", 500, lock_), "");
  EXPECT_EQ(loaded.address, doc.address);
  EXPECT_EQ(loaded.channel, doc.channel);
  EXPECT_EQ(loaded.items, doc.items);
  EXPECT_EQ(loaded.lastUpdate, doc.lastUpdate);
  EXPECT_EQ(loaded.version, "1.1");
  EXPECT_EQ(loaded.UnreadCount(), 1);
}

// Trimming happens only in what is written. Of 510 items the last 500 go to the file, so the first
// ten are dropped and loading starts at number 10.
TEST_F(RssDocFileTest, MergeBeyondTheMaximumKeepsTheNewestItemsInTheFile) {
  RssDoc stored;
  stored.address = "http://news/feed.xml";
  stored.SetMaxItems(500);
  for (int i = 0; i < 500; ++i) stored.items.push_back(Item("http://n/" + std::to_string(i)));
  RssDoc fresh;
  fresh.address = stored.address;
  for (int i = 500; i < 510; ++i) fresh.items.push_back(Item("http://n/" + std::to_string(i)));
  EXPECT_EQ(stored.MergeFeed(fresh, fresh.channel, fresh.items).size(), 10u);
  EXPECT_EQ(stored.TotalCount(), 510);  // the document in memory is not trimmed
  ASSERT_EQ(stored.SaveDocument(lock_), "");
  EXPECT_EQ(stored.TotalCount(), 510);

  RssDoc loaded;
  ASSERT_EQ(loaded.LoadDocument(stored.address, 500, lock_), "");
  ASSERT_EQ(loaded.TotalCount(), 500);
  EXPECT_EQ(loaded.items.front().link, "http://n/10");
  EXPECT_EQ(loaded.items.back().link, "http://n/509");
}

// The file name is derived from the address, so an empty one leaves nowhere to save. The call must
// report that without leaving even a temporary file in the folder.
TEST_F(RssDocFileTest, SaveWithoutAddressTouchesNoFile) {
  RssDoc doc;
  doc.items = {Item("a")};
  EXPECT_EQ(doc.SaveDocument(lock_), kResultNoFileName);
  EXPECT_TRUE(std::filesystem::is_empty(folder() / "Data"));
}

}  // namespace
}  // namespace lanternix::model
