#include <cstdint>

#include "model/rss_item.h"

namespace lanternix::model {

std::int32_t LinkHash(std::string_view link) {
  // Unsigned arithmetic gives the 32-bit wrap-around without signed overflow.
  std::uint32_t hash = 0;
  for (char c : link) hash = hash * 31u + static_cast<std::uint32_t>(static_cast<std::int8_t>(c));
  return static_cast<std::int32_t>(hash);
}

}  // namespace lanternix::model
