#include "fetch/feed_markup_scan.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "fetch/feed_html_entities.h"
#include "platform/xml_guard.h"

namespace lanternix::fetch {
namespace {

bool IsAsciiAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
// TinyXML takes every byte from 127 up for a letter.
bool StartsElementName(unsigned char c) { return IsAsciiAlpha(c) || c == '_' || c >= 127; }
bool IsNameByte(unsigned char c) { return StartsElementName(c) || IsDigit(c) || c == '-' || c == '.' || c == ':'; }

int HexValue(unsigned char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// True when a byte of text is below 0x20 (a control byte or a line break);
// eight bytes at a time, since most texts are read through here.
bool HasControlByte(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  std::size_t i = 0;
  for (; i + sizeof(std::uint64_t) <= text.size(); i += sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, sizeof word);
    if (((word - kOnes * 0x20) & ~word & kHighBits) != 0) return true;
  }
  for (; i < text.size(); ++i)
    if (static_cast<unsigned char>(text[i]) < 0x20) return true;
  return false;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The bytes a start tag's scan stops at: quotes, ">" and "/".
constexpr auto kStopsTag = [] {
  std::array<bool, 256> stops{};
  for (unsigned char c : {'"', '\'', '>', '/'}) stops[c] = true;
  return stops;
}();

bool IsXmlEntityName(std::string_view name) {
  return name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos";
}

// Longest entity name looked up; HTML 4's longest is 8 letters.
constexpr std::size_t kMaxEntityName = 32;

// Reads the markup once; the output is only assembled where something is
// replaced, so a document without such references is returned as it came.
class MarkupScan {
 public:
  MarkupScan(std::string&& in, const AppendCharacter& appendCharacter, AmpersandRule rule, CdataRule cdata)
      : owned_(std::move(in)),
        in_(owned_),
        append_(appendCharacter),
        repair_(rule == AmpersandRule::kRepair),
        takeOutCdata_(cdata != CdataRule::kKept),
        takeOutText_(cdata == CdataRule::kTextTakenOut) {}

  std::optional<ScannedMarkup> Run() {
    while (pos_ < in_.size()) {
      SkipText();
      if (pos_ >= in_.size()) break;
      if (in_[pos_] == '&') {
        Reference();
      } else if (!Markup()) {
        return std::nullopt;
      }
    }
    if (!replaced_) return ScannedMarkup{std::move(owned_), false, std::move(items_), {}, {}};
    out_.append(in_.substr(flushed_));
    // The sections taken out are read where they stand in the input, which is
    // kept rather than copied: copies of the bodies were most of the parse's
    // peak memory.
    std::string sections = sectionIndex_.empty() ? std::string() : std::move(owned_);
    return ScannedMarkup{std::move(out_), repairedAmpersand_, std::move(items_), std::move(sections),
                         std::move(sectionIndex_)};
  }

 private:
  bool At(std::string_view s) const { return in_.substr(pos_, s.size()) == s; }
  unsigned char ByteAt(std::size_t pos) const { return pos < in_.size() ? static_cast<unsigned char>(in_[pos]) : 0; }

  void MoveTo(std::size_t pos) { pos_ = pos < in_.size() ? pos : in_.size(); }
  // Moves past the first occurrence of terminator, or to the end.
  void SkipThrough(std::string_view terminator, std::size_t searchFrom) {
    const std::size_t found = in_.find(terminator, searchFrom);
    MoveTo(found == std::string_view::npos ? in_.size() : found + terminator.size());
  }
  // Position of the first c in [from, end), or end.
  std::size_t Find(char c, std::size_t from, std::size_t end) const {
    if (from >= end) return end;
    const void* found = std::memchr(in_.data() + from, c, end - from);
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - in_.data()) : end;
  }

  // Text up to the next markup or reference.
  void SkipText() { pos_ = Find('&', pos_, Find('<', pos_, in_.size())); }

  // Copies the input up to start and drops it up to end.
  // Where the input position pos (not yet flushed) lands in the output.
  std::size_t OutputPosition(std::size_t pos) const { return replaced_ ? out_.size() + (pos - flushed_) : pos; }

  void Cut(std::size_t start, std::size_t end) {
    // Room for replacements and padding; when texts are taken out the markup
    // is mostly tags, and grows from a quarter when it is not.
    if (!replaced_) out_.reserve(takeOutText_ ? in_.size() / 4 : in_.size() + in_.size() / 64 + 256);
    replaced_ = true;
    out_.append(in_.substr(flushed_, start - flushed_));
    flushed_ = end;
  }

  void Replace(std::size_t start, std::size_t end, char32_t codePoint) {
    Cut(start, end);
    append_(codePoint, out_);
  }

  // At an "&" that TinyXML would drop: writes it as "&amp;", or leaves it
  // when ampersands stay as written.
  void BareAmpersand() {
    if (repair_) {
      Cut(pos_, pos_ + 1);
      out_ += "&amp;";
      repairedAmpersand_ = true;
      ++repairs_;
    }
    MoveTo(pos_ + 1);
  }

  // At "&": replaces a numeric reference of a non-ASCII character and repairs
  // what TinyXML would misread; XML's own references are left to TinyXML.
  void Reference() {
    std::size_t p = pos_ + 1;
    if (ByteAt(p) != '#') {
      NamedReference();
      return;
    }
    ++p;
    const bool hex = ByteAt(p) == 'x';
    if (hex) ++p;
    const std::size_t digitsStart = p;
    char32_t value = 0;
    for (;; ++p) {
      const int digit = hex ? HexValue(ByteAt(p)) : (IsDigit(ByteAt(p)) ? ByteAt(p) - '0' : -1);
      if (digit < 0) break;
      value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
      if (value > 0x10FFFF) value = 0x110000;
    }
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    // TinyXML would turn these into a zero byte, which ends the text.
    const bool invalid = p == digitsStart || ByteAt(p) != ';' || value == 0 || value > 0x10FFFF || surrogate;
    if (invalid) {
      BareAmpersand();
    } else if (value < 0x80) {
      MoveTo(p + 1);
    } else {
      Replace(pos_, p + 1, value);
      pos_ = p + 1;
    }
  }

  // At "&" not followed by "#": "&name;" with a letter first.
  void NamedReference() {
    if (!repair_) {
      MoveTo(pos_ + 1);
      return;
    }
    std::size_t p = pos_ + 1;
    if (IsAsciiAlpha(ByteAt(p))) {
      while (p - pos_ <= kMaxEntityName && (IsAsciiAlpha(ByteAt(p)) || IsDigit(ByteAt(p)))) ++p;
    }
    if (p == pos_ + 1 || ByteAt(p) != ';') {
      BareAmpersand();
      return;
    }
    const std::string_view name = in_.substr(pos_ + 1, p - pos_ - 1);
    if (IsXmlEntityName(name)) {
      MoveTo(p + 1);
    } else if (const char32_t codePoint = HtmlEntityCodePoint(name); codePoint != 0) {
      repairedAmpersand_ = true;
      ++repairs_;
      Replace(pos_, p + 1, codePoint);
      pos_ = p + 1;
    } else {
      BareAmpersand();  // kept as written: "&amp;name;"
    }
  }

  // At "<": moves past one markup construct; false when it nests too deeply.
  bool Markup() {
    TakeOutText();
    // Start tags first: they are most of the markup.
    if (StartsElementName(ByteAt(pos_ + 1))) {
      KeepTrailingBlank();
      const bool within = ElementTag();
      textStart_ = pos_;
      return within;
    }
    const std::string_view rest = in_.substr(pos_);
    if (At("</")) {
      if (depth_ > 0) --depth_;
      SkipThrough(">", pos_ + 2);
      CloseElement(depth_ + 1);
      KeepLeadingBlank();
    } else if (StartsWithNoCase(rest, "<?xml")) {
      Declaration();
    } else if (At("<!--")) {
      SkipThrough("-->", pos_ + 4);
    } else if (At("<![CDATA[")) {
      // Text joined with a CDATA section keeps the blanks between them.
      KeepTrailingBlank();
      TakeCdata();
      KeepLeadingBlank();
    } else if (StartsWithNoCase(rest, "<!doctype")) {
      DocumentType();
    } else {
      SkipThrough(">", pos_ + 1);
    }
    textStart_ = pos_;
    return true;
  }

  // TinyXML trims the blanks at both ends of every text, which in mixed
  // content ("<p>text <b>bold</b> more</p>") glues words to the markup. A
  // blank run that separates text from a following start tag or CDATA
  // section, or a preceding end tag or CDATA section from text, is therefore
  // written as a character reference, which
  // TinyXML keeps as one blank. Texts that are all blank stay as they are.
  void KeepTrailingBlank() {
    if (pos_ <= textStart_ || !IsSpace(ByteAt(pos_ - 1))) return;
    std::size_t start = pos_;
    while (start > textStart_ && IsSpace(ByteAt(start - 1))) --start;
    if (start == textStart_ || start < flushed_) return;
    Cut(start, pos_);
    out_ += "&#32;";
  }

  void KeepLeadingBlank() {
    std::size_t end = pos_;
    while (end < in_.size() && IsSpace(ByteAt(end))) ++end;
    if (end == pos_ || end >= in_.size() || in_[end] == '<') return;
    Cut(pos_, end);
    out_ += "&#32;";
  }

  // A start tag: attribute values in quotes may hold ">" and references.
  bool ElementTag() {
    const std::size_t tagStart = pos_;
    const std::size_t tagOutput = OutputPosition(pos_);
    const int repairsBefore = repairs_;
    ++pos_;
    while (pos_ < in_.size() && IsNameByte(ByteAt(pos_))) ++pos_;
    const std::string_view name = in_.substr(tagStart + 1, pos_ - tagStart - 1);
    const std::size_t size = in_.size();
    while (pos_ < size) {
      while (pos_ < size && !kStopsTag[static_cast<unsigned char>(in_[pos_])]) ++pos_;
      if (pos_ >= size) break;
      const char c = in_[pos_];
      if (c == '"' || c == '\'') {
        QuotedValue(c);
      } else if (c == '>') {
        ++pos_;
        ++depth_;
        OpenElement(name, depth_, false, tagStart, tagOutput, repairsBefore);
        return depth_ <= platform::kMaxXmlNesting;
      } else if (c == '/' && ByteAt(pos_ + 1) == '>') {
        pos_ += 2;
        OpenElement(name, depth_ + 1, true, tagStart, tagOutput, repairsBefore);
        KeepLeadingBlank();
        return true;
      } else {
        ++pos_;
      }
    }
    return true;
  }

  // Notes the items' spans and their repaired links; level is the element's
  // own (1 for the top).
  void OpenElement(std::string_view name, int level, bool empty, std::size_t tagStart, std::size_t tagOutput,
                   int repairsBefore) {
    if (itemLevel_ == 0) {
      if ((level != 2 && level != 3) || (name != "item" && name != "entry")) return;
      items_.push_back(ItemSpan{tagOutput, 0, name == "entry", {}});
      linkOrdinal_ = 0;
      if (empty)
        items_.back().end = OutputPosition(pos_);
      else
        itemLevel_ = level;
      return;
    }
    if (level != itemLevel_ + 1 || name != "link") return;
    const int ordinal = linkOrdinal_++;
    if (empty) {
      if (repairs_ != repairsBefore)
        items_.back().rawLinks.push_back({ordinal, std::string(in_.substr(tagStart, pos_ - tagStart))});
      return;
    }
    linkLevel_ = level;
    linkStart_ = tagStart;
    linkRepairs_ = repairsBefore;
    openLinkOrdinal_ = ordinal;
  }

  // At the end tag of an element of the given level, pos_ just past it.
  void CloseElement(int level) {
    if (linkLevel_ != 0 && level == linkLevel_) {
      if (repairs_ != linkRepairs_)
        items_.back().rawLinks.push_back({openLinkOrdinal_, std::string(in_.substr(linkStart_, pos_ - linkStart_))});
      linkLevel_ = 0;
    }
    if (itemLevel_ != 0 && level == itemLevel_) {
      items_.back().end = OutputPosition(pos_);
      itemLevel_ = 0;
      linkLevel_ = 0;
    }
  }

  void QuotedValue(char quote) {
    const std::size_t close = Find(quote, pos_ + 1, in_.size());
    pos_ = Find('&', pos_ + 1, close);
    while (pos_ < close) {
      Reference();
      pos_ = Find('&', pos_, close);
    }
    MoveTo(close + 1);
  }

  // At "<![CDATA[": moves past the section, taking its content out when
  // asked to. A section that does not end stays for TinyXML to refuse.
  void TakeCdata() {
    const std::size_t start = pos_ + 9;
    const std::size_t end = in_.find("]]>", start);
    if (!takeOutCdata_ || end == std::string_view::npos || end == start) {
      SkipThrough("]]>", start);
      return;
    }
    Cut(start, end);
    out_ += kCdataMark;
    out_ += std::to_string(sectionIndex_.size());
    sectionIndex_.push_back({start, end - start});
    MoveTo(end + 3);
  }

  // Before "<" inside an element: a text whose blanks TinyXML would keep as
  // they are (no control byte, no blank at either end and none beside
  // another) moves to the sections as CDATA does, so that TinyXML does not
  // read it byte by byte. Its references are then replaced here, in place,
  // as TinyXML would: a text that kept its start (nothing cut from it) holds
  // only XML's own references and numeric ones of ASCII characters.
  void TakeOutText() {
    if (!takeOutText_ || depth_ <= 0 || textStart_ < flushed_ || pos_ - textStart_ < kMinTakenOutText) return;
    const std::string_view text = in_.substr(textStart_, pos_ - textStart_);
    if (text.front() == ' ' || text.back() == ' ' || HasControlByte(text) || text.find("  ") != std::string_view::npos)
      return;
    const bool references = std::memchr(text.data(), '&', text.size()) != nullptr;
    // A link of an item whose ampersands were repaired is copied from the
    // input when it ends: its text must still be as written then.
    if (references && linkLevel_ != 0) return;
    const std::size_t length = references ? ReplaceReferencesInPlace(textStart_, pos_) : text.size();
    sectionIndex_.push_back({textStart_, length, true});
    Cut(textStart_, pos_);
    out_ += "<![CDATA[";
    out_ += kCdataMark;
    out_ += std::to_string(sectionIndex_.size() - 1);
    out_ += "]]>";
  }

  // Replaces the references in [start, end) of the input by their characters,
  // writing from start; returns the length of the result.
  std::size_t ReplaceReferencesInPlace(std::size_t start, std::size_t end) {
    char* const bytes = owned_.data();
    std::size_t write = start;
    for (std::size_t read = start; read < end;) {
      if (bytes[read] != '&') {
        bytes[write++] = bytes[read++];
        continue;
      }
      const std::size_t semicolon = Find(';', read, end);
      bytes[write++] = ReferencedCharacter(in_.substr(read + 1, semicolon - read - 1));
      read = semicolon + 1;
    }
    return write - start;
  }

  // The character of "&name;" or "&#N;" as the scan left them (name without
  // "&" and ";"): one of XML's own, or ASCII.
  static char ReferencedCharacter(std::string_view name) {
    if (name == "amp") return '&';
    if (name == "lt") return '<';
    if (name == "gt") return '>';
    if (name == "quot") return '"';
    if (name == "apos") return '\'';
    const bool hex = name.size() > 1 && name[1] == 'x';
    unsigned value = 0;
    for (const char c : name.substr(hex ? 2 : 1))
      value = value * (hex ? 16 : 10) + static_cast<unsigned>(hex ? HexValue(static_cast<unsigned char>(c)) : c - '0');
    return static_cast<char>(value);
  }

  // The document type is cut out whole, internal subset included, so that
  // nothing declared in it is ever expanded.
  void DocumentType() {
    const std::size_t start = pos_;
    MoveTo(platform::EndOfDocumentType(in_, pos_));
    Cut(start, pos_);
  }

  // "<?xml ...>" as TinyXML reads it: the values of its version, encoding and
  // standalone attributes are read in quotes, anything else up to a blank or ">".
  void Declaration() {
    pos_ += 5;
    while (pos_ < in_.size()) {
      if (in_[pos_] == '>') {
        ++pos_;
        return;
      }
      while (pos_ < in_.size() && IsSpace(ByteAt(pos_))) ++pos_;
      const std::string_view rest = in_.substr(pos_);
      if (StartsWithNoCase(rest, "version") || StartsWithNoCase(rest, "encoding") ||
          StartsWithNoCase(rest, "standalone")) {
        DeclarationAttribute();
      } else {
        while (pos_ < in_.size() && in_[pos_] != '>' && !IsSpace(ByteAt(pos_))) ++pos_;
      }
    }
  }

  void DeclarationAttribute() {
    while (pos_ < in_.size() && IsNameByte(ByteAt(pos_))) ++pos_;
    while (pos_ < in_.size() && IsSpace(ByteAt(pos_))) ++pos_;
    if (ByteAt(pos_) != '=') return;
    ++pos_;
    while (pos_ < in_.size() && IsSpace(ByteAt(pos_))) ++pos_;
    const unsigned char c = ByteAt(pos_);
    if (c == '"' || c == '\'') {
      MoveTo(Find(static_cast<char>(c), pos_ + 1, in_.size()) + 1);
      return;
    }
    while (pos_ < in_.size() && in_[pos_] != '>' && in_[pos_] != '/' && !IsSpace(ByteAt(pos_))) ++pos_;
  }

  std::string owned_;
  std::string_view in_;
  const AppendCharacter& append_;
  const bool repair_;
  const bool takeOutCdata_;
  const bool takeOutText_;
  bool repairedAmpersand_ = false;
  std::vector<CdataSection> sectionIndex_;
  std::string out_;
  std::size_t pos_ = 0;
  std::size_t flushed_ = 0;
  std::size_t textStart_ = 0;  // where the text after the last markup begins
  bool replaced_ = false;
  int depth_ = 0;
  int repairs_ = 0;  // ampersands repaired so far
  std::vector<ItemSpan> items_;
  int itemLevel_ = 0;  // of the item whose span is open, 0 when none is
  int linkOrdinal_ = 0;
  int linkLevel_ = 0;  // of the open "link" child of that item, 0 when none is
  std::size_t linkStart_ = 0;
  int linkRepairs_ = 0;
  int openLinkOrdinal_ = 0;
};

}  // namespace

std::optional<ScannedMarkup> ScanFeedMarkup(std::string markup, const AppendCharacter& appendCharacter,
                                            AmpersandRule rule, CdataRule cdata) {
  return MarkupScan(std::move(markup), appendCharacter, rule, cdata).Run();
}

void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace lanternix::fetch
