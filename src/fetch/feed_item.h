// Reading one feed item (RSS "item", Atom "entry") from a TinyXML tree whose
// texts are code-page bytes. Pure function; any thread may call it.
#pragma once

#include <string_view>

#include "model/rss_item.h"

class TiXmlElement;

namespace lanternix::fetch {

// The item's fields from its child elements in document order (a later element
// overwrites an earlier one); read 0. An item without a "pubDate" element gets
// parseTime ("%Y/%m/%d %H:%M" local time of parsing).
model::RssItem ReadFeedItem(const TiXmlElement& item, std::string_view parseTime);

}  // namespace lanternix::fetch
