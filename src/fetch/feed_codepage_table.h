// A fast path for turning the UTF-8 text of feeds into the code page.
//
// iconv spends about seventy instructions on each Chinese character, more than
// TinyXML spends parsing it. The table holds the code-page bytes of every
// character of the Basic Multilingual Plane; iconv itself fills it, a block of
// 256 characters when a text first needs one, so the results are iconv's.
// Thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace lanternix::fetch {

// Appends the code-page form of a UTF-8 text made of one- to three-byte
// characters; false (out unchanged) when the text holds anything else
// (four-byte characters, invalid bytes), which the caller then gives to iconv.
bool AppendCodePageFromTable(std::string_view utf8, std::string& out);

}  // namespace lanternix::fetch
