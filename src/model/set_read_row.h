// The item-list row that a page's SetRead(link, key) call means: pages keep
// the row key and the link they were built with, so the row is found by both,
// whatever the list's order is now. Only rows of the shown channel (key high
// bits 0xFFFF) count; a stale index, another channel's key or a link that is
// not the item's own finds nothing.
//
// Pure function, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "model/row_key.h"
#include "model/rss_doc.h"

namespace lanternix::model {

// rowKeys: the list's row keys in display order. The row's position, or nullopt.
std::optional<std::size_t> FindSetReadRow(const std::vector<std::uint32_t>& rowKeys, const RssDoc& shown,
                                          std::string_view link, std::uint32_t key);

}  // namespace lanternix::model
