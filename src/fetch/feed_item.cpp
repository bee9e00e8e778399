#include "fetch/feed_item.h"

#include <tinyxml.h>

#include <array>

#include "fetch/feed_link.h"
#include "fetch/feed_text.h"

namespace lanternix::fetch {
namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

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

// Date elements, the most preferred first.
constexpr std::array<std::string_view, 6> kDateElements = {"pubDate", "dc:date", "published",
                                                           "updated", "issued",  "modified"};

// Rank of a date element (0 best), or -1 when the name is none.
int DateRank(const std::string& name) {
  for (std::size_t i = 0; i < kDateElements.size(); ++i)
    if (name == kDateElements[i]) return static_cast<int>(i);
  return -1;
}

// A link candidate and the element it came from (whose xml:base applies).
struct FoundLink {
  std::string text;
  const TiXmlElement* element = nullptr;
};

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
  FoundLink articleLink, otherLink, guidLink;
  std::string legacyLink, encoded;
  int dateRank = -1;
  for (const TiXmlElement* child = item.FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    const std::string& name = child->ValueStr();
    if (name == "title") {
      out.title = WithoutFontElement(TitleText(*child));
    } else if (name == "description" || name == "content" || name == "summary") {
      out.description = ContentText(*child);
    } else if (name == "content:encoded") {
      encoded = ContentText(*child);
    } else if (name == "link") {
      legacyLink = LinkText(*child);
      FoundLink& slot = IsArticleLink(*child) ? articleLink : otherLink;
      slot = {legacyLink, child};
    } else if (name == "guid") {
      if (IsPermaLinkGuid(*child)) guidLink = {std::string(TrimWhiteSpace(ElementText(*child))), child};
    } else if (name == "author") {
      out.author = AuthorText(*child);
    } else if (name == "dc:creator") {
      out.author = ElementText(*child);
    } else if (name == "category") {
      out.category = ElementText(*child);
    } else if (name == "comments") {
      out.comments = ElementText(*child);
    } else if (name == "subject" || name == "dc:subject") {
      out.subject = ElementText(*child);
    } else if (const int rank = DateRank(name); rank >= 0 && (dateRank < 0 || rank <= dateRank)) {
      out.pubDate = ElementText(*child);
      dateRank = rank;
    }
  }
  if (!encoded.empty()) out.description = std::move(encoded);
  if (dateRank < 0) out.pubDate = context.parseTime;

  const FoundLink& chosen = !articleLink.text.empty() ? articleLink
                            : !guidLink.text.empty()  ? guidLink
                                                      : otherLink;
  if (chosen.element != nullptr) out.link = ResolveLinkAt(chosen.text, *chosen.element, context.feedAddress);
  out.linkHash = model::LinkHash(out.link);
  if (legacyLink != out.link) out.legacyLink = std::move(legacyLink);
  return out;
}

}  // namespace lanternix::fetch
