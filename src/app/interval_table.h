// The update intervals a user can choose for a channel or as the default, and
// the one range check of the item counts and seconds fields, shared by the
// add-channel wizard, the properties dialog and the options dialog.
// Texts are UTF-8 (they are shown, never stored). Pure functions.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "model/channel_info.h"

namespace lanternix::app {

struct IntervalChoice {
  const char* label;
  std::int32_t minutes;
};

// The labels of model::kChannelIntervals, position by position.
inline constexpr std::array<IntervalChoice, std::size(model::kChannelIntervals)> kIntervalTable{{
    {"15分钟", model::kChannelIntervals[0]},
    {"30分钟", model::kChannelIntervals[1]},
    {"1小时", model::kChannelIntervals[2]},
    {"2小时", model::kChannelIntervals[3]},
    {"4小时", model::kChannelIntervals[4]},
    {"6小时", model::kChannelIntervals[5]},
    {"12小时", model::kChannelIntervals[6]},
    {"1天", model::kChannelIntervals[7]},
}};

// The position of the minutes in the table; 2 ("1小时") for any other value.
int IntervalPosition(std::int32_t minutes);
// The minutes of a position; 60 for no selection (-1) or any other position.
std::int32_t IntervalMinutes(int position);

inline constexpr std::int32_t kMinSavedItems = model::kMinChannelItems;
inline constexpr std::int32_t kMaxSavedItems = model::kMaxChannelItems;

// "默认保存条目在%d-%d条之间，请您正确输入。" with the bounds, the message of every
// range check of the dialogs.
std::string RangeMessage(std::int32_t lowest, std::int32_t highest);

}  // namespace lanternix::app
