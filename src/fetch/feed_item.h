// Reading one feed item (RSS "item", Atom "entry") from a TinyXML tree whose
// texts are code-page bytes. Pure functions; any thread may call them.
#pragma once

#include <string>
#include <string_view>

#include "model/rss_item.h"

class TiXmlElement;

namespace lanternix::fetch {

struct FeedItemContext {
  std::string_view parseTime;    // "%Y/%m/%d %H:%M" local time of parsing
  std::string_view feedAddress;  // relative links are resolved against it
  // True when feedAddress is an xml:base in force above the item, which was
  // parsed apart from its ancestors.
  bool baseInherited = false;
};

// The item's fields from its child elements in document order (a later element
// overwrites an earlier one of the same kind); read 0.
// - link: the last "link" element with text, or with an href and the rel
//   "alternate" or none; else the "guid" unless its isPermaLink is "false";
//   else the last link of any rel. Relative links are resolved against the
//   xml:base in force or the feed's address; linkHash is the hash of the
//   result.
// - description: "content:encoded" when present and not empty, else the last
//   "description", "content" or "summary"; else "atom:content",
//   "dc:description", "itunes:summary" or "media:description", in this order
//   of preference. Relative addresses inside it are resolved (BodyBase).
// - title: "title", else "dc:title"; author: "author" or "dc:creator", else
//   "dc:author", "itunes:author" or "atom:author"; subject: "subject" or
//   "dc:subject", else the term of the first Atom "category".
// - pubDate: "pubDate", else "dc:date", "published" or "atom:published",
//   "updated" or "atom:updated", "issued" or "dcterms:issued", "modified" or
//   "dcterms:modified", "created" or "dcterms:created", in this order of
//   preference, as written; else the parse time.
// - legacyLink: the link as the rules before these were read it (the last
//   "link" element's first text, unresolved), when that differs from link.
model::RssItem ReadFeedItem(const TiXmlElement& item, const FeedItemContext& context);

// The address a "link" element gives: its trimmed text, or for an element
// without content (Atom) its trimmed "href".
std::string LinkText(const TiXmlElement& element);

// LinkText as the rules before joined texts read it: the first text child.
std::string LegacyLinkText(const TiXmlElement& element);

// True for a link with content, or an Atom link whose rel is "alternate" or
// absent: the address of the article rather than of an enclosure, a "via",
// "replies" or "self" link.
bool IsArticleLink(const TiXmlElement& element);

// The link of the item as the rules before link choice, guid and resolution
// read it: the last "link" element's trimmed text or href; "" when none.
std::string LegacyItemLink(const TiXmlElement& item);

}  // namespace lanternix::fetch
