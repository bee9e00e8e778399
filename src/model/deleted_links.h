// The links of items the user deleted, per channel, so that an update does not
// bring them back as new while the feed still lists them. Kept beside the data
// files in DataDirectory() + ".deleted/" + DataFileKey(address) (no suffix: a
// key may already be 255 bytes long), one link per line, written with the safe
// replace. A link holding a line break cannot be recorded and is skipped.
//
// Every function holds the lock of the channel's data file for its whole file
// access (the locks are recursive, so a caller may already hold it). Write failures return false and leave the old
// record whole; a missing or unreadable record reads as empty. Thread-safe
// through the lock.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "model/data_file_locks.h"
#include "model/rss_item.h"

namespace lanternix::model {

std::filesystem::path DeletedLinksPath(std::string_view address);

std::vector<std::string> ReadDeletedLinks(std::string_view address, DataFileLocks& dataFileLocks);
// Adds the links to the channel's record (each once).
bool RecordDeletedLinks(std::string_view address, const std::vector<std::string>& links, DataFileLocks& dataFileLocks);
// The links of these items (items without a link are not recorded).
bool RecordDeletedItems(std::string_view address, const std::vector<RssItem>& items, DataFileLocks& dataFileLocks);
// Takes these links out of the channel's record (their items came back).
bool ForgetDeletedLinksOf(std::string_view address, const std::vector<std::string>& links,
                          DataFileLocks& dataFileLocks);
// Removes the channel's record (the channel was removed).
bool ForgetDeletedLinks(std::string_view address, DataFileLocks& dataFileLocks);
// Gives the record the name of the channel's new address.
bool MoveDeletedLinks(std::string_view oldAddress, std::string_view newAddress, DataFileLocks& dataFileLocks);

// For the merge of a successfully parsed feed: removes from `fresh` the items
// whose link the user deleted, so they count as known. When `fresh` was not
// empty, recorded links that the feed no longer carries are forgotten.
void SkipDeletedItems(std::string_view address, std::vector<RssItem>& fresh, DataFileLocks& dataFileLocks);

}  // namespace lanternix::model
