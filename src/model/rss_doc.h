// The in-memory form of one channel: its channel values, its items (oldest
// first), the time of its last successful update and the most items it keeps.
//
// A plain value object used by one thread at a time; it has no lock of its own.
// The operations that touch the channel's data file take the process-wide
// data-file lock (owned by the application context) and hold it for the whole
// file access. Errors come back as result texts: empty for success, otherwise
// one of the kResult* texts below (code-page bytes, like every core text).
//
// Filling a document from feed text is the feed parser's job (fetch layer); it
// appends to `items` and fills `channel`, honouring `maxItems`.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/data_file_locks.h"
#include "model/rss_item.h"

namespace lanternix::model {

// Result texts, code-page bytes.
inline constexpr std::string_view kResultEmpty = "empty";  // no data file yet
inline constexpr std::string_view kResultReadFailed =      // 读取文件失败！
    "\xB6\xC1\xC8\xA1\xCE\xC4\xBC\xFE\xCA\xA7\xB0\xDC\xA3\xA1";
inline constexpr std::string_view kResultNoFileName =  // 文件名为空
    "\xCE\xC4\xBC\xFE\xC3\xFB\xCE\xAA\xBF\xD5";
inline constexpr std::string_view kResultSaveFailed =  // 保存文件失败！
    "\xB1\xA3\xB4\xE6\xCE\xC4\xBC\xFE\xCA\xA7\xB0\xDC\xA3\xA1";
inline constexpr std::string_view kResultNotFeed =  // 不是有效RSS文件格式。
    "\xB2\xBB\xCA\xC7\xD3\xD0\xD0\xA7"
    "RSS"
    "\xCE\xC4\xBC\xFE\xB8\xF1\xCA\xBD\xA1\xA3";

// Slots of the 16 channel values, in file order. Slot 4 is never filled by the
// parser but is kept, empty, in memory and in the data file.
enum ChannelSlot : int {
  kChannelTitle = 0,
  kChannelLink = 1,
  kChannelDescription = 2,
  kChannelCopyright = 3,
  kChannelUnused = 4,
  kChannelGenerator = 5,
  kChannelCategory = 6,  // channel category or web master, whichever came later
  kChannelLanguage = 7,
  kChannelLastBuildDate = 8,
  kChannelTtl = 9,
  kChannelImageTitle = 10,
  kChannelImageLink = 11,
  kChannelImageUrl = 12,
  kChannelImageDescription = 13,
  kChannelImageWidth = 14,
  kChannelImageHeight = 15,
};
inline constexpr int kChannelValueCount = 16;
using ChannelValues = std::array<std::string, kChannelValueCount>;

// Date and time as a day count since 30 December 1899 00:00 (local time), with a
// status (0 = valid). See update_time.h for conversions.
struct UpdateTime {
  std::int32_t status = 0;
  double days = 0.0;

  bool operator==(const UpdateTime&) const = default;
};

inline constexpr std::int32_t kUnlimitedItems = INT_MAX;

// A channel's item counts, as its record and the tree show them.
struct ItemCounts {
  int total = 0;
  int unread = 0;

  bool operator==(const ItemCounts&) const = default;
};

struct RssDoc {
  std::string address;  // the feed address; also names the data file
  ChannelValues channel;
  std::vector<RssItem> items;  // oldest first; new items are appended
  UpdateTime lastUpdate;
  std::int32_t maxItems = kUnlimitedItems;  // most items kept in the file and parsed
  // "1.0" or "1.1" when the document was read from a data file; empty otherwise.
  std::string version;
  // Result text of the last load into this document.
  std::string result;

  // Empties address, channel values and items and resets lastUpdate; keeps
  // maxItems.
  void ClearDocument();

  // Sets address and maxItems; returns kResultEmpty (document unchanged) when the
  // channel has no data file yet, otherwise reads the data file. The document
  // should be empty beforehand. Also stored in `result`.
  std::string LoadDocument(std::string_view address, std::int32_t maximum, DataFileLocks& dataFileLock);
  // Writes the document to its data file: "" or kResultNoFileName /
  // kResultSaveFailed. The old file stays whole when the write fails.
  std::string SaveDocument(DataFileLocks& dataFileLock) const;

  // Takes the source's address and the channel values V, appends each fresh item
  // whose link (or non-empty legacyLink) no stored item has (fresh items are not
  // compared with one another)
  // and returns those new items in order. Stored items never change or move.
  // `values` and `source` may be this document itself.
  std::vector<RssItem> MergeFeed(const RssDoc& source, const ChannelValues& values, const std::vector<RssItem>& fresh);
  // The same for fresh items the caller no longer needs: new items are moved
  // out of `fresh` (duplicates stay), which saves one copy of each new item.
  std::vector<RssItem> MergeFeed(const RssDoc& source, const ChannelValues& values, std::vector<RssItem>&& fresh);

  void SetMaxItems(std::int32_t n) { maxItems = n; }
  void SetLastUpdate(UpdateTime time) { lastUpdate = time; }
  // Ignores an index outside 0 .. count-1.
  void SetItemRead(int index, std::int32_t value);
  // Removes the item, moving later ones up; ignores a bad index. Returns the count.
  int RemoveItem(int index);

  int TotalCount() const { return static_cast<int>(items.size()); }
  int UnreadCount() const;
  ItemCounts Counts() const { return {TotalCount(), UnreadCount()}; }

 private:
  // Indices of the fresh items whose link no stored item has; takes address and
  // channel values from the source first.
  std::vector<std::size_t> FindNewItems(const RssDoc& source, const ChannelValues& values,
                                        const std::vector<RssItem>& fresh);
};

}  // namespace lanternix::model
