/*
 * Keeps one text file of deleted links per channel and filters freshly parsed items against it.
 * The public operations derive the file's path from the address, take the lock named by the path's
 * last component and only then touch the disk; the two Locked helpers take no lock themselves.
 * Changes to single links read the whole record, alter it in memory and write it back only if its
 * size changed. Dropping or moving a record works on the file alone, without reading it.
 */
#include "model/deleted_links.h"

#include <algorithm>
#include <set>
#include <system_error>
#include <unordered_set>

#include "model/data_file.h"
#include "model/data_file_key.h"
#include "platform/atomic_file.h"

namespace lanternix::model {
namespace {

namespace fs = std::filesystem;

// The caller holds the lock. Blank lines are dropped and a last line without a line break still
// counts: "a\n\nb" yields a from 0 to 1, nothing at 2, then b from 3 to the end at 4.
std::vector<std::string> ReadLocked(const fs::path& file) {
  std::vector<std::string> links;
  std::string text;
  if (file.empty() || !platform::ReadWholeFile(file, text)) return links;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) links.emplace_back(text, start, end - start);
    start = end + 1;
  }
  return links;
}

// An empty record is stored as no file at all, and removing a file that is already absent counts
// as success.
bool WriteLocked(const fs::path& file, const std::vector<std::string>& links) {
  std::error_code error;
  if (links.empty()) {
    fs::remove(file, error);
    return !error;
  }
  // The error is not looked at here; the result rests on the replace below.
  fs::create_directories(file.parent_path(), error);
  std::string text;
  for (const std::string& link : links) text.append(link).push_back('\n');
  return platform::ReplaceFileContents(file, text);
}

// A link with a line break would read back as two links, and an empty one would vanish on reading.
bool Recordable(const std::string& link) { return !link.empty() && link.find_first_of("\r\n") == std::string::npos; }

}  // namespace

fs::path DeletedLinksPath(std::string_view address) {
  const std::string key = DataFileKey(address);
  // The empty path tells callers that the address has no record.
  if (key.empty()) return {};
  return DataDirectory() / ".deleted" / key;
}

std::vector<std::string> ReadDeletedLinks(std::string_view address, DataFileLocks& dataFileLocks) {
  const fs::path file = DeletedLinksPath(address);
  const DataFileLocks::Guard lock = dataFileLocks.Lock(file.filename().string());
  return ReadLocked(file);
}

bool RecordDeletedLinks(std::string_view address, const std::vector<std::string>& links, DataFileLocks& dataFileLocks) {
  const fs::path file = DeletedLinksPath(address);
  if (file.empty()) return false;
  const DataFileLocks::Guard lock = dataFileLocks.Lock(file.filename().string());
  std::vector<std::string> record = ReadLocked(file);
  std::unordered_set<std::string> known(record.begin(), record.end());
  const std::size_t before = record.size();
  for (const std::string& link : links) {
    // The set covers both the stored links and those added in this loop, while the vector keeps
    // their order. With a stored and a, b, b given, one b is appended, so the size goes from 1 to
    // 2 and the record is written.
    if (Recordable(link) && known.insert(link).second) record.push_back(link);
  }
  return record.size() == before || WriteLocked(file, record);
}

bool RecordDeletedItems(std::string_view address, const std::vector<RssItem>& items, DataFileLocks& dataFileLocks) {
  std::vector<std::string> links;
  links.reserve(items.size());
  // Empty links are passed on too; RecordDeletedLinks filters them out.
  for (const RssItem& item : items) links.push_back(item.link);
  return RecordDeletedLinks(address, links, dataFileLocks);
}

bool ForgetDeletedLinksOf(std::string_view address, const std::vector<std::string>& links,
                          DataFileLocks& dataFileLocks) {
  const fs::path file = DeletedLinksPath(address);
  if (file.empty()) return false;
  const DataFileLocks::Guard lock = dataFileLocks.Lock(file.filename().string());
  std::vector<std::string> record = ReadLocked(file);
  const std::unordered_set<std::string> back(links.begin(), links.end());
  const std::size_t before = record.size();
  std::erase_if(record, [&back](const std::string& link) { return back.count(link) != 0; });
  // When the last link goes, WriteLocked deletes the file.
  return record.size() == before || WriteLocked(file, record);
}

bool ForgetDeletedLinks(std::string_view address, DataFileLocks& dataFileLocks) {
  const fs::path file = DeletedLinksPath(address);
  // With no record possible there is nothing to remove, so this counts as success, unlike in the
  // functions that edit a record.
  if (file.empty()) return true;
  const DataFileLocks::Guard lock = dataFileLocks.Lock(file.filename().string());
  std::error_code error;
  fs::remove(file, error);
  return !error;
}

bool MoveDeletedLinks(std::string_view oldAddress, std::string_view newAddress, DataFileLocks& dataFileLocks) {
  const fs::path from = DeletedLinksPath(oldAddress);
  const fs::path to = DeletedLinksPath(newAddress);
  if (from.empty() || to.empty() || from == to) return true;
  const DataFileLocks::PairGuard lock = dataFileLocks.LockPair(from.filename().string(), to.filename().string());
  std::error_code error;
  if (!fs::exists(from, error)) return true;
  // A record already stored under the new name is replaced, not merged.
  fs::rename(from, to, error);
  return !error;
}

void SkipDeletedItems(std::string_view address, std::vector<RssItem>& fresh, DataFileLocks& dataFileLocks) {
  const fs::path file = DeletedLinksPath(address);
  if (file.empty()) return;
  const DataFileLocks::Guard lock = dataFileLocks.Lock(file.filename().string());
  std::vector<std::string> record = ReadLocked(file);
  if (record.empty()) return;
  // A copy from before the pruning below, so that the final filter still sees every link that was
  // recorded.
  const std::unordered_set<std::string> deleted(record.begin(), record.end());
  std::unordered_set<std::string> carried;
  // A link the earlier parser rules gave the item counts as well.
  for (const RssItem& item : fresh) {
    carried.insert(item.link);
    if (!item.legacyLink.empty()) carried.insert(item.legacyLink);
  }
  // The links carried are gathered before any item is erased; otherwise the links of items just
  // skipped would look absent and be forgotten. With a, b recorded and a, d in the feed, the
  // record shrinks to a, and only d stays in the list.
  if (!fresh.empty()) {
    const std::size_t before = record.size();
    std::erase_if(record, [&](const std::string& link) { return !carried.count(link); });
    // The result is not used: if the write fails, the items are still filtered, and a later call
    // can prune again.
    if (record.size() != before) WriteLocked(file, record);
  }
  std::erase_if(fresh, [&](const RssItem& item) {
    return deleted.count(item.link) != 0 || (!item.legacyLink.empty() && deleted.count(item.legacyLink) != 0);
  });
}

}  // namespace lanternix::model
