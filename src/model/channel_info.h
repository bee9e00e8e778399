// One subscribed channel's record, kept in a slot of the channel list's table.
// Texts are code-page bytes; `link` is the feed address and also names the
// channel's data file. A plain value.
#pragma once

#include <cstdint>
#include <string>

#include "model/node_tree.h"

namespace lanternix::model {

struct ChannelInfo {
  std::string name;       // the channel's own name, without counts
  std::string link;       // the feed address
  NodeId item = kNoNode;  // the channel's node in the tree
  std::int32_t AllNewsNum = 0;
  std::int32_t UnReadNewsNum = 0;
  std::int32_t TTU = 60;          // update interval in minutes
  std::int32_t MaxNewsNum = 500;  // most items the document keeps
  std::int32_t NewCount = 0;      // announced by the popup since it was cleared; never saved
  std::int32_t Deleted = 0;       // set when the node is removed; the slot stays
  std::int32_t Selected = 0;      // carried through load, copy and save unchanged
};

// The update intervals (minutes) a channel may be given, in the order the
// dialogs offer them, and the range of its maximum item count. Files read
// back are not held to them; what the dialogs and OPML import produce is.
inline constexpr std::int32_t kChannelIntervals[] = {15, 30, 60, 120, 240, 360, 720, 1440};
inline constexpr std::int32_t kMinChannelItems = 10;
inline constexpr std::int32_t kMaxChannelItems = 1000;

// "%s(%d/%d)" of name, UnReadNewsNum and AllNewsNum: 科技(3/20).
std::string ChannelLabel(const ChannelInfo& record);

}  // namespace lanternix::model
