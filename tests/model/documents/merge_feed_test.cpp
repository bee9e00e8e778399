/*
 * Pins how RssDoc::MergeFeed takes a fetched feed into a stored document. The address comes from
 * the source document, the channel values and the items from the other two arguments. Items judged
 * new are appended after the stored ones and also returned. A table covers what counts as new, and
 * the later tests cover what a merge replaces, what it keeps, and a document merged with itself as
 * source.
 */
#include <gtest/gtest.h>

#include <vector>

#include "item_maker.h"
#include "model/rss_doc.h"

namespace lanternix::model {
namespace {

using testing::Item;

std::vector<std::string> Links(const std::vector<RssItem>& items) {
  std::vector<std::string> links;
  for (const auto& item : items) links.push_back(item.link);
  return links;
}

// A fresh item whose link the parser now reads differently from before.
RssItem Reread(std::string link, std::string legacyLink) {
  // The hash is made from the new link alone; the legacy link carries none, so a match on it rests
  // on comparing the text.
  RssItem item = Item(std::move(link));
  item.legacyLink = std::move(legacyLink);
  return item;
}

// A fresh item is a duplicate when a stored item has an equal link and the hashes are equal or one
// of them is 0. Fresh items are compared with what was stored before the merge, not with each
// other, so a new link listed twice is added twice. The legacy link is a second chance to match,
// unless it is empty.
TEST(MergeFeedTest, NewMeansNoStoredItemHasTheSameLink) {
  RssItem hashless = Item("http://x/same");
  hashless.linkHash = 0;  // a zero hash on either side still compares links
  RssItem otherHash = Item("http://x/other-hash");
  otherHash.linkHash = 12345;  // same link but both hashes set and different: not a duplicate

  const struct {
    const char* name;
    std::vector<RssItem> stored;
    std::vector<RssItem> fresh;
    std::vector<std::string> added;
  } cases[] = {
      {"all stored already", {Item("a"), Item("b")}, {Item("b"), Item("a")}, {}},
      {"same new link twice adds both", {Item("a")}, {Item("n"), Item("n")}, {"n", "n"}},
      {"link-less item is new while no stored item lacks a link", {Item("a")}, {Item("")}, {""}},
      {"link-less item is a duplicate of a stored link-less item", {Item("")}, {Item("")}, {}},
      {"stored hash 0 with equal link", {hashless}, {Item("http://x/same")}, {}},
      {"fresh hash 0 with equal link", {Item("http://x/same")}, {hashless}, {}},
      {"equal link, both hashes set and different",
       {Item("http://x/other-hash")},
       {otherHash},
       {"http://x/other-hash"}},
      {"equal hash but different link", {Item("Aa")}, {Item("BB")}, {"BB"}},  // "Aa", "BB" collide
      {"order of fresh items kept", {Item("b")}, {Item("c"), Item("b"), Item("a")}, {"c", "a"}},
      {"stored under the legacy link",
       {Item("http://e/?a=1b=2")},
       {Reread("http://e/?a=1&b=2", "http://e/?a=1b=2")},
       {}},
      {"stored under the new link", {Item("http://e/p/1")}, {Reread("http://e/p/1", "/p/1")}, {}},
      {"neither link stored", {Item("/p/1")}, {Reread("http://e/p/2", "/p/2")}, {"http://e/p/2"}},
      {"no legacy link matches no stored link-less item", {Item("")}, {Reread("http://e/guid", "")}, {"http://e/guid"}},
  };
  // Guards the collision case: 65 * 31 + 97 and 66 * 31 + 66 are both 2112. If the hashes
  // differed, that case would no longer show that links are compared too.
  ASSERT_EQ(LinkHash("Aa"), LinkHash("BB"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Stored items come first in their old order, then the added ones in feed order.
    std::vector<std::string> expected = Links(c.stored);
    expected.insert(expected.end(), c.added.begin(), c.added.end());
    RssDoc source;
    source.items = c.fresh;

    RssDoc doc;
    doc.items = c.stored;
    // The items are passed here as a named vector and further down as a temporary, which the merge
    // may take over. Both calls must return the same items and leave equal documents.
    EXPECT_EQ(Links(doc.MergeFeed(source, source.channel, source.items)), c.added);
    EXPECT_EQ(Links(doc.items), expected);

    RssDoc moving;
    moving.items = c.stored;
    EXPECT_EQ(Links(moving.MergeFeed(source, source.channel, std::vector<RssItem>(c.fresh))), c.added);
    EXPECT_EQ(moving.items, doc.items);
  }
}

TEST(MergeFeedTest, StoredItemsKeepTheirPlaceAndReadStateAndChannelValuesAreReplaced) {
  RssDoc doc;
  doc.address = "http://old/";
  doc.channel[kChannelTitle] = "old title";
  doc.channel[kChannelCopyright] = "old copyright";
  doc.items = {Item("a", 1), Item("b", 0)};
  doc.items[0].title = "stored title";
  doc.lastUpdate = {0, 100.0};
  doc.SetMaxItems(7);

  RssDoc source;
  source.address = "http://new/";
  source.channel[kChannelTitle] = "new title";  // copyright empty: replaces the old one too
  // It shares its link with the first stored item, so it is a duplicate, and neither its title nor
  // its read state may overwrite what is stored.
  RssItem again = Item("a", 0);
  again.title = "changed title";
  source.items = {again, Item("c")};

  const auto added = doc.MergeFeed(source, source.channel, source.items);
  EXPECT_EQ(Links(added), std::vector<std::string>{"c"});
  EXPECT_EQ(doc.address, "http://new/");
  EXPECT_EQ(doc.channel, source.channel);
  ASSERT_EQ(doc.TotalCount(), 3);
  EXPECT_EQ(doc.items[0].title, "stored title");
  EXPECT_EQ(doc.items[0].read, 1);
  EXPECT_EQ(doc.items[2], source.items[1]);
  // The update time and the maximum belong to the receiving document; a merge leaves them for the
  // caller to set.
  EXPECT_EQ(doc.lastUpdate, (UpdateTime{0, 100.0}));
  EXPECT_EQ(doc.maxItems, 7);
}

TEST(MergeFeedTest, ShownDocumentMergesNewItemsWithItsOwnChannelValues) {
  // The engine hands the shown document itself as source, with its own values.
  RssDoc shown;
  shown.address = "http://shown/";
  shown.channel[kChannelTitle] = "shown";
  shown.items = {Item("a", 1)};
  const std::vector<RssItem> newItems = {Item("b"), Item("a")};
  // Source and target are the same object here, so taking over the address and channel values must
  // not clear them first. "a" is already stored, which leaves "b" as the only addition.
  const auto added = shown.MergeFeed(shown, shown.channel, newItems);
  EXPECT_EQ(Links(added), std::vector<std::string>{"b"});
  EXPECT_EQ(shown.address, "http://shown/");
  EXPECT_EQ(shown.channel[kChannelTitle], "shown");
  EXPECT_EQ(Links(shown.items), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace lanternix::model
