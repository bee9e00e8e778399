/*
 * Holds the work on one channel's document: loading and saving it, merging fresh feed items and
 * changing single items. Load and save pass the whole document and the caller's lock to the
 * data-file functions. A merge first picks the indices of unknown fresh items and then appends
 * those items at the end, so positions in the item list stay valid across it; RemoveItem is what
 * shifts them.
 */
#include "model/rss_doc.h"

#include <algorithm>
#include <unordered_map>

#include "model/data_file.h"

namespace lanternix::model {

// The version and result texts keep their values, as maxItems does.
void RssDoc::ClearDocument() {
  address.clear();
  for (std::string& value : channel) value.clear();
  items.clear();
  lastUpdate = UpdateTime{};
}

std::string RssDoc::LoadDocument(std::string_view newAddress, std::int32_t maximum, DataFileLocks& dataFileLock) {
  // Must be set before the file is looked for, because the address names the data file.
  address = newAddress;
  maxItems = maximum;
  if (!DataFileExists(address))
    result = kResultEmpty;
  else
    result = ReadDataFile(*this, dataFileLock);
  return result;
}

std::string RssDoc::SaveDocument(DataFileLocks& dataFileLock) const { return WriteDataFile(*this, dataFileLock); }

std::vector<std::size_t> RssDoc::FindNewItems(const RssDoc& source, const ChannelValues& values,
                                              const std::vector<RssItem>& fresh) {
  if (&source != this) address = source.address;
  if (&values != &channel) channel = values;

  // A fresh item is a duplicate when a stored item has the same link and either
  // the same hash or a hash of 0 on one side. One lookup per fresh item instead
  // of a scan over the stored items.
  std::unordered_multimap<std::string_view, std::int32_t> stored;
  // The keys are views into the stored items' links, so the items must not change while this map
  // lives. It is gone before MergeFeed appends.
  stored.reserve(items.size());
  for (const RssItem& item : items) stored.emplace(item.link, item.linkHash);

  const auto isStored = [&stored](std::string_view link, std::int32_t hash) {
    // Several stored items may share a link. With hash 5 stored, a fresh 77 under that link is
    // new; with 0 stored, it is a duplicate.
    const auto [begin, end] = stored.equal_range(link);
    return std::any_of(begin, end,
                       [&](const auto& entry) { return entry.second == hash || entry.second == 0 || hash == 0; });
  };
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    const RssItem& item = fresh[i];
    // An item stored under the link an earlier parser gave it is known too.
    const bool duplicate = isStored(item.link, item.linkHash) ||
                           (!item.legacyLink.empty() && isStored(item.legacyLink, LinkHash(item.legacyLink)));
    if (!duplicate) found.push_back(i);
  }
  return found;
}

std::vector<RssItem> RssDoc::MergeFeed(const RssDoc& source, const ChannelValues& values,
                                       const std::vector<RssItem>& fresh) {
  const std::vector<std::size_t> found = FindNewItems(source, values, fresh);
  std::vector<RssItem> added;
  added.reserve(found.size());
  for (std::size_t i : found) added.push_back(fresh[i]);
  items.reserve(items.size() + added.size());
  items.insert(items.end(), added.begin(), added.end());
  return added;
}

std::vector<RssItem> RssDoc::MergeFeed(const RssDoc& source, const ChannelValues& values,
                                       std::vector<RssItem>&& fresh) {
  // Runs before anything is moved, since it reads the links in `fresh`. The indices it returns do
  // not repeat, so no item is moved out twice.
  const std::vector<std::size_t> found = FindNewItems(source, values, fresh);
  std::vector<RssItem> added;
  added.reserve(found.size());
  for (std::size_t i : found) added.push_back(std::move(fresh[i]));
  items.reserve(items.size() + added.size());
  // Copied, not moved, because the caller gets `added` back as well.
  items.insert(items.end(), added.begin(), added.end());
  return added;
}

void RssDoc::SetItemRead(int index, std::int32_t value) {
  if (index < 0 || index >= TotalCount()) return;
  items[static_cast<std::size_t>(index)].read = value;
}

int RssDoc::RemoveItem(int index) {
  // Removing index 1 of 4 items turns the old index 2 into 1 and returns 3.
  if (index >= 0 && index < TotalCount()) items.erase(items.begin() + index);
  return TotalCount();
}

int RssDoc::UnreadCount() const {
  return static_cast<int>(
      std::count_if(items.begin(), items.end(), [](const RssItem& item) { return item.read == 0; }));
}

}  // namespace lanternix::model
