// The feed parser: turns the text of a downloaded feed (RSS 0.9x/2.0, RSS 1.0
// in RDF, Atom, JSON Feed 1.x) into the channel values and items of a channel
// document.
//
// The format is found by the top-level element ("rss", "rdf:RDF", "feed"), or
// by the content type or the "version" of a JSON text; the text is converted
// to the code page (feed_encoding.h) and the item limit is applied. Keeps no
// state between calls: several threads may parse at once, each into its own
// document.
#pragma once

#include <string>
#include <string_view>

#include "model/rss_doc.h"

namespace lanternix::fetch {

// What the fetch knows about the feed besides its text; all optional.
struct FeedSource {
  // The feed's address, against which relative links are resolved; when
  // empty, the document's own address is used.
  std::string_view address;
  // The charset of the HTTP answer's Content-Type: the encoding of a feed that
  // declares none and is not UTF-8.
  std::string_view httpCharset;
  // The HTTP answer's content type ("application/feed+json" marks a JSON Feed).
  std::string_view contentType;
};

// Fills doc's channel values and appends its items (at most maxItems in the
// document, counting the items already there; reaching the limit is not an
// error). Returns the result text: empty on success, else
// model::kResultNotFeed ("不是有效RSS文件格式。") for text that is not
// well-formed XML or JSON, nests deeper than platform::kMaxXmlNesting, has no
// "rss", "rdf:RDF" or "feed" element at the top level, an "rss" or "rdf:RDF"
// element without a "channel" element, or a channel element without child
// nodes, or is a JSON text that is no JSON Feed; doc is then unchanged.
std::string ParseFeed(std::string_view text, model::RssDoc& doc, int maxItems, const FeedSource& source = {});

}  // namespace lanternix::fetch
