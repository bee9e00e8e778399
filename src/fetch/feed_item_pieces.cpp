/*
 * Parses items singly out of the scanned markup. Skeleton writes a numbered placeholder for each
 * item, Parse reads the number back, and ParseSpan parses that byte span into holder_, dropping
 * the item held before. The spans make sense once Usable has returned true. parsed_ marks the
 * spans already tried, and last_ names the item in holder_. RestWellFormed parses into the same
 * holder_, so it invalidates the element Parse returned and changes the item LegacyLinkOfLastItem
 * answers for.
 */
#include "fetch/feed_item_pieces.h"

#include <charconv>
#include <string_view>

#include "fetch/feed_item.h"
#include "fetch/feed_text.h"
#include "platform/xml_guard.h"

namespace lanternix::fetch {
namespace {

// Written by Skeleton and read back by Parse; both must use the same name.
constexpr const char* kIndexAttribute = "i";

// A TinyXML element parsed from text, inside holder; nullptr when TinyXML
// finds an error or, with expectedEnd set, stops elsewhere.
const TiXmlElement* ParseElement(const char* text, const char* expectedEnd, TiXmlDocument& holder) {
  // TinyXML keeps an error until it is cleared, so without ClearError one bad item would make all
  // later ones fail.
  holder.Clear();
  holder.ClearError();
  auto* element = new TiXmlElement("");
  // Linked before parsing because an element reports errors to the document above it; holder also
  // owns and frees it from here.
  holder.LinkEndChild(element);
  const char* end = element->Parse(text, nullptr, TIXML_ENCODING_LEGACY);
  if (end == nullptr || holder.Error() || (expectedEnd != nullptr && end != expectedEnd)) return nullptr;
  return element;
}

}  // namespace

ItemPieces::ItemPieces(const ScannedMarkup& scanned) : scanned_(scanned), parsed_(scanned.items.size(), false) {
  holder_.SetTabSize(0);
}

// The scan leaves end at 0 for an item that never closes, which this comparison catches. A feed
// without items is not usable either.
bool ItemPieces::Usable() const {
  for (const ItemSpan& item : scanned_.items)
    if (item.end <= item.start) return false;
  return !scanned_.items.empty();
}

std::string ItemPieces::Skeleton() const {
  const std::string_view markup = scanned_.markup;
  std::string skeleton;
  std::size_t from = 0;
  // Relies on spans that ascend and do not overlap, with positions counted in the scanned markup.
  // The second item becomes an empty element with i="1".
  for (std::size_t i = 0; i < scanned_.items.size(); ++i) {
    const ItemSpan& item = scanned_.items[i];
    skeleton.append(markup.substr(from, item.start - from));
    skeleton += item.entry ? "<entry " : "<item ";
    skeleton += kIndexAttribute;
    skeleton += "=\"" + std::to_string(i) + "\"/>";
    from = item.end;
  }
  skeleton.append(markup.substr(from));  // the padding included
  return skeleton;
}

bool ItemPieces::ParseSpan(std::size_t index) {
  const ItemSpan& item = scanned_.items[index];
  // Marked before the attempt: an item that failed in Parse is not tried again by RestWellFormed,
  // its caller having got nullptr already.
  parsed_[index] = true;
  last_ = index;
  const char* base = scanned_.markup.c_str();
  return ParseElement(base + item.start, base + item.end, holder_) != nullptr;
}

const TiXmlElement* ItemPieces::Parse(const TiXmlElement& placeholder) {
  const char* value = placeholder.Attribute(kIndexAttribute);
  if (value == nullptr) return nullptr;
  std::size_t index = 0;
  const std::string_view text(value);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
  // The whole value must be a number within range: "12x" stops early, "-1" does not convert, and 3
  // is refused when there are three items.
  if (error != std::errc() || end != text.data() + text.size() || index >= parsed_.size()) return nullptr;
  if (!ParseSpan(index)) return nullptr;
  return holder_.FirstChildElement();
}

bool ItemPieces::RestWellFormed() {
  for (std::size_t i = 0; i < parsed_.size(); ++i)
    if (!parsed_[i] && !ParseSpan(i)) return false;
  return true;
}

std::string ItemPieces::LegacyLinkOfLastItem() const {
  const TiXmlElement* item = holder_.FirstChildElement();
  if (item == nullptr) return {};
  const TiXmlElement* last = nullptr;
  // Starts at -1 and grows after each link, so three links end at 2, matching the scan's count
  // from 0.
  int ordinal = -1;
  for (const TiXmlElement* link = item->FirstChildElement("link"); link != nullptr;
       link = link->NextSiblingElement("link"), ++ordinal)
    last = link;
  if (last == nullptr) return {};
  // The scan stores a raw copy for links in which it repaired an ampersand. For others, or when
  // the copy does not parse, the link in the tree is read below.
  for (const RawLink& raw : scanned_.items[last_].rawLinks) {
    if (raw.ordinal != ordinal) continue;
    std::string markup = raw.markup;
    markup.append(platform::kTinyXmlPadding, '\0');
    TiXmlDocument holder;
    holder.SetTabSize(0);
    if (const TiXmlElement* asWritten = ParseElement(markup.c_str(), nullptr, holder)) {
      const CdataScope ownSections(nullptr);  // read as written: its CDATA is its own
      return LegacyLinkText(*asWritten);
    }
    break;
  }
  return LegacyLinkText(*last);
}

}  // namespace lanternix::fetch
