/*
 * Builds a channel document from JSON Feed text. ParseJsonFeed has ParseBounded parse the text
 * under a nesting limit, checks that the root is a feed, and only then writes to doc, one ReadItem
 * call per item. Text, FirstAuthor and Tags turn missing or wrongly typed members into "", so a
 * bad member costs its field and not the item. LooksLikeJson is a separate cheap test on the first
 * byte that is not blank.
 */
#include "fetch/feed_json.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "fetch/feed_date.h"
#include "fetch/feed_link.h"
#include "fetch/feed_text.h"
#include "platform/codepage.h"
#include "platform/xml_guard.h"

namespace lanternix::fetch {
namespace {

using nlohmann::json;

// A type of its own, so that the catch in ParseBounded takes the depth limit and lets other
// exceptions, such as a failed allocation, pass.
struct TooDeep {};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// "application/feed+json; charset=utf-8" names a JSON Feed.
bool IsJsonFeedType(std::string_view contentType) {
  // Drops parameters such as the charset; without a ";" find gives npos and the whole value stays.
  contentType = contentType.substr(0, contentType.find(';'));
  return AsciiLowercase(TrimWhiteSpace(contentType)) == "application/feed+json";
}

// The parsed text, or nullopt when it is no JSON or nests deeper than the
// limit for XML feeds. The callback sees every value with its depth before
// it is added, so a hostile text is refused before it is built.
std::optional<json> ParseBounded(std::string_view text) {
  // Throws instead of returning false, since false would discard the one value and let the parser
  // read on to the end.
  const json::parser_callback_t bound = [](int depth, json::parse_event_t, json&) {
    if (depth > platform::kMaxXmlNesting) throw TooDeep{};
    return true;
  };
  try {
    // The last argument turns off parse exceptions: a syntax error comes back as a discarded
    // value.
    json value = json::parse(text.begin(), text.end(), bound, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
  } catch (const TooDeep&) {
    return std::nullopt;
  }
}

// The member as code-page text; "" when missing or not a string.
std::string Text(const json& object, const char* name) {
  // Author entries are passed in unchecked and may be a string or a number; those give "".
  if (!object.is_object()) return {};
  const auto found = object.find(name);
  if (found == object.end() || !found->is_string()) return {};
  return platform::Utf8ToCodePage(found->get_ref<const std::string&>());
}

// A filled "authors" array decides alone: when its first entry has no name the result is "", and
// "author" is not consulted. An empty or mistyped "authors" falls through.
std::string FirstAuthor(const json& item) {
  if (const auto authors = item.find("authors"); authors != item.end() && authors->is_array() && !authors->empty())
    return Text(authors->front(), "name");
  if (const auto author = item.find("author"); author != item.end()) return Text(*author, "name");
  return {};
}

// Entries that are not strings are skipped without leaving a separator: "news", 7, "sport" gives
// "news, sport".
std::string Tags(const json& item) {
  std::string out;
  const auto tags = item.find("tags");
  if (tags == item.end() || !tags->is_array()) return out;
  for (const json& tag : *tags) {
    if (!tag.is_string()) continue;
    if (!out.empty()) out += ", ";
    out += platform::Utf8ToCodePage(tag.get_ref<const std::string&>());
  }
  return out;
}

// item must be an object, which ParseJsonFeed checks before the call.
model::RssItem ReadItem(const json& item, std::string_view address, const std::string& parseTime) {
  model::RssItem out;
  out.title = Text(item, "title");
  out.link = ResolveLink(TrimWhiteSpace(Text(item, "url")), address);
  out.linkHash = model::LinkHash(out.link);
  out.description = Text(item, "content_html");
  if (out.description.empty()) out.description = Text(item, "content_text");
  out.pubDate = Text(item, "date_published");
  if (out.pubDate.empty()) out.pubDate = Text(item, "date_modified");
  if (out.pubDate.empty()) out.pubDate = parseTime;
  out.author = FirstAuthor(item);
  out.category = Tags(item);
  return out;
}

}  // namespace

// Accepts an opening brace without looking further; whether the text is valid JSON and a feed is
// for ParseJsonFeed to find out.
bool LooksLikeJson(std::string_view text) {
  text = WithoutByteOrderMark(text);
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return !text.empty() && text.front() == '{';
}

std::string ParseJsonFeed(std::string_view text, model::RssDoc& doc, int maxItems, std::string_view address,
                          std::string_view contentType) {
  const std::string notFeed(model::kResultNotFeed);
  const std::optional<json> feed = ParseBounded(WithoutByteOrderMark(text));
  if (!feed || !feed->is_object()) return notFeed;
  const std::string version = Text(*feed, "version");
  // rfind with position 0 tests the start of the string alone, so "1" and "1.1" at the end of the
  // address both match.
  const bool versioned =
      version.rfind("https://jsonfeed.org/version/1", 0) == 0 || version.rfind("http://jsonfeed.org/version/1", 0) == 0;
  const auto items = feed->find("items");
  // The end test must come before is_array, which dereferences the iterator. This is the last
  // failing return, so doc stays unchanged on failure.
  if ((!versioned && !IsJsonFeedType(contentType)) || items == feed->end() || !items->is_array()) return notFeed;

  doc.channel[model::kChannelTitle] = Text(*feed, "title");
  doc.channel[model::kChannelLink] = ResolveLink(TrimWhiteSpace(Text(*feed, "home_page_url")), address);
  doc.channel[model::kChannelDescription] = Text(*feed, "description");
  // Taken once, so that all undated items of the feed carry the same time.
  const std::string parseTime = CurrentDisplayTime();
  for (const json& item : *items) {
    // Counts what doc already holds as well, while entries that are not objects use up no place.
    // The signed cast makes a negative maxItems stop at once instead of comparing as a huge
    // number.
    if (static_cast<long long>(doc.items.size()) >= maxItems) break;
    if (item.is_object()) doc.items.push_back(ReadItem(item, address, parseTime));
  }
  return {};
}

}  // namespace lanternix::fetch
