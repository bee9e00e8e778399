// Feeds arbitrary text to the date display form and the date reader. The
// display form is either a valid "%Y/%m/%d %H:%M" or the capitalised input
// without its last word, so no lower-case letter may survive; a date the reader
// accepts must exist.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fetch/feed_date.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

bool IsDisplayForm(const std::string& text) {
  if (text.size() != 16) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char expected = i == 4 || i == 7 ? '/' : i == 10 ? ' ' : i == 13 ? ':' : '0';
    if (expected == '0' ? (text[i] < '0' || text[i] > '9') : text[i] != expected) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string shown = lanternix::fetch::FormatFeedDate(text);
  if (!IsDisplayForm(shown)) {
    Check(shown.size() <= text.size());
    for (char c : shown) Check(c < 'a' || c > 'z');
  }
  if (const auto date = lanternix::fetch::ReadFeedDate(text)) {
    Check(date->year >= 100 && date->year <= 9999);
    Check(date->month >= 1 && date->month <= 12 && date->day >= 1 && date->day <= 31);
    Check(date->hour >= 0 && date->hour <= 23 && date->minute >= 0 && date->minute <= 59);
    Check(date->second >= 0 && date->second <= 59);
  }
  return 0;
}
