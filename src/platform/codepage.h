// The Chinese code page of the reader's texts and its conversions.
//
// Texts inside the core are code-page bytes (std::string holding GB18030, a
// superset of GBK: every GBK sequence is unchanged and characters outside GBK
// survive as four-byte sequences). Conversions use iconv; an invalid input byte
// becomes "?" and never aborts a conversion. All functions are thread-safe.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lanternix::platform {

std::string Utf8ToCodePage(std::string_view utf8);
std::string CodePageToUtf8(std::string_view codePage);

// Converts between any two encodings iconv knows ("UTF-8", "GB18030",
// "ISO-8859-1", "BIG5", ...); invalid bytes become "?". nullopt when iconv does
// not know one of the encodings.
std::optional<std::string> ConvertEncoding(std::string_view text, const char* fromEncoding, const char* toEncoding);

// True when the byte starts a multi-byte character of the code page (0x81..0xFE).
bool IsLeadByte(unsigned char byte);

// Length in bytes of the character that starts at text[pos] (1, 2 or 4; a lead
// byte at the end of the text counts as 1).
std::size_t CharacterLength(std::string_view text, std::size_t pos);

// The longest prefix of at most maxBytes bytes that does not split a character.
std::string_view CutWithoutSplitting(std::string_view text, std::size_t maxBytes);

}  // namespace lanternix::platform
