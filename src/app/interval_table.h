// The update intervals a user can choose for a channel or as the default, and
// the one range check of the item counts and seconds fields, shared by the
// add-channel wizard, the properties dialog and the options dialog.
// Texts are UTF-8 (they are shown, never stored). Pure functions.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace lanternix::app {

struct IntervalChoice {
  const char* label;
  std::int32_t minutes;
};

inline constexpr std::array<IntervalChoice, 8> kIntervalTable{{
    {"15分钟", 15}, {"30分钟", 30}, {"1小时", 60}, {"2小时", 120},
    {"4小时", 240}, {"6小时", 360}, {"12小时", 720}, {"1天", 1440},
}};

// The position of the minutes in the table; 2 ("1小时") for any other value.
int IntervalPosition(std::int32_t minutes);
// The minutes of a position; 60 for no selection (-1) or any other position.
std::int32_t IntervalMinutes(int position);

inline constexpr std::int32_t kMinSavedItems = 10;
inline constexpr std::int32_t kMaxSavedItems = 1000;

// "默认保存条目在%d-%d条之间，请您正确输入。" with the bounds, the message of every
// range check of the dialogs.
std::string RangeMessage(std::int32_t lowest, std::int32_t highest);

}  // namespace lanternix::app
