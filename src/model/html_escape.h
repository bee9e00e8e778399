// Escaping text for HTML and XML markup: the one rule the parser's printing of
// feed markup, the description sanitiser and the generated pages share.
// Pure functions; any thread may call them.
#pragma once

#include <string>
#include <string_view>

namespace lanternix::model {

// The quotes an escape writes as character references: none between tags,
// the double quote or both quotes in an attribute value.
enum class EscapedQuotes { kNone, kDouble, kBoth };

// Appends text with "&", "<", ">" and the chosen quotes written as character
// references. Zero bytes, which markup cannot hold, are left out.
void AppendHtmlEscaped(std::string_view text, EscapedQuotes quotes, std::string& out);

// Text as it may stand in element content or a quoted attribute value.
std::string EscapeHtml(std::string_view text);

}  // namespace lanternix::model
