// A fast path for turning the UTF-8 text of feeds into the code page.
//
// iconv spends about seventy instructions on each Chinese character, more than
// TinyXML spends parsing it. The table holds the code-page bytes of every
// character of the Basic Multilingual Plane; it is filled once per process by
// iconv itself, so the results are iconv's. Built on first use; thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace lanternix::fetch {

// Appends the code-page form of a UTF-8 text made of one- to three-byte
// characters; false (out unchanged) when the text holds anything else
// (four-byte characters, invalid bytes), which the caller then gives to iconv.
bool AppendCodePageFromTable(std::string_view utf8, std::string& out);

}  // namespace lanternix::fetch
