#include "fetch/feed_item.h"

#include <tinyxml.h>

#include "fetch/feed_text.h"

namespace lanternix::fetch {
namespace {

// An Atom link carries its address in "href" and has no content.
std::string LinkText(const TiXmlElement& element) {
  if (element.FirstChild() != nullptr) return std::string(TrimWhiteSpace(ElementText(element)));
  const char* href = element.Attribute("href");
  return href == nullptr ? std::string() : std::string(TrimWhiteSpace(href));
}

// RSS writes the author as text, Atom as a "name" element inside it.
std::string AuthorText(const TiXmlElement& element) {
  std::string text = ElementText(element);
  if (!text.empty()) return text;
  const TiXmlElement* name = element.FirstChildElement("name");
  return name == nullptr ? std::string() : ElementText(*name);
}

}  // namespace

model::RssItem ReadFeedItem(const TiXmlElement& item, std::string_view parseTime) {
  model::RssItem out;
  bool sawDate = false;
  for (const TiXmlElement* child = item.FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement()) {
    const std::string& name = child->ValueStr();
    if (name == "title") {
      out.title = WithoutFontElement(ElementText(*child));
    } else if (name == "description" || name == "content" || name == "summary") {
      out.description = ContentText(*child);
    } else if (name == "link") {
      out.link = LinkText(*child);
      out.linkHash = model::LinkHash(out.link);
    } else if (name == "author") {
      out.author = AuthorText(*child);
    } else if (name == "dc:creator") {
      out.author = ElementText(*child);
    } else if (name == "category") {
      out.category = ElementText(*child);
    } else if (name == "comments") {
      out.comments = ElementText(*child);
    } else if (name == "pubDate") {
      out.pubDate = ElementText(*child);
      sawDate = true;
    } else if (name == "subject") {
      out.subject = ElementText(*child);
    }
  }
  if (!sawDate) out.pubDate = parseTime;
  return out;
}

}  // namespace lanternix::fetch
