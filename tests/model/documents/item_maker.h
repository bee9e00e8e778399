// Items for the document tests: a title made from the link, the link's hash set
// as the data file stores it, and the read state given.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "model/rss_doc.h"

namespace lanternix::model::testing {

inline RssItem Item(std::string link, std::int32_t read = 0) {
  RssItem item;
  item.title = "title of " + link;
  item.link = std::move(link);
  item.linkHash = LinkHash(item.link);
  item.read = read;
  return item;
}

}  // namespace lanternix::model::testing
