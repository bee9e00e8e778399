/*
 * Escapes text byte by byte in one pass, so the ampersands it writes are not escaped again, while
 * UTF-8 multi-byte characters pass unchanged.
 */
#include "model/html_escape.h"

namespace lanternix::model {

void AppendHtmlEscaped(std::string_view text, EscapedQuotes quotes, std::string& out) {
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += quotes == EscapedQuotes::kNone ? "\"" : "&quot;";
        break;
      case '\'':
        out += quotes == EscapedQuotes::kBoth ? "&#39;" : "'";
        break;
      case '\0':
        break;
      default:
        out += c;
    }
  }
}

std::string EscapeHtml(std::string_view text) {
  std::string out;
  // Only a starting size, as references lengthen the text: a<b grows from 3 bytes to 6.
  out.reserve(text.size());
  AppendHtmlEscaped(text, EscapedQuotes::kBoth, out);
  return out;
}

}  // namespace lanternix::model
