// Resolving the relative links of a feed ("/post/1", "../a.html") against the
// feed's address or the xml:base in force, so that they open.
//
// Pure functions over libcurl's URL parser; any thread may call them.
#pragma once

#include <string>
#include <string_view>

class TiXmlElement;

namespace lanternix::fetch {

// True when the link names its scheme ("http:", "mailto:"): nothing to resolve.
bool IsAbsoluteLink(std::string_view link);

// The link resolved against base (RFC 3986); the link as written when it is
// empty or absolute, or when either cannot be read as an address.
std::string ResolveLink(std::string_view link, std::string_view base);

// The base in force at element: the feed's address with every xml:base from
// the document's top down to element itself resolved in turn.
std::string BaseAtElement(const TiXmlElement& element, std::string_view feedAddress);

// True when the element or one of its ancestors has an xml:base.
bool HasXmlBaseInForce(const TiXmlElement& element);

// A link found at element (already trimmed), resolved against the base in
// force there; links that are empty or absolute come back as they are.
std::string ResolveLinkAt(std::string link, const TiXmlElement& element, std::string_view feedAddress);

}  // namespace lanternix::fetch
