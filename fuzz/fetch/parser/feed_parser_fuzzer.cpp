// Feeds arbitrary bytes to the feed parser. Besides memory errors (the nesting
// limit must keep TinyXML's and the JSON reader's depth bounded) it checks what
// every parse promises: one of the two results, the item limit, links that are
// trimmed and hashed, and a legacy link only where it differs from the link.
// Every input is parsed against a feed address, so relative links are
// resolved.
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
  // The first byte picks the limit, so that both full and cut-off feeds are
  // met, the HTTP charset (bits 3-4) and the JSON Feed content type (bit 7).
  static constexpr const char* kCharsets[] = {"", "big5", "gbk", "utf-8"};
  const std::uint8_t options = size > 0 ? data[0] : 0;
  const int maxItems = options % 8;
  lanternix::fetch::FeedSource source;
  source.address = "http://fuzz.example/feed/rss.xml";
  source.httpCharset = kCharsets[(options >> 3) % 4];
  if (options & 0x80) source.contentType = "application/feed+json";
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  lanternix::model::RssDoc doc;
  const std::string result = lanternix::fetch::ParseFeed(text.substr(size > 0 ? 1 : 0), doc, maxItems, source);
  Check(result.empty() || result == lanternix::model::kResultNotFeed);
  Check(doc.items.size() <= static_cast<std::size_t>(maxItems));
  if (!result.empty()) Check(doc.items.empty());
  Check(doc.channel[lanternix::model::kChannelUnused].empty());
  for (const auto& item : doc.items) {
    Check(item.linkHash == lanternix::model::LinkHash(item.link));
    Check(item.link.empty() || (!IsWhiteSpace(item.link.front()) && !IsWhiteSpace(item.link.back())));
    Check(item.read == 0);
    Check(item.legacyLink != item.link || item.legacyLink.empty());
  }
  return 0;
}
