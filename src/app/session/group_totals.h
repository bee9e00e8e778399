// Unread totals over the channel list: a group's subtree and the channels
// with the most unread items (for the tray). Qt-free.
#pragma once

#include <string>
#include <vector>

#include "model/channel_list.h"

namespace lanternix::app {

// The unread items of every live channel in the node's subtree (the whole
// list for kTopLevel).
int SubtreeUnread(const model::ChannelList& list, model::NodeId node);

struct UnreadChannel {
  std::string name;  // code-page bytes
  int unread = 0;
};
// Up to `count` live channels with unread items, most first; equal counts in
// list order.
std::vector<UnreadChannel> MostUnread(const model::ChannelList& list, std::size_t count);

}  // namespace lanternix::app
