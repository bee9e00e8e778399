/*
 * Searches channels whose documents are held in memory and checks which items are found, in what
 * order and under which row keys. Library stands in for the data files: Add registers a channel
 * with its items, All lists the channels with their slots, and Loader hands out the items by
 * address. Each query goes through NormaliseQuery before SearchChannels, which also takes an
 * optional limit on hits and a number of threads. The expected results are the same for every
 * thread count tried.
 */
#include "app/local_search.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace lanternix::app {
namespace {

model::RssItem Item(std::string title, std::string date, int read = 0, std::string description = {}) {
  model::RssItem item;
  item.title = std::move(title);
  item.pubDate = std::move(date);
  item.read = read;
  item.description = std::move(description);
  // The title parameter has been moved from by now, so the link is built from the item's own copy.
  // Items with equal titles therefore share a link.
  item.link = "http://e/" + item.title;
  return item;
}

// Gives local midnight of a calendar day. The tm fields count years from 1900 and months from 0,
// so 2024/3/5 becomes 124, 2, 5.
std::time_t Day(int year, int month, int day) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  // A negative value leaves it to mktime to work out whether daylight saving time applies on that
  // day.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

// Documents held in memory by address, loaded as the data files would be.
struct Library {
  std::map<std::string, std::vector<model::RssItem>> documents;
  std::vector<model::ChannelInfo> channels;
  int loads = 0;

  void Add(const std::string& name, std::vector<model::RssItem> items) {
    model::ChannelInfo info;
    info.name = name;
    info.link = "http://feeds/" + name;
    documents[info.link] = std::move(items);
    channels.push_back(info);
  }
  // The slot is the index in channels, deleted ones included. The result points into that vector,
  // so it has to be taken after the last Add and used while the library lives.
  std::vector<SearchChannel> All() const {
    std::vector<SearchChannel> all;
    for (std::size_t i = 0; i < channels.size(); ++i) all.push_back({static_cast<std::int32_t>(i), &channels[i]});
    return all;
  }
  DocumentLoader Loader() {
    return [this](const model::ChannelInfo& channel, model::RssDoc& doc) {
      ++loads;
      const auto found = documents.find(channel.link);
      // An address without a document is reported as a failed load, which is how a channel with no
      // file is imitated.
      if (found == documents.end()) return false;
      doc.items = found->second;
      return true;
    };
  }
};

SearchQuery Query(std::string keyword, SearchField field = SearchField::Title, ReadFilter read = ReadFilter::All,
                  std::optional<std::time_t> start = std::nullopt, std::optional<std::time_t> end = std::nullopt) {
  return SearchQuery{std::move(keyword), field, read, start, end};
}

// Keeps the order of the hits, so comparing with a list of titles checks the order as well.
std::vector<std::string> Titles(const SearchOutcome& outcome) {
  std::vector<std::string> titles;
  for (const SearchHit& hit : outcome.hits) titles.push_back(hit.item.title);
  return titles;
}

TEST(LocalSearch, QueriesMatchByFieldReadStateAndDates) {
  Library library;
  // Each item differs in one respect: the second is read and dated a minute before midnight, the
  // third has no usable date, and the fourth has the word only in its description.
  library.Add("a", {Item("Linux News", "2024/03/01 10:00"), Item("linux tips", "2024/03/05 23:59", 1),
                    Item("新闻 Linux", "no date at all"), Item("Other", "2024/03/09 08:00", 0, "about LINUX")});
  struct Case {
    const char* trace;
    SearchQuery query;
    std::vector<std::string> titles;
  };
  // Dates are compared by whole day: an end of 2024/03/05, given as midnight, still keeps the item
  // of 23:59. A blank keyword matches every title once a date is set, but finds nothing when there
  // is no date either.
  const Case cases[] = {
      {"capital letters find the same", Query("  LINUX "), {"Linux News", "linux tips", "新闻 Linux"}},
      {"Chinese matches exactly", Query("新闻"), {"新闻 Linux"}},
      {"summary field", Query("linux", SearchField::Summary), {"Other"}},
      {"unread only", Query("linux", SearchField::Title, ReadFilter::Unread), {"Linux News", "新闻 Linux"}},
      {"read only", Query("linux", SearchField::Title, ReadFilter::Read), {"linux tips"}},
      {"an end date only keeps that day and undated items",
       Query("", SearchField::Title, ReadFilter::All, std::nullopt, Day(2024, 3, 5)),
       {"Linux News", "linux tips", "新闻 Linux"}},
      {"a start date drops undated items",
       Query("", SearchField::Title, ReadFilter::All, Day(2024, 3, 5)),
       {"linux tips", "Other"}},
      {"swapped dates are exchanged",
       Query("", SearchField::Title, ReadFilter::All, Day(2024, 3, 9), Day(2024, 3, 5)),
       {"linux tips", "Other"}},
      {"an empty query finds nothing", Query("   "), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    const SearchOutcome outcome =
        SearchChannels(NormaliseQuery(c.query), library.All(), library.Loader(), std::nullopt, 2);
    EXPECT_EQ(Titles(outcome), c.titles);
  }
}

TEST(LocalSearch, RowsCarryTheChannelAndItemIndexAndSkipDeletedOrMissingChannels) {
  Library library;
  library.Add("first", {Item("x1", ""), Item("skip", ""), Item("x2", "")});
  library.Add("gone", {Item("x3", "")});
  library.Add("second", {Item("x4", "")});
  // The deleted channel keeps its place in the list, so "second" stays at slot 2.
  library.channels[1].Deleted = 1;
  model::ChannelInfo missing;
  missing.name = "no file";
  missing.link = "http://nowhere/";
  library.channels.push_back(missing);
  const SearchOutcome outcome =
      SearchChannels(NormaliseQuery(Query("x")), library.All(), library.Loader(), std::nullopt, 3);
  ASSERT_EQ(Titles(outcome), (std::vector<std::string>{"x1", "x2", "x4"}));
  // The key is slot times 65536 plus the item's index in its document. x2 has index 2 because the
  // unmatched item before it is counted; x4 is item 0 of slot 2, giving 131072.
  EXPECT_EQ(outcome.hits[1].rowKey, 0u * 65536 + 2);
  EXPECT_EQ(outcome.hits[2].rowKey, 2u * 65536 + 0);
  EXPECT_EQ(outcome.hits[2].channelName, "second");
}

// All channels: stops after the channel that takes the total past 1,000, as a
// single thread would, whatever the number of threads.
TEST(LocalSearch, TheLimitStopsAfterTheChannelThatPassesIt) {
  Library library;
  for (int c = 0; c < 30; ++c) {
    std::vector<model::RssItem> items(150, Item("match", ""));
    library.Add("c" + std::to_string(c), std::move(items));
  }
  for (unsigned threads : {1u, 4u, 16u}) {
    SCOPED_TRACE(threads);
    const SearchOutcome outcome =
        SearchChannels(NormaliseQuery(Query("MATCH")), library.All(), library.Loader(), 1000, threads);
    EXPECT_TRUE(outcome.limitReached);
    // Six channels of 150 give 900, still within 1,000; the seventh, slot 6, brings the total to
    // 1,050 and is kept whole, not cut at the limit.
    EXPECT_EQ(outcome.total, 1050);
    EXPECT_EQ(outcome.hits.size(), 1050u);
    EXPECT_EQ(outcome.hits.back().slot, 6);
  }
  const SearchOutcome unlimited =
      SearchChannels(NormaliseQuery(Query("match")), library.All(), library.Loader(), std::nullopt);
  EXPECT_FALSE(unlimited.limitReached);
  // Without a limit all 30 channels are searched: 30 times 150.
  EXPECT_EQ(unlimited.total, 4500);
}

// Lowering byte by byte would turn the trail byte 0x5A into 0x7A and so make a different
// character. The literals are split after \x5A because the D and E that follow would otherwise be
// read as part of the hex escape.
TEST(LocalSearch, LowerCasingLeavesDoubleByteCharactersAlone) {
  // "车" in GBK is 0xB3 0xB5; "丂" is 0x81 0x40, and "乀" 0x81 0x5A holds a trail byte 'Z'.
  EXPECT_EQ(LowerAscii("ABC\x81\x5A"
                       "DE"),
            "abc\x81\x5A"
            "de");
  EXPECT_EQ(DayOfDisplayDate("not a date"), std::nullopt);
  EXPECT_EQ(DayOfDisplayDate("2024/03/05 23:59"), Day(2024, 3, 5));
}

}  // namespace
}  // namespace lanternix::app
