/*
 * Reads one item element into a model::RssItem in a single pass over its child elements, then
 * settles what the pass could not decide. Classify maps a tag name to a kind; the usual kinds
 * write straight into the result, while links, the guid and the Fallback candidates are kept as
 * pointers into the caller's tree. After the loop the fallbacks fill fields that are still empty
 * and ChooseLink picks, resolves and hashes the link. The body's links come last because BodyBase
 * takes the finished out.link.
 */
#include "fetch/feed_item.h"

#include <tinyxml.h>

#include <string_view>

#include "fetch/feed_body_links.h"
#include "fetch/feed_link.h"
#include "fetch/feed_text.h"

namespace lanternix::fetch {
namespace {

// RSS writes the author as text, Atom as a "name" element inside it.
std::string AuthorText(const TiXmlElement& element) {
  // The element's own text wins over a nested name. "atom:name" is looked up when there is no
  // "name" child at all, so an empty "name" still gives "".
  std::string text = ElementText(element);
  if (!text.empty()) return text;
  const TiXmlElement* name = element.FirstChildElement("name");
  if (name == nullptr) name = element.FirstChildElement("atom:name");
  return name == nullptr ? std::string() : ElementText(*name);
}

// A guid counts as a link unless the attribute says "false" in some letter case, blanks around it
// ignored. A missing attribute counts as true, as RSS defines it, and so does an unexpected value
// such as "no".
bool IsPermaLinkGuid(const TiXmlElement& guid) {
  const char* permaLink = guid.Attribute("isPermaLink");
  return permaLink == nullptr || !EqualsNoCase(TrimWhiteSpace(permaLink), "false");
}

// Names that may fill the same field with equal right share a kind, so that among them document
// order decides: "subject" and "dc:subject" are both kSubject.
enum class ItemElement {
  kOther,
  kTitle,
  kDescription,
  kEncoded,
  kLink,
  kGuid,
  kAuthor,
  kCreator,
  kCategory,
  kComments,
  kSubject,
  kDate,
  // Read only when the usual element gave nothing:
  kOtherTitle,
  kOtherDescription,
  kOtherAuthor,
};

// The kind of an item's child element, and for dates their rank (0 most
// preferred: pubDate, dc:date, published, updated, issued, modified,
// created, with their Atom and DCMI-terms twins beside them) or for the other
// kinds their rank among each other. Names are compared by length first: this
// runs for every element of every item.
ItemElement Classify(std::string_view name, int& rank) {
  using namespace std::string_view_literals;
  // front() on an empty view is undefined, so this test must stay ahead of the switch.
  if (name.empty()) return ItemElement::kOther;
  // Writes rank for the ranked kinds; the others leave the caller's value alone. Lower is better.
  const auto ranked = [&rank](ItemElement kind, int value) {
    rank = value;
    return kind;
  };
  const auto date = [&ranked](int value) { return ranked(ItemElement::kDate, value); };
  // The first letter narrows each name to a few comparisons. Prefixes are matched as written and
  // not looked up as namespaces, so a feed that binds its Dublin Core elements to another prefix
  // than "dc" gets kOther for them.
  switch (name.front()) {
    case 't':
      return name == "title"sv ? ItemElement::kTitle : ItemElement::kOther;
    case 'l':
      return name == "link"sv ? ItemElement::kLink : ItemElement::kOther;
    case 'g':
      return name == "guid"sv ? ItemElement::kGuid : ItemElement::kOther;
    case 'a':
      if (name == "author"sv) return ItemElement::kAuthor;
      if (name == "atom:content"sv) return ranked(ItemElement::kOtherDescription, 0);
      if (name == "atom:author"sv) return ranked(ItemElement::kOtherAuthor, 2);
      // Same rank as the plain "published": the two are equals, and the one later in the item
      // wins.
      if (name == "atom:published"sv) return date(2);
      return name == "atom:updated"sv ? date(3) : ItemElement::kOther;
    case 'p':
      if (name == "pubDate"sv) return date(0);
      return name == "published"sv ? date(2) : ItemElement::kOther;
    case 'u':
      return name == "updated"sv ? date(3) : ItemElement::kOther;
    case 'i':
      if (name == "issued"sv) return date(4);
      if (name == "itunes:summary"sv) return ranked(ItemElement::kOtherDescription, 2);
      return name == "itunes:author"sv ? ranked(ItemElement::kOtherAuthor, 1) : ItemElement::kOther;
    case 'm':
      if (name == "modified"sv) return date(5);
      return name == "media:description"sv ? ranked(ItemElement::kOtherDescription, 3) : ItemElement::kOther;
    case 's':
      if (name == "summary"sv) return ItemElement::kDescription;
      return name == "subject"sv ? ItemElement::kSubject : ItemElement::kOther;
    case 'd':
      if (name == "description"sv) return ItemElement::kDescription;
      if (name == "dc:creator"sv) return ItemElement::kCreator;
      if (name == "dc:subject"sv) return ItemElement::kSubject;
      if (name == "dc:date"sv) return date(1);
      // Sole name of its kind, so it sets no rank; ReadFeedItem offers it with a fixed 0.
      if (name == "dc:title"sv) return ItemElement::kOtherTitle;
      if (name == "dc:description"sv) return ranked(ItemElement::kOtherDescription, 1);
      if (name == "dc:author"sv) return ranked(ItemElement::kOtherAuthor, 0);
      if (name == "dcterms:issued"sv) return date(4);
      if (name == "dcterms:modified"sv) return date(5);
      return name == "dcterms:created"sv ? date(6) : ItemElement::kOther;
    case 'c':
      if (name == "content"sv) return ItemElement::kDescription;
      if (name == "category"sv) return ItemElement::kCategory;
      if (name == "comments"sv) return ItemElement::kComments;
      if (name == "created"sv) return date(6);
      return name == "content:encoded"sv ? ItemElement::kEncoded : ItemElement::kOther;
    default:
      return ItemElement::kOther;
  }
}

// A value from the elements read only when the usual one gave nothing: the
// best ranked wins, the first of a rank.
struct Fallback {
  // Null means nothing was offered yet, and rank has no meaning until then.
  const TiXmlElement* element = nullptr;
  int rank = 0;

  // Offers ranked 3, 1, 1 end with the second element: 1 < 3 replaces, 1 < 1 does not. Dates in
  // ReadFeedItem are compared with <= instead, so there the last of a rank wins.
  void Offer(const TiXmlElement& candidate, int candidateRank) {
    if (element == nullptr || candidateRank < rank) element = &candidate, rank = candidateRank;
  }
};

// The link elements and guid of an item, as met.
struct ItemLinks {
  // Always equal to article or other, whichever was set most recently. ChooseLink compares against
  // it to learn whether the chosen link is also the one the old rule took.
  const TiXmlElement* last = nullptr;     // the last link element: the rule before link choice
  const TiXmlElement* article = nullptr;  // the last article link
  const TiXmlElement* other = nullptr;    // the last enclosure, replies, ... link
  const TiXmlElement* guid = nullptr;     // a permalink guid
};

// Sets the item's link, linkHash and legacyLink.
void ChooseLink(const ItemLinks& links, std::string_view feedAddress, model::RssItem& out) {
  // The element the link text was taken from. It is needed after the choice, because the xml:base
  // in force depends on where the link stands in the tree.
  const TiXmlElement* from = nullptr;
  std::string link;
  // Each source is tried when the one before gave no text, so an article link with blank content
  // falls through to the guid.
  if (links.article != nullptr) link = LinkText(*(from = links.article));
  if (link.empty() && links.guid != nullptr) link = std::string(TrimWhiteSpace(ElementText(*(from = links.guid))));
  if (link.empty() && links.other != nullptr) link = LinkText(*(from = links.other));

  // A relative link is not empty, which means one of the three sources above supplied it and from
  // is not null when it is dereferenced below.
  const bool relative = !link.empty() && !IsAbsoluteLink(link);
  std::string legacy = links.last != nullptr ? LegacyLinkText(*links.last) : std::string();
  // Must be worked out before the next line, which moves link away.
  const bool legacyDiffers = from == links.last ? relative || legacy != link : legacy != link;
  out.link = relative ? ResolveLinkAt(std::move(link), *from, feedAddress) : std::move(link);
  // Hashes the resolved link, so it has to follow the assignment above.
  out.linkHash = model::LinkHash(out.link);
  if (legacyDiffers && legacy != out.link) out.legacyLink = std::move(legacy);
}

}  // namespace

// A child node of whatever type, even a comment, counts as content: href is then not consulted,
// although the text may come out empty.
std::string LinkText(const TiXmlElement& element) {
  if (element.FirstChild() != nullptr) return std::string(TrimWhiteSpace(ElementText(element)));
  const char* href = element.Attribute("href");
  return href == nullptr ? std::string() : std::string(TrimWhiteSpace(href));
}

// Differs from LinkText in calling FirstText instead of ElementText. Keep trimming and href
// handling alike in both, since ChooseLink compares their results and a stray difference would
// fill legacyLink.
std::string LegacyLinkText(const TiXmlElement& element) {
  if (element.FirstChild() != nullptr) return std::string(TrimWhiteSpace(FirstText(element)));
  const char* href = element.Attribute("href");
  return href == nullptr ? std::string() : std::string(TrimWhiteSpace(href));
}

// The whole trimmed rel is compared, so a list such as "alternate nofollow" or an empty rel does
// not make an article link.
bool IsArticleLink(const TiXmlElement& element) {
  if (element.FirstChild() != nullptr) return true;
  const char* rel = element.Attribute("rel");
  return rel == nullptr || EqualsNoCase(TrimWhiteSpace(rel), "alternate");
}

// An empty last "link" yields "" even when an earlier one had an address. ChooseLink gets the same
// value from ItemLinks::last.
std::string LegacyItemLink(const TiXmlElement& item) {
  std::string link;
  for (const TiXmlElement* child = item.FirstChildElement("link"); child != nullptr;
       child = child->NextSiblingElement("link"))
    link = LegacyLinkText(*child);
  return link;
}

model::RssItem ReadFeedItem(const TiXmlElement& item, const FeedItemContext& context) {
  model::RssItem out;
  ItemLinks links;
  std::string encoded;
  // Has to change together with out.description: BodyBase is given this element, and an xml:base
  // on it or above it belongs to that text.
  const TiXmlElement* body = nullptr;  // the element the description came from
  const TiXmlElement* encodedBody = nullptr;
  Fallback title, description, author;
  std::string term;  // an Atom category's term: the subject when none is given
  // -1 until a date element is met, then the rank of the date now in out.pubDate, 0 to 6.
  int dateRank = -1;
  for (const TiXmlElement* child = item.FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
    int rank = -1;
    switch (Classify(child->ValueStr(), rank)) {
      case ItemElement::kTitle:
        out.title = WithoutFontElement(TitleText(*child));
        break;
      case ItemElement::kDescription:
        out.description = ContentText(*child);
        body = child;
        break;
      case ItemElement::kEncoded:
        // Held apart from out.description so that the order of the two elements in the item does
        // not matter.
        encoded = ContentText(*child);
        encodedBody = child;
        break;
      case ItemElement::kLink:
        links.last = child;
        (IsArticleLink(*child) ? links.article : links.other) = child;
        break;
      case ItemElement::kGuid:
        if (IsPermaLinkGuid(*child)) links.guid = child;
        break;
      case ItemElement::kAuthor:
        out.author = AuthorText(*child);
        break;
      case ItemElement::kCreator:
        out.author = ElementText(*child);
        break;
      case ItemElement::kCategory:
        out.category = ElementText(*child);
        // Keeps the first term that is not empty, while the category text is overwritten each
        // time. Terms "", "news", "sport" leave "news".
        if (const char* value = child->Attribute("term"); value != nullptr && term.empty()) term = value;
        break;
      case ItemElement::kComments:
        out.comments = ElementText(*child);
        break;
      case ItemElement::kSubject:
        out.subject = ElementText(*child);
        break;
      case ItemElement::kDate:
        // With dc:date (1), pubDate (0) and updated (3) in this order, pubDate replaces dc:date
        // and updated is passed over. A second pubDate would replace the first, as 0 <= 0.
        if (dateRank < 0 || rank <= dateRank) {
          out.pubDate = ElementText(*child);
          dateRank = rank;
        }
        break;
      case ItemElement::kOtherTitle:
        title.Offer(*child, 0);
        break;
      case ItemElement::kOtherDescription:
        description.Offer(*child, rank);
        break;
      case ItemElement::kOtherAuthor:
        author.Offer(*child, rank);
        break;
      case ItemElement::kOther:
        break;
    }
  }
  // An empty "content:encoded" leaves the description and its body element untouched.
  if (!encoded.empty()) out.description = std::move(encoded), body = encodedBody;
  if (out.title.empty() && title.element != nullptr) out.title = WithoutFontElement(TitleText(*title.element));
  // The fallback also becomes body, so its relative addresses are resolved from its own place in
  // the tree.
  if (out.description.empty() && description.element != nullptr)
    out.description = ContentText(*(body = description.element));
  if (out.author.empty() && author.element != nullptr) out.author = AuthorText(*author.element);
  if (out.subject.empty()) out.subject = std::string(TrimWhiteSpace(term));
  // Tests whether a date element was met, not whether it had text: an empty one leaves pubDate
  // empty.
  if (dateRank < 0) out.pubDate = context.parseTime;
  ChooseLink(links, context.feedAddress, out);
  // body can be set while the description is empty, as after an empty "description" element; there
  // is nothing to resolve then.
  if (body != nullptr && !out.description.empty())
    out.description = ResolveBodyLinks(std::move(out.description),
                                       BodyBase(*body, out.link, context.feedAddress, context.baseInherited));
  return out;
}

}  // namespace lanternix::fetch
