// The key of an item-list row: the channel slot (or kShownChannel for the
// channel the list shows) in the high 16 bits, the item's index in its
// document (modulo 65536) in the low 16 bits. Pure.
#pragma once

#include <cstdint>

namespace lanternix::model {

using RowKey = std::uint32_t;
inline constexpr std::uint32_t kShownChannel = 0xFFFF;

inline constexpr RowKey ChannelRowKey(std::uint32_t slot, std::uint32_t item) { return (slot << 16) | (item & 0xFFFF); }
inline constexpr RowKey ShownRowKey(int item) { return ChannelRowKey(kShownChannel, static_cast<std::uint32_t>(item)); }
inline constexpr std::uint32_t KeyChannel(RowKey key) { return key >> 16; }
inline constexpr int KeyItem(RowKey key) { return static_cast<int>(key & 0xFFFF); }

}  // namespace lanternix::model
