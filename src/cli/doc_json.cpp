/*
 * Builds the JSON tree of a channel document, with a helper that makes one object per feed item.
 * The texts go through CodePageToUtf8 first because the JSON library expects UTF-8 strings and by
 * default throws on invalid bytes when dumping.
 */
#include "cli/doc_json.h"

#include "platform/codepage.h"

namespace lanternix::cli {
namespace {

using platform::CodePageToUtf8;

nlohmann::ordered_json ItemToJson(const model::RssItem& item) {
  // A braced list of pairs that each begin with a string becomes a JSON object, not an array of
  // arrays.
  return {
      {"author", CodePageToUtf8(item.author)},
      {"category", CodePageToUtf8(item.category)},
      {"description", CodePageToUtf8(item.description)},
      {"link", CodePageToUtf8(item.link)},
      {"comments", CodePageToUtf8(item.comments)},
      {"pubDate", CodePageToUtf8(item.pubDate)},
      {"subject", CodePageToUtf8(item.subject)},
      {"title", CodePageToUtf8(item.title)},
      {"read", item.read},
      {"linkHash", item.linkHash},
  };
}

}  // namespace

nlohmann::ordered_json DocToJson(const model::RssDoc& doc) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["result"] = CodePageToUtf8(doc.result);
  // Stored unconverted, unlike the other texts.
  if (!doc.version.empty()) out["version"] = doc.version;
  out["address"] = CodePageToUtf8(doc.address);
  // Starting from array() makes an empty list print as []; a default-constructed value would stay
  // null.
  nlohmann::ordered_json channel = nlohmann::ordered_json::array();
  for (const std::string& value : doc.channel) channel.push_back(CodePageToUtf8(value));
  out["channel"] = std::move(channel);
  out["lastUpdate"] = {{"status", doc.lastUpdate.status}, {"days", doc.lastUpdate.days}};
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  for (const model::RssItem& item : doc.items) items.push_back(ItemToJson(item));
  out["items"] = std::move(items);
  return out;
}

}  // namespace lanternix::cli
