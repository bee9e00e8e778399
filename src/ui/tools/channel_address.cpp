/*
 * Stateless text helpers for channel addresses, and a linear search of the channel table by link.
 */
#include "ui/tools/channel_address.h"

namespace lanternix::ui {

bool IsWebAddress(std::string_view text) { return text.starts_with("http://") || text.starts_with("https://"); }

std::string TrimBlanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n\v\f";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  // Cannot fail here, as a non-blank was found above. For " ab\n" first is 1 and last is 2, so 2
  // characters are kept.
  const std::size_t last = text.find_last_not_of(kBlanks);
  return std::string(text.substr(first, last - first + 1));
}

std::string CompleteAddress(std::string_view text) {
  if (text.starts_with("http")) return std::string(text);
  return "http://" + std::string(text);
}

int FindLiveChannel(const model::ChannelList& list, std::string_view link) {
  for (int index = 0; index < list.RecordCount(); ++index) {
    const model::ChannelInfo& record = list.Record(index);
    // A deleted record keeps its table index but does not block its address; with duplicates the
    // lowest index wins.
    if (!record.Deleted && record.link == link) return index;
  }
  return -1;
}

}  // namespace lanternix::ui
