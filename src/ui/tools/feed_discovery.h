// Feed discovery: the feeds an HTML page announces with
// <link rel="alternate" type="..." href="..."> of the RSS, Atom, RDF and JSON
// Feed types, their addresses resolved against the page's address. Used when
// an address given for a new channel answers with a page instead of a feed.
// Pure; texts in and out are UTF-8 (the page's bytes as they came; a link
// outside ASCII is taken as UTF-8).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lanternix::ui {

struct DiscoveredFeed {
  std::string title;    // the link's title attribute, possibly empty
  std::string address;  // absolute
};

// The page's feed links in page order, each address once. Only http and https
// addresses are kept.
std::vector<DiscoveredFeed> DiscoverFeeds(std::string_view page, std::string_view pageAddress);

}  // namespace lanternix::ui
