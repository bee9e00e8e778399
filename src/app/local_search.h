// The local search over stored items: one channel, the direct channels of a
// group, or every channel, matching a keyword in one item field, a read state
// and a range of dates.
//
// Documents come through a loader the caller gives (it takes the data-file
// lock and reads the file), so the search never writes a document nor changes
// a read state. SearchChannels loads and matches channels on threads of its
// own, and gives the rows in channel order as a single thread would. Pure
// otherwise; call it from any thread but the update pool's.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/channel_info.h"
#include "model/rss_doc.h"

namespace lanternix::app {

enum class SearchField { Title, Summary, Author, Address };
enum class ReadFilter { All, Read, Unread };

struct SearchQuery {
  std::string keyword;  // code page; NormaliseKeyword gives the form searched for
  SearchField field = SearchField::Title;
  ReadFilter read = ReadFilter::All;
  std::optional<std::time_t> start;  // local midnight of the first day
  std::optional<std::time_t> end;    // local midnight of the last day

  bool Empty() const { return keyword.empty() && !start && !end; }
};

// Trims, lower-cases ASCII letters (double-byte characters stay) and swaps
// dates given in the wrong order.
SearchQuery NormaliseQuery(SearchQuery query);
// ASCII letters lower-cased; a code-page lead byte and its trail byte stay.
std::string LowerAscii(std::string_view codePageText);
void LowerAsciiInPlace(std::string& codePageText);
// Local midnight of the day of a "%Y/%m/%d ..." display date; nullopt when unreadable.
std::optional<std::time_t> DayOfDisplayDate(std::string_view displayDate);

struct SearchHit {
  std::uint32_t rowKey = 0;  // model::ChannelRowKey of slot and item index
  std::int32_t slot = 0;
  model::RssItem item;
  std::string channelName;
};

struct SearchChannel {
  std::int32_t slot = 0;
  const model::ChannelInfo* info = nullptr;
};

// Reads a channel's document (with its maximum); false when it has none.
using DocumentLoader = std::function<bool(const model::ChannelInfo& channel, model::RssDoc& doc)>;

// Appends the channel's matching items; returns how many.
int SearchOneChannel(const SearchQuery& normalised, const SearchChannel& channel, const DocumentLoader& load,
                     std::vector<SearchHit>& out);

struct SearchOutcome {
  std::vector<SearchHit> hits;
  int total = 0;
  bool limitReached = false;  // the total passed the limit and the search stopped
};

// Searches the channels in order; with a limit, stops after the channel that
// takes the total past it. threads 0: one per core.
SearchOutcome SearchChannels(const SearchQuery& normalised, const std::vector<SearchChannel>& channels,
                             const DocumentLoader& load, std::optional<int> limit, unsigned threads = 0);

}  // namespace lanternix::app
