#include "fetch/feed_encoding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <unordered_map>

#include "fetch/feed_codepage_table.h"
#include "fetch/feed_markup_scan.h"
#include "fetch/feed_text.h"
#include "platform/codepage.h"

namespace lanternix::fetch {
namespace {

// Spare capacity of the converted markup, so that neither the scan's few
// replacements nor TinyXML's padding make the parser copy a whole feed again.
constexpr std::size_t kMarkupRoom = 256;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Trimmed, lowercase, "_" written "-": the form names are compared in.
std::string NormalisedName(std::string_view name) {
  while (!name.empty() && IsSpace(name.front())) name.remove_prefix(1);
  while (!name.empty() && IsSpace(name.back())) name.remove_suffix(1);
  std::string out = AsciiLowercase(name);
  for (char& c : out)
    if (c == '_') c = '-';
  return out;
}

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  for (std::string_view candidate : names)
    if (name == candidate) return true;
  return false;
}

bool IsCodePageName(std::string_view normalised) {
  return IsOneOf(normalised, {"gb2312", "gbk", "gb18030", "cp936", "x-gbk", "euc-cn", "x-euc-cn", "windows-936",
                              "csgb2312", "gb-2312-80", "gb2312-80", "csgb231280", "iso-ir-58", "chinese"});
}

bool IsUtf8Name(std::string_view normalised) {
  return normalised.substr(0, 5) == "utf-8" || IsOneOf(normalised, {"utf8", "unicode-1-1-utf-8"});
}

// Names of two- and four-byte encodings: text that reaches the declaration
// without being found wide is 8-bit whatever it declares.
bool IsWideName(std::string_view normalised) {
  for (std::string_view prefix : {"utf-16", "utf16", "utf-32", "utf32", "ucs-2", "ucs-4", "unicode", "iso-10646"})
    if (normalised.substr(0, prefix.size()) == prefix) return true;
  return false;
}

struct CharsetAlias {
  std::string_view name;  // normalised
  const char* iconvName;
};

// Names feeds and servers use that iconv does not know, or knows as another
// charset than browsers do.
constexpr CharsetAlias kCharsetAliases[] = {
    {"iso-8859-1", "WINDOWS-1252"},
    {"iso8859-1", "WINDOWS-1252"},
    {"latin1", "WINDOWS-1252"},
    {"latin-1", "WINDOWS-1252"},
    {"l1", "WINDOWS-1252"},
    {"iso-ir-100", "WINDOWS-1252"},
    {"cp819", "WINDOWS-1252"},
    {"ibm819", "WINDOWS-1252"},
    {"csisolatin1", "WINDOWS-1252"},
    {"us-ascii", "WINDOWS-1252"},
    {"ascii", "WINDOWS-1252"},
    {"ansi-x3.4-1968", "WINDOWS-1252"},
    {"x-cp1252", "WINDOWS-1252"},
    {"cp1252", "WINDOWS-1252"},
    {"macroman", "MACINTOSH"},
    {"mac-roman", "MACINTOSH"},
    {"x-mac-roman", "MACINTOSH"},
    {"mac", "MACINTOSH"},
    {"cp-is", "CP861"},
    {"x-sjis", "SHIFT_JIS"},
    {"shift-jis", "SHIFT_JIS"},
    {"sjis", "SHIFT_JIS"},
    {"ms-kanji", "SHIFT_JIS"},
    {"windows-31j", "CP932"},
    {"x-euc-jp", "EUC-JP"},
    {"x-x-big5", "BIG5"},
    {"cn-big5", "BIG5"},
    {"big5-hkscs", "BIG5-HKSCS"},
    {"ks-c-5601-1987", "CP949"},
    {"windows-949", "CP949"},
    {"windows-874", "CP874"},
    {"tis-620", "TIS-620"},
    {"x-user-defined", "WINDOWS-1252"},
};

// Only plain charset names reach iconv: the name comes from the feed.
bool IsPlainCharsetName(std::string_view name) {
  if (name.empty() || name.size() > 40) return false;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.' || c == ':';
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
// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const unsigned char lead = bytes[pos];
    std::size_t length = 1;
    char32_t minimum = 0;
    if (lead < 0x80) {
      ++pos;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, minimum = 0x10000;
    } else {
      return false;
    }
    if (pos + length > text.size()) return false;
    char32_t c = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
      if ((bytes[pos + i] & 0xC0) != 0x80) return false;
      c = (c << 6) | (bytes[pos + i] & 0x3F);
    }
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    pos += length;
  }
  return true;
}

// refuseInvalid: nullopt as soon as the text proves not to be UTF-8; otherwise
// invalid bytes become "?".
std::optional<std::string> Utf8ToCodePageKeepingAscii(std::string_view text, bool refuseInvalid) {
  constexpr std::size_t kAsciiGap = 32;
  std::string out;
  out.reserve(text.size() + kMarkupRoom);
  // Mostly every character is in the table: the whole text in one pass, and
  // stretch by stretch only when one is not.
  if (AppendCodePageFromTable(text, out)) return out;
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
    if (!AppendCodePageFromTable(stretch, out)) {
      if (refuseInvalid && !IsValidUtf8(stretch)) return std::nullopt;
      out += platform::Utf8ToCodePage(stretch);
    }
    pos = stretchEnd;
  }
  return out;
}

std::optional<std::string> ConvertToCodePage(std::string_view text, const std::string& iconvName) {
  const std::optional<std::string> utf8 = platform::ConvertEncoding(text, iconvName.c_str(), "UTF-8");
  if (!utf8) return std::nullopt;
  return Utf8ToCodePageKeepingAscii(*utf8, false);
}

// The text as code-page bytes.
std::string ToCodePage(std::string_view text, const FeedEncoding& encoding) {
  switch (encoding.kind) {
    case FeedEncodingKind::kCodePage:
      break;
    case FeedEncodingKind::kUtf8:
      return *Utf8ToCodePageKeepingAscii(text, false);
    case FeedEncodingKind::kOther:
      if (auto converted = ConvertToCodePage(text, encoding.name)) return std::move(*converted);
      break;
    case FeedEncodingKind::kUndeclared:
      if (auto utf8 = Utf8ToCodePageKeepingAscii(text, true)) return std::move(*utf8);
      if (!encoding.name.empty())
        if (auto converted = ConvertToCodePage(text, encoding.name)) return std::move(*converted);
      break;
  }
  std::string copy;
  copy.reserve(text.size() + kMarkupRoom);
  copy.append(text);
  return copy;
}

// The iconv name of a charset we convert from, or "" when there is none:
// UTF-8, code-page and wide names, names that are no plain charset names (the
// name comes from outside) and names iconv does not know.
std::string ConvertibleCharset(std::string_view name) {
  const std::string normalised = NormalisedName(name);
  if (normalised.empty() || IsUtf8Name(normalised) || IsCodePageName(normalised) || IsWideName(normalised)) return {};
  std::string iconvName = IconvCharsetName(name);
  if (!IsPlainCharsetName(iconvName)) return {};
  if (platform::ConvertEncoding("", iconvName.c_str(), "UTF-8")) return iconvName;
  // iconv knows a few names only as written.
  iconvName.assign(name);
  if (IsPlainCharsetName(iconvName) && platform::ConvertEncoding("", iconvName.c_str(), "UTF-8")) return iconvName;
  return {};
}

}  // namespace

FeedEncoding ChooseFeedEncoding(const std::optional<std::string>& declared, std::string_view httpCharset) {
  // Probing the HTTP charset asks iconv, so only the branches that fall back to it do.
  const auto undeclared = [httpCharset] {
    return FeedEncoding{FeedEncodingKind::kUndeclared, ConvertibleCharset(httpCharset)};
  };
  if (!declared) return undeclared();
  const std::string name = NormalisedName(*declared);
  if (IsUtf8Name(name)) return {FeedEncodingKind::kUtf8, {}};
  if (name.empty() || IsWideName(name)) return undeclared();
  if (IsCodePageName(name)) return {FeedEncodingKind::kCodePage, {}};
  std::string iconvName = ConvertibleCharset(*declared);
  if (iconvName.empty()) return undeclared();
  return {FeedEncodingKind::kOther, std::move(iconvName)};
}

std::string IconvCharsetName(std::string_view name) {
  const std::string normalised = NormalisedName(name);
  for (const CharsetAlias& alias : kCharsetAliases)
    if (alias.name == normalised) return alias.iconvName;
  return normalised;
}

std::optional<std::string> WideFeedToUtf8(std::string_view text) {
  struct WideForm {
    std::string_view start;
    std::size_t markLength;  // bytes of a byte-order mark to drop
    const char* iconvName;
  };
  // UTF-32 before UTF-16: FF FE 00 00 begins both little-endian marks.
  static constexpr WideForm kForms[] = {
      {std::string_view("\x00\x00\xFE\xFF", 4), 4, "UTF-32BE"},
      {std::string_view("\xFF\xFE\x00\x00", 4), 4, "UTF-32LE"},
      {"\xFE\xFF", 2, "UTF-16BE"},
      {"\xFF\xFE", 2, "UTF-16LE"},
      {std::string_view("\x00\x00\x00<", 4), 0, "UTF-32BE"},
      {std::string_view("<\x00\x00\x00", 4), 0, "UTF-32LE"},
      {std::string_view("\x00<", 2), 0, "UTF-16BE"},
      {std::string_view("<\x00", 2), 0, "UTF-16LE"},
  };
  for (const WideForm& form : kForms) {
    if (text.substr(0, form.start.size()) != form.start) continue;
    return platform::ConvertEncoding(text.substr(form.markLength), form.iconvName, "UTF-8");
  }
  return std::nullopt;
}

std::optional<std::string> PeekDeclaredEncoding(std::string_view text) {
  text = WithoutByteOrderMark(text);
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  if (AsciiLowercase(text.substr(0, 5)) != "<?xml") return std::nullopt;
  const std::string declaration = AsciiLowercase(text.substr(0, text.find('>')));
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

namespace {

// Left as written, the scan changes a link element only where it holds a
// numeric reference or markup other than its own tags: most links need none.
bool NeedsScanAsWritten(std::string_view link) {
  return link.find("&#") != std::string_view::npos || std::count(link.begin(), link.end(), '<') > 2;
}

}  // namespace

std::optional<ScannedMarkup> PrepareFeedMarkup(std::string_view text, const FeedEncoding& encoding,
                                               AmpersandRule rule) {
  std::string codePage = ToCodePage(WithoutByteOrderMark(text), encoding);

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
  // The repaired reading is the one the items come from: its CDATA sections
  // and its plain texts are taken out (see CdataScope).
  const CdataRule cdata = rule == AmpersandRule::kRepair ? CdataRule::kTextTakenOut : CdataRule::kKept;
  std::optional<ScannedMarkup> scanned = ScanFeedMarkup(std::move(codePage), appendCodePage, rule, cdata);
  // The repaired links are wanted as TinyXML alone reads them.
  if (scanned)
    for (ItemSpan& item : scanned->items)
      for (RawLink& link : item.rawLinks)
        if (NeedsScanAsWritten(link.markup))
          if (std::optional<ScannedMarkup> asWritten =
                  ScanFeedMarkup(std::move(link.markup), appendCodePage, AmpersandRule::kAsWritten))
            link.markup = std::move(asWritten->markup);
  return scanned;
}

}  // namespace lanternix::fetch
