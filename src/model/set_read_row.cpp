/*
 * Finds the displayed row whose key and link both match, by a linear walk.
 */
#include "model/set_read_row.h"

namespace lanternix::model {

std::optional<std::size_t> FindSetReadRow(const std::vector<std::uint32_t>& rowKeys, const RssDoc& shown,
                                          std::string_view link, std::uint32_t key) {
  // Key 0xFFFF0003 asks for item 3, which must exist before the loop reads its link.
  const auto index = static_cast<std::uint32_t>(KeyItem(key));
  if (KeyChannel(key) != kShownChannel || index >= static_cast<std::uint32_t>(shown.TotalCount()) || rowKeys.empty())
    return std::nullopt;
  for (std::size_t row = 0; row < rowKeys.size(); ++row) {
    if (rowKeys[row] == key && shown.items[index].link == link) return row;
  }
  return std::nullopt;
}

}  // namespace lanternix::model
