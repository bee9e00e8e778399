/*
 * Appends each byte as itself, a plus sign or a three-character escape.
 */
#include "model/url_escape.h"

namespace lanternix::model {

void AppendEscapedBytes(std::string_view bytes, std::string& out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char ch : bytes) {
    // Unsigned, so that c >> 4 stays within 0 to 15: byte 0xB6 becomes "%B6".
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      out.push_back(ch);
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
}

}  // namespace lanternix::model
