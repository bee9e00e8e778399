/*
 * Translates between a channel's update minutes and its position in the shared interval table,
 * falling back to one hour in both directions, and words the range error shown by the dialogs.
 */
#include "app/interval_table.h"

namespace lanternix::app {

int IntervalPosition(std::int32_t minutes) {
  for (std::size_t i = 0; i < kIntervalTable.size(); ++i) {
    if (kIntervalTable[i].minutes == minutes) return static_cast<int>(i);
  }
  return 2;
}

std::int32_t IntervalMinutes(int position) {
  if (position < 0 || position >= static_cast<int>(kIntervalTable.size())) return 60;
  return kIntervalTable[static_cast<std::size_t>(position)].minutes;
}

std::string RangeMessage(std::int32_t lowest, std::int32_t highest) {
  return "默认保存条目在" + std::to_string(lowest) + "-" + std::to_string(highest) + "条之间，请您正确输入。";
}

}  // namespace lanternix::app
