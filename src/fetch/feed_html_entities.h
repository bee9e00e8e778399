// The named character references of HTML 4, which feeds written by HTML tools
// use as if they were XML's ("&nbsp;", "Caf&eacute;", the Netscape RSS 0.91
// document type). Pure function over a constant table; any thread may call it.
#pragma once

#include <string_view>

namespace lanternix::fetch {

// The code point of an HTML 4 entity name ("eacute" gives U+00E9; names are
// case-sensitive), or 0 when the name is none. The five names XML defines
// itself (amp, lt, gt, quot, apos) give 0: they are XML's to resolve.
char32_t HtmlEntityCodePoint(std::string_view name);

}  // namespace lanternix::fetch
