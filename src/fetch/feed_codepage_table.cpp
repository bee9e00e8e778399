#include "fetch/feed_codepage_table.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fetch/feed_markup_scan.h"
#include "platform/codepage.h"

namespace lanternix::fetch {
namespace {

constexpr char32_t kTableSize = 0x10000;

struct CodePageChar {
  std::array<char, 4> bytes{};
  std::uint8_t length = 0;  // 0: not in the table
};

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Converts all characters from U+0080 up in one iconv call and cuts the result
// into characters; should iconv not give exactly one character for each, the
// table stays empty and every text goes to iconv.
std::unique_ptr<std::array<CodePageChar, kTableSize>> BuildTable() {
  std::string utf8;
  utf8.reserve(3 * kTableSize);
  for (char32_t c = 0x80; c < kTableSize; ++c)
    if (!IsSurrogate(c)) AppendUtf8(c, utf8);
  const std::string codePage = platform::Utf8ToCodePage(utf8);

  auto table = std::make_unique<std::array<CodePageChar, kTableSize>>();
  std::size_t pos = 0;
  for (char32_t c = 0x80; c < kTableSize; ++c) {
    if (IsSurrogate(c)) continue;
    const std::size_t length = platform::CharacterLength(codePage, pos);
    if (length == 0) return std::make_unique<std::array<CodePageChar, kTableSize>>();
    CodePageChar& entry = (*table)[c];
    for (std::size_t i = 0; i < length; ++i) entry.bytes[i] = codePage[pos + i];
    entry.length = static_cast<std::uint8_t>(length);
    pos += length;
  }
  if (pos != codePage.size()) return std::make_unique<std::array<CodePageChar, kTableSize>>();
  return table;
}

const std::array<CodePageChar, kTableSize>& Table() {
  static const std::unique_ptr<std::array<CodePageChar, kTableSize>> table = BuildTable();
  return *table;
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

bool AppendCodePageFromTable(std::string_view utf8, std::string& out) {
  const auto& table = Table();
  const std::size_t start = out.size();
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t size = utf8.size();
  // A two-byte UTF-8 character may take four code-page bytes; none takes more
  // than twice its UTF-8 length.
  out.resize(start + 2 * size);
  char* write = out.data() + start;
  std::size_t pos = 0;
  while (pos < size) {
    const unsigned char lead = bytes[pos];
    if (lead < 0x80) {
      *write++ = static_cast<char>(lead);
      ++pos;
      continue;
    }
    char32_t c = 0;
    if (lead >= 0xC2 && lead <= 0xDF && pos + 1 < size && IsContinuation(bytes[pos + 1])) {
      c = (char32_t(lead & 0x1F) << 6) | (bytes[pos + 1] & 0x3F);
      pos += 2;
    } else if ((lead & 0xF0) == 0xE0 && pos + 2 < size && IsContinuation(bytes[pos + 1]) &&
               IsContinuation(bytes[pos + 2])) {
      c = (char32_t(lead & 0x0F) << 12) | (char32_t(bytes[pos + 1] & 0x3F) << 6) | (bytes[pos + 2] & 0x3F);
      pos += 3;
      if (c < 0x800 || IsSurrogate(c)) c = 0;
    }
    if (c == 0 || table[c].length == 0) {
      out.resize(start);
      return false;
    }
    std::memcpy(write, table[c].bytes.data(), 4);
    write += table[c].length;
  }
  out.resize(static_cast<std::size_t>(write - out.data()));
  return true;
}

}  // namespace lanternix::fetch
