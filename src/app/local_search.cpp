/*
 * Searches stored channel documents for items that match a keyword, a read state and a span of
 * days. NormaliseQuery brings a query into the form the matching expects, so it has to run before
 * either search function. SearchOneChannel loads one document and turns its matches into hits;
 * SearchChannels runs that on worker threads while the calling thread collects the results in
 * channel order. Workers and collector share the result slots and done flags under one mutex, and
 * an atomic flag tells the workers to take no more channels.
 */
#include "app/local_search.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "fetch/feed_date.h"
#include "model/row_key.h"

namespace lanternix::app {
namespace {

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

const std::string& FieldOf(const model::RssItem& item, SearchField field) {
  switch (field) {
    case SearchField::Summary:
      return item.description;
    case SearchField::Author:
      return item.author;
    case SearchField::Address:
      return item.link;
    case SearchField::Title:
      break;
  }
  return item.title;
}

// The field is lower-cased into one buffer per thread, reused for every item.
bool ContainsLowered(const std::string& field, const std::string& loweredKeyword) {
  // A query may hold dates without a keyword, so an empty keyword accepts the item.
  if (loweredKeyword.empty()) return true;
  thread_local std::string lowered;
  lowered.assign(field);
  LowerAsciiInPlace(lowered);
  return lowered.find(loweredKeyword) != std::string::npos;
}

bool DateMatches(const model::RssItem& item, const SearchQuery& query) {
  if (!query.start && !query.end) return true;
  // An item without a readable date counts as earlier than every date.
  const std::optional<std::time_t> day = DayOfDisplayDate(fetch::FormatFeedDate(item.pubDate));
  // With only an end date such an item is kept; with a start date it is dropped.
  if (!day) return !query.start;
  // Both sides are local midnights, so an item of 2024/03/05 18:00 still matches an end date of
  // 2024/03/05.
  if (query.end && *day > *query.end) return false;
  if (query.start && *day < *query.start) return false;
  return true;
}

bool Matches(const model::RssItem& item, const SearchQuery& query) {
  if (query.read == ReadFilter::Read && item.read == 0) return false;
  if (query.read == ReadFilter::Unread && item.read != 0) return false;
  if (!DateMatches(item, query)) return false;
  return ContainsLowered(FieldOf(item, query.field), query.keyword);
}

}  // namespace

void LowerAsciiInPlace(std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // In the bytes 0x81 0x41 the second one equals 'A' but belongs to the character, and changing
    // it would give another character.
    if (c >= 0x81) {
      ++i;  // a double-byte character: its trail byte may look like a letter
    } else if (c >= 'A' && c <= 'Z') {
      text[i] = static_cast<char>(c - 'A' + 'a');
    }
  }
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  LowerAsciiInPlace(out);
  return out;
}

SearchQuery NormaliseQuery(SearchQuery query) {
  query.keyword = LowerAscii(Trimmed(query.keyword));
  if (query.start && query.end && *query.start > *query.end) std::swap(query.start, query.end);
  return query;
}

std::optional<std::time_t> DayOfDisplayDate(std::string_view text) {
  int year = 0, month = 0, day = 0;
  // The first ten characters hold the date; the copy also gives sscanf the terminating zero that a
  // string_view does not promise.
  const std::string copy(text.substr(0, 10));
  if (std::sscanf(copy.c_str(), "%4d/%2d/%2d", &year, &month, &day) != 3) return std::nullopt;
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  // Lets mktime decide whether daylight saving applies on that day, so the result is local
  // midnight in summer and winter alike.
  local.tm_isdst = -1;
  const std::time_t when = std::mktime(&local);
  if (when == static_cast<std::time_t>(-1)) return std::nullopt;
  return when;
}

int SearchOneChannel(const SearchQuery& query, const SearchChannel& channel, const DocumentLoader& load,
                     std::vector<SearchHit>& out) {
  if (!channel.info || channel.info->Deleted || query.Empty()) return 0;
  model::RssDoc doc;
  // Set before the load, because the loader reads the document with this maximum.
  doc.maxItems = channel.info->MaxNewsNum;
  if (!load(*channel.info, doc)) return 0;
  int found = 0;
  for (std::size_t i = 0; i < doc.items.size(); ++i) {
    if (!Matches(doc.items[i], query)) continue;
    // The key takes the item's index in the document, not its rank among the hits: if only the
    // third item matches, its key holds index 2.
    const model::RowKey key =
        model::ChannelRowKey(static_cast<std::uint32_t>(channel.slot), static_cast<std::uint32_t>(i));
    out.push_back({key, channel.slot, std::move(doc.items[i]), channel.info->name});
    ++found;
  }
  return found;
}

// Workers take channels in order; the caller adds each channel's rows in
// that order, so a limit ends the search where a single thread would.
SearchOutcome SearchChannels(const SearchQuery& query, const std::vector<SearchChannel>& channels,
                             const DocumentLoader& load, std::optional<int> limit, unsigned threads) {
  SearchOutcome outcome;
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  // No more threads than channels: 8 cores and 3 channels give 3 workers. An empty list still
  // starts one, which ends at once.
  threads = std::min<unsigned>(threads, static_cast<unsigned>(std::max<std::size_t>(1, channels.size())));
  std::vector<std::vector<SearchHit>> perChannel(channels.size());
  std::vector<char> done(channels.size(), 0);
  std::mutex lock;
  std::condition_variable finished;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      // Stop is tested before a number is taken, so a channel once taken is searched to its end
      // and marked done. The loader is called from several workers at the same time.
      for (std::size_t i; !stop && (i = next++) < channels.size();) {
        std::vector<SearchHit> hits;
        SearchOneChannel(query, channels[i], load, hits);
        std::lock_guard<std::mutex> guard(lock);
        perChannel[i] = std::move(hits);
        done[i] = 1;
        finished.notify_all();
      }
    });
  }
  for (std::size_t i = 0; i < channels.size(); ++i) {
    std::unique_lock<std::mutex> guard(lock);
    // Stop is still false during this wait, so the workers go on taking numbers until channel i
    // has been taken and marked done.
    finished.wait(guard, [&] { return done[i] != 0; });
    outcome.total += static_cast<int>(perChannel[i].size());
    std::move(perChannel[i].begin(), perChannel[i].end(), std::back_inserter(outcome.hits));
    perChannel[i].clear();
    // Only a total above the limit stops the search, and the channel that passes it is kept whole.
    // With limit 100 and channels of 60, 40 and 5 hits, the search goes on at 100 and stops with
    // 105 rows.
    if (limit && outcome.total > *limit) {
      outcome.limitReached = true;
      stop = true;
      break;
    }
  }
  stop = true;
  // The workers refer to this function's local variables, so they must end before it returns; the
  // mutex was released on leaving the loop body, so they can still store their last results.
  for (std::thread& worker : workers) worker.join();
  return outcome;
}

}  // namespace lanternix::app
