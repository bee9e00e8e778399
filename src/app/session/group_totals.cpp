#include "app/session/group_totals.h"

#include <algorithm>

namespace lanternix::app {

int SubtreeUnread(const model::ChannelList& list, model::NodeId node) {
  int total = 0;
  for (int index : list.ChannelsInSubtree(node)) {
    const model::ChannelInfo& record = list.Record(index);
    if (!record.Deleted) total += std::max(0, static_cast<int>(record.UnReadNewsNum));
  }
  return total;
}

std::vector<UnreadChannel> MostUnread(const model::ChannelList& list, std::size_t count) {
  std::vector<UnreadChannel> channels;
  for (int index : list.ChannelsInSubtree(model::kTopLevel)) {
    const model::ChannelInfo& record = list.Record(index);
    if (!record.Deleted && record.UnReadNewsNum > 0) channels.push_back({record.name, record.UnReadNewsNum});
  }
  std::stable_sort(channels.begin(), channels.end(),
                   [](const UnreadChannel& a, const UnreadChannel& b) { return a.unread > b.unread; });
  if (channels.size() > count) channels.resize(count);
  return channels;
}

}  // namespace lanternix::app
