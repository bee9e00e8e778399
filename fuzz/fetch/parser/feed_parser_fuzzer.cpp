// Feeds arbitrary bytes to the feed parser. Besides memory errors (the nesting
// limit must keep TinyXML's recursion bounded) it checks what every parse
// promises: one of the two results, the item limit, and links that are trimmed
// and hashed.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fetch/feed_parser.h"

namespace {

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte picks the limit, so that both full and cut-off feeds are met.
  const int maxItems = size > 0 ? data[0] % 8 : 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  lanternix::model::RssDoc doc;
  const std::string result = lanternix::fetch::ParseFeed(text.substr(size > 0 ? 1 : 0), doc, maxItems);
  Check(result.empty() || result == lanternix::model::kResultNotFeed);
  Check(doc.items.size() <= static_cast<std::size_t>(maxItems));
  if (!result.empty()) Check(doc.items.empty());
  Check(doc.channel[lanternix::model::kChannelUnused].empty());
  for (const auto& item : doc.items) {
    Check(item.linkHash == lanternix::model::LinkHash(item.link));
    Check(item.link.empty() || (!IsWhiteSpace(item.link.front()) && !IsWhiteSpace(item.link.back())));
    Check(item.read == 0);
  }
  return 0;
}
