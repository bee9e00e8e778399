/*
 * Formats a record's name and counts as one text, unread before total.
 */
#include "model/channel_info.h"

namespace lanternix::model {

std::string ChannelLabel(const ChannelInfo& record) {
  return record.name + "(" + std::to_string(record.UnReadNewsNum) + "/" + std::to_string(record.AllNewsNum) + ")";
}

}  // namespace lanternix::model
