// The text of a newspaper page: a page template's header, then its item block
// once per placed item with the placeholders filled in, then the closing text.
//
// Templates are code-page (GB2312) HTML with this skeleton: a header up to the
// first "<div id='block'>" that holds "TOLU_RSS_PAPERTITLE" in its title and in
// a trailing channel heading, and "TOLU_RSS_NONCE" wherever a script or the
// page's content policy needs the page's nonce; then the block, the layout of
// one item. Every text from a feed goes in HTML-escaped, the description
// through the HTML cleaner, the link percent-encoded where it stands as an
// unquoted attribute value. Clicking an item's links marks it read through
// data attributes read by the page's own script, not through inline handlers,
// which the page's content policy forbids.
//
// Pure functions, any thread; the caller loads templates and writes the file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/html_escape.h"
#include "model/rss_item.h"

namespace lanternix::model {

inline constexpr std::string_view kBlockStart = "<div id='block'>";
inline constexpr std::string_view kPageEnd = "</div></center></body></html>";

// One row of the item list considered for the page, in list order. `item` is
// null when the row's document or item could not be found.
struct PaperRow {
  std::uint32_t key = 0;  // the row's RowKey
  const RssItem* item = nullptr;
};

struct PaperRequest {
  bool channelPage = true;  // false: the single-item page of the first row
  int style = 0;            // 0 to 9, the template 180 + style
  std::string pageTitle;    // channel pages; empty: the placeholder stays
  int maxItems = 100;       // nShowMemo
  std::string nonce;        // fresh for every page
  // The script that carries the pages' behaviour, placed once at the end.
  std::string script;
  // The item's date in the item list's display form.
  std::function<std::string(const RssItem&)> formatTime;
};

// The whole page, or nullopt when the template has no "<div id='block'>".
std::optional<std::string> BuildPaperText(std::string_view pageTemplate, const PaperRequest& request,
                                          const std::vector<PaperRow>& rows);

// A link as an unquoted attribute value: characters that would end the value
// are percent-encoded, "&" is written as a character reference. Addresses that
// are not http or https become "#", so no page link runs script.
std::string EscapeUnquotedLink(std::string_view link);

}  // namespace lanternix::model
