// The item list's quick filter: which of the shown channel's items a typed
// text keeps. Qt-free.
#pragma once

#include <string>
#include <string_view>

#include "model/rss_item.h"

namespace lanternix::app {

// The text as the filter compares it: UTF-8, ASCII letters in lower case,
// white space at the ends gone.
std::string QuickFilterKey(std::string_view utf8Text);

// True when every word of the key (split at spaces) is in the item's title,
// author or summary (code-page texts), ASCII case ignored. An empty key keeps
// every item.
bool QuickFilterMatches(const model::RssItem& item, std::string_view key);

}  // namespace lanternix::app
