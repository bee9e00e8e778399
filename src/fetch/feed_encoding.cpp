#include "fetch/feed_encoding.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "fetch/feed_codepage_table.h"
#include "fetch/feed_markup_scan.h"
#include "platform/codepage.h"

namespace lanternix::fetch {
namespace {

std::string Lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool IsCodePageName(std::string_view lowercaseName) {
  static constexpr std::array<std::string_view, 8> kNames = {
      "gb2312", "gbk", "gb18030", "cp936", "x-gbk", "euc-cn", "windows-936", "csgb2312"};
  for (std::string_view name : kNames)
    if (lowercaseName == name) return true;
  return false;
}

// Only plain charset names reach iconv: the name comes from the feed.
bool IsPlainCharsetName(std::string_view name) {
  if (name.empty() || name.size() > 40) return false;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == ':';
    if (!plain) return false;
  }
  return true;
}

bool IsAsciiByte(char c) { return static_cast<unsigned char>(c) < 0x80; }

// Index of the first byte of 0x80 or more at or after from, or text.size();
// eight bytes at a time, as feeds are mostly ASCII.
std::size_t NextNonAscii(std::string_view text, std::size_t from) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  while (from + 8 <= text.size()) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + from, sizeof word);
    if ((word & kHighBits) != 0) break;
    from += 8;
  }
  while (from < text.size() && IsAsciiByte(text[from])) ++from;
  return from;
}

std::size_t NextAscii(std::string_view text, std::size_t from) {
  while (from < text.size() && !IsAsciiByte(text[from])) ++from;
  return from;
}

// UTF-8 to code page with ASCII copied straight through: ASCII is the same in
// both, and markup is mostly ASCII. Non-ASCII stretches, with the short ASCII
// gaps inside them (a number in a title, a blank), go to the character table
// or, when they hold anything it lacks, to iconv, which is then called a few
// times per item rather than once per word. Cutting only at ASCII never splits
// a character.
std::string Utf8ToCodePageKeepingAscii(std::string_view text) {
  constexpr std::size_t kAsciiGap = 32;
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t stretchStart = NextNonAscii(text, pos);
    out.append(text.substr(pos, stretchStart - pos));
    if (stretchStart >= text.size()) break;
    std::size_t stretchEnd = NextAscii(text, stretchStart);
    for (;;) {
      const std::size_t next = NextNonAscii(text, stretchEnd);
      if (next >= text.size() || next - stretchEnd >= kAsciiGap) break;
      stretchEnd = NextAscii(text, next);
    }
    const std::string_view stretch = text.substr(stretchStart, stretchEnd - stretchStart);
    if (!AppendCodePageFromTable(stretch, out)) out += platform::Utf8ToCodePage(stretch);
    pos = stretchEnd;
  }
  return out;
}

std::string_view WithoutByteOrderMark(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

// The text as code-page bytes; nullopt when iconv does not know the encoding.
std::optional<std::string> ToCodePage(std::string_view text, const FeedEncoding& encoding) {
  switch (encoding.kind) {
    case FeedEncodingKind::kCodePage:
      return std::string(text);
    case FeedEncodingKind::kUtf8:
      return Utf8ToCodePageKeepingAscii(text);
    case FeedEncodingKind::kOther:
      break;
  }
  if (!IsPlainCharsetName(encoding.name)) return std::nullopt;
  const std::optional<std::string> utf8 =
      platform::ConvertEncoding(text, encoding.name.c_str(), "UTF-8");
  if (!utf8) return std::nullopt;
  return Utf8ToCodePageKeepingAscii(*utf8);
}

}  // namespace

FeedEncoding ChooseFeedEncoding(const std::optional<std::string>& declared) {
  if (!declared) return {};
  const std::string name = Lowercase(*declared);
  if (name.empty() || name.compare(0, 5, "utf-8") == 0) return {};
  if (IsCodePageName(name)) return {FeedEncodingKind::kCodePage, {}};
  return {FeedEncodingKind::kOther, *declared};
}

std::optional<std::string> PeekDeclaredEncoding(std::string_view text) {
  text = WithoutByteOrderMark(text);
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  if (Lowercase(text.substr(0, 5)) != "<?xml") return std::nullopt;
  const std::string declaration = Lowercase(text.substr(0, text.find('>')));
  const std::size_t attribute = declaration.find("encoding", 5);
  if (attribute == std::string::npos) return std::string();
  std::size_t pos = attribute + 8;
  while (pos < declaration.size() && IsSpace(declaration[pos])) ++pos;
  if (pos >= declaration.size() || declaration[pos] != '=') return std::string();
  ++pos;
  while (pos < declaration.size() && IsSpace(declaration[pos])) ++pos;
  if (pos >= declaration.size() || (declaration[pos] != '"' && declaration[pos] != '\'')) return std::string();
  const std::size_t end = declaration.find(declaration[pos], pos + 1);
  if (end == std::string::npos) return std::string();
  // Cut from the original text to keep the name's case.
  return std::string(text.substr(pos + 1, end - pos - 1));
}

std::optional<std::string> PrepareFeedMarkup(std::string_view text, const FeedEncoding& encoding) {
  text = WithoutByteOrderMark(text);
  std::optional<std::string> codePage = ToCodePage(text, encoding);
  if (!codePage) codePage = std::string(text);

  // A feed that writes its text as references repeats the same few thousand
  // characters; convert each once.
  std::unordered_map<char32_t, std::string> converted;
  const AppendCharacter appendCodePage = [&converted](char32_t codePoint, std::string& out) {
    auto found = converted.find(codePoint);
    if (found == converted.end()) {
      std::string utf8;
      AppendUtf8(codePoint, utf8);
      found = converted.emplace(codePoint, platform::Utf8ToCodePage(utf8)).first;
    }
    out += found->second;
  };
  return ScanFeedMarkup(std::move(*codePage), appendCodePage);
}

}  // namespace lanternix::fetch
