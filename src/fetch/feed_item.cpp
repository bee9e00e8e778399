#include "fetch/feed_item.h"

#include <tinyxml.h>

#include <string_view>

#include "fetch/feed_link.h"
#include "fetch/feed_text.h"

namespace lanternix::fetch {
namespace {

// RSS writes the author as text, Atom as a "name" element inside it.
std::string AuthorText(const TiXmlElement& element) {
  std::string text = ElementText(element);
  if (!text.empty()) return text;
  const TiXmlElement* name = element.FirstChildElement("name");
  return name == nullptr ? std::string() : ElementText(*name);
}

bool IsPermaLinkGuid(const TiXmlElement& guid) {
  const char* permaLink = guid.Attribute("isPermaLink");
  return permaLink == nullptr || !EqualsNoCase(TrimWhiteSpace(permaLink), "false");
}

enum class ItemElement {
  kOther, kTitle, kDescription, kEncoded, kLink, kGuid, kAuthor, kCreator, kCategory, kComments, kSubject, kDate,
};

// The kind of an item's child element, and for dates their rank (0 most
// preferred: pubDate, dc:date, published, updated, issued, modified). Names
// are compared by length first: this runs for every element of every item.
ItemElement Classify(std::string_view name, int& dateRank) {
  using namespace std::string_view_literals;
  if (name.empty()) return ItemElement::kOther;
  const auto date = [&dateRank](int rank) {
    dateRank = rank;
    return ItemElement::kDate;
  };
  switch (name.front()) {
    case 't': return name == "title"sv ? ItemElement::kTitle : ItemElement::kOther;
    case 'l': return name == "link"sv ? ItemElement::kLink : ItemElement::kOther;
    case 'g': return name == "guid"sv ? ItemElement::kGuid : ItemElement::kOther;
    case 'a': return name == "author"sv ? ItemElement::kAuthor : ItemElement::kOther;
    case 'p':
      if (name == "pubDate"sv) return date(0);
      return name == "published"sv ? date(2) : ItemElement::kOther;
    case 'u': return name == "updated"sv ? date(3) : ItemElement::kOther;
    case 'i': return name == "issued"sv ? date(4) : ItemElement::kOther;
    case 'm': return name == "modified"sv ? date(5) : ItemElement::kOther;
    case 's':
      if (name == "summary"sv) return ItemElement::kDescription;
      return name == "subject"sv ? ItemElement::kSubject : ItemElement::kOther;
    case 'd':
      if (name == "description"sv) return ItemElement::kDescription;
      if (name == "dc:creator"sv) return ItemElement::kCreator;
      if (name == "dc:subject"sv) return ItemElement::kSubject;
      return name == "dc:date"sv ? date(1) : ItemElement::kOther;
    case 'c':
      if (name == "content"sv) return ItemElement::kDescription;
      if (name == "category"sv) return ItemElement::kCategory;
      if (name == "comments"sv) return ItemElement::kComments;
      return name == "content:encoded"sv ? ItemElement::kEncoded : ItemElement::kOther;
    default: return ItemElement::kOther;
  }
}

// The link elements and guid of an item, as met.
struct ItemLinks {
  const TiXmlElement* last = nullptr;     // the last link element: the rule before link choice
  const TiXmlElement* article = nullptr;  // the last article link
  const TiXmlElement* other = nullptr;    // the last enclosure, replies, ... link
  const TiXmlElement* guid = nullptr;     // a permalink guid
};

// Sets the item's link, linkHash and legacyLink.
void ChooseLink(const ItemLinks& links, std::string_view feedAddress, model::RssItem& out) {
  const TiXmlElement* from = nullptr;
  std::string link;
  if (links.article != nullptr) link = LinkText(*(from = links.article));
  if (link.empty() && links.guid != nullptr)
    link = std::string(TrimWhiteSpace(ElementText(*(from = links.guid))));
  if (link.empty() && links.other != nullptr) link = LinkText(*(from = links.other));

  const bool relative = !link.empty() && !IsAbsoluteLink(link);
  std::string legacy = from == links.last ? (relative ? link : std::string())
                                          : (links.last != nullptr ? LinkText(*links.last) : std::string());
  const bool legacyDiffers = from == links.last ? relative : legacy != link;
  out.link = relative ? ResolveLinkAt(std::move(link), *from, feedAddress) : std::move(link);
  out.linkHash = model::LinkHash(out.link);
  if (legacyDiffers && legacy != out.link) out.legacyLink = std::move(legacy);
}

}  // namespace

std::string LinkText(const TiXmlElement& element) {
  if (element.FirstChild() != nullptr) return std::string(TrimWhiteSpace(ElementText(element)));
  const char* href = element.Attribute("href");
  return href == nullptr ? std::string() : std::string(TrimWhiteSpace(href));
}

bool IsArticleLink(const TiXmlElement& element) {
  if (element.FirstChild() != nullptr) return true;
  const char* rel = element.Attribute("rel");
  return rel == nullptr || EqualsNoCase(TrimWhiteSpace(rel), "alternate");
}

std::string LegacyItemLink(const TiXmlElement& item) {
  std::string link;
  for (const TiXmlElement* child = item.FirstChildElement("link"); child != nullptr;
       child = child->NextSiblingElement("link"))
    link = LinkText(*child);
  return link;
}

model::RssItem ReadFeedItem(const TiXmlElement& item, const FeedItemContext& context) {
  model::RssItem out;
  ItemLinks links;
  std::string encoded;
  int dateRank = -1;
  for (const TiXmlElement* child = item.FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    int rank = -1;
    switch (Classify(child->ValueStr(), rank)) {
      case ItemElement::kTitle: out.title = WithoutFontElement(TitleText(*child)); break;
      case ItemElement::kDescription: out.description = ContentText(*child); break;
      case ItemElement::kEncoded: encoded = ContentText(*child); break;
      case ItemElement::kLink:
        links.last = child;
        (IsArticleLink(*child) ? links.article : links.other) = child;
        break;
      case ItemElement::kGuid:
        if (IsPermaLinkGuid(*child)) links.guid = child;
        break;
      case ItemElement::kAuthor: out.author = AuthorText(*child); break;
      case ItemElement::kCreator: out.author = ElementText(*child); break;
      case ItemElement::kCategory: out.category = ElementText(*child); break;
      case ItemElement::kComments: out.comments = ElementText(*child); break;
      case ItemElement::kSubject: out.subject = ElementText(*child); break;
      case ItemElement::kDate:
        if (dateRank < 0 || rank <= dateRank) {
          out.pubDate = ElementText(*child);
          dateRank = rank;
        }
        break;
      case ItemElement::kOther: break;
    }
  }
  if (!encoded.empty()) out.description = std::move(encoded);
  if (dateRank < 0) out.pubDate = context.parseTime;
  ChooseLink(links, context.feedAddress, out);
  return out;
}

}  // namespace lanternix::fetch
