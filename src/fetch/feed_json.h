// Reading a JSON Feed (version 1.0 and 1.1) into a channel document, as the
// XML feeds are read: channel title, home page and description; items with
// title, link, content, date, author and tags, converted to the code page.
//
// The nesting of the JSON text is bounded like that of XML feeds. Pure
// functions; any thread may call them.
#pragma once

#include <string>
#include <string_view>

#include "model/rss_doc.h"

namespace lanternix::fetch {

// True when the text (after a byte-order mark and blanks) opens a JSON object:
// no XML feed does.
bool LooksLikeJson(std::string_view text);

// Fills doc from a JSON Feed: a JSON object whose "version" begins with
// "https://jsonfeed.org/version/1" (or whose content type is
// "application/feed+json") and whose "items" is an array. Items: "title";
// "url" (relative ones resolved against address) as link; "content_html",
// else "content_text", as description; "date_published", else
// "date_modified", else the parse time, as pubDate; the first author's
// "name" ("authors" of 1.1, "author" of 1.0); "tags" joined by ", " as
// category. At most maxItems items in the document. Returns "" or
// model::kResultNotFeed, in which case doc is unchanged.
std::string ParseJsonFeed(std::string_view text, model::RssDoc& doc, int maxItems, std::string_view address,
                          std::string_view contentType);

}  // namespace lanternix::fetch
