// Resolving the relative addresses inside an item's HTML body ("<img
// src="/img/a.png">", "href="../x.html"", srcset lists), so that they load
// from a page that has no base of its own. Pure functions; any thread may call
// them.
#pragma once

#include <string>
#include <string_view>

class TiXmlElement;

namespace lanternix::fetch {

// The base a body's relative addresses are resolved against: the xml:base in
// force at the element the body came from, else the item's link when it is
// absolute, else the feed's address. baseInherited: feedAddress is itself an
// xml:base in force above the body's item.
std::string BodyBase(const TiXmlElement& body, std::string_view itemLink, std::string_view feedAddress,
                     bool baseInherited = false);

// The body with the relative values of its href, src and srcset attributes
// resolved against base; the body as it came when base is no absolute address
// or nothing is relative. Values in comments, and text that is no tag, stay
// as written.
std::string ResolveBodyLinks(std::string body, std::string_view base);

}  // namespace lanternix::fetch
