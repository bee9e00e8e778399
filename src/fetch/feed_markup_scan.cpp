#include "fetch/feed_markup_scan.h"

#include <cstring>

namespace lanternix::fetch {
namespace {

bool IsAsciiAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
// TinyXML takes every byte from 127 up for a letter.
bool StartsElementName(unsigned char c) { return IsAsciiAlpha(c) || c == '_' || c >= 127; }
bool IsNameByte(unsigned char c) {
  return StartsElementName(c) || IsDigit(c) || c == '-' || c == '.' || c == ':';
}

int HexValue(unsigned char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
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

// Reads the markup once; the output is only assembled where a reference is
// replaced, so a document without such references is returned as it came.
class MarkupScan {
 public:
  MarkupScan(std::string&& in, const AppendCharacter& appendCharacter)
      : owned_(std::move(in)), in_(owned_), append_(appendCharacter) {}

  std::optional<std::string> Run() {
    while (pos_ < in_.size()) {
      SkipText();
      if (pos_ >= in_.size()) break;
      if (in_[pos_] == '&') {
        Reference();
      } else if (!Markup()) {
        return std::nullopt;
      }
    }
    if (!replaced_) return std::move(owned_);
    out_.append(in_.substr(flushed_));
    return std::move(out_);
  }

 private:
  bool At(std::string_view s) const { return in_.substr(pos_, s.size()) == s; }
  unsigned char ByteAt(std::size_t pos) const {
    return pos < in_.size() ? static_cast<unsigned char>(in_[pos]) : 0;
  }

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

  void Replace(std::size_t start, std::size_t end, char32_t codePoint) {
    if (!replaced_) out_.reserve(in_.size());
    replaced_ = true;
    out_.append(in_.substr(flushed_, start - flushed_));
    append_(codePoint, out_);
    flushed_ = end;
  }

  // At "&": replaces a numeric reference of a non-ASCII character and leaves
  // anything else for TinyXML to resolve.
  void Reference() {
    std::size_t p = pos_ + 1;
    if (ByteAt(p) != '#') {
      MoveTo(pos_ + 1);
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
    if (p == digitsStart || ByteAt(p) != ';' || value < 0x80 || value > 0x10FFFF || surrogate) {
      MoveTo(pos_ + 1);
      return;
    }
    Replace(pos_, p + 1, value);
    pos_ = p + 1;
  }

  // At "<": moves past one markup construct; false when it nests too deeply.
  bool Markup() {
    const std::string_view rest = in_.substr(pos_);
    if (At("</")) {
      if (depth_ > 0) --depth_;
      SkipThrough(">", pos_ + 2);
    } else if (StartsWithNoCase(rest, "<?xml")) {
      Declaration();
    } else if (At("<!--")) {
      SkipThrough("-->", pos_ + 4);
    } else if (At("<![CDATA[")) {
      SkipThrough("]]>", pos_ + 9);
    } else if (StartsElementName(ByteAt(pos_ + 1))) {
      return ElementTag();
    } else {
      SkipThrough(">", pos_ + 1);
    }
    return true;
  }

  // A start tag: attribute values in quotes may hold ">" and references.
  bool ElementTag() {
    ++pos_;
    while (pos_ < in_.size()) {
      const char c = in_[pos_];
      if (c == '"' || c == '\'') {
        QuotedValue(c);
      } else if (c == '>') {
        ++pos_;
        return ++depth_ <= kMaxFeedNesting;
      } else if (c == '/' && ByteAt(pos_ + 1) == '>') {
        pos_ += 2;
        return true;
      } else {
        ++pos_;
      }
    }
    return true;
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
  std::string out_;
  std::size_t pos_ = 0;
  std::size_t flushed_ = 0;
  bool replaced_ = false;
  int depth_ = 0;
};

}  // namespace

std::optional<std::string> ScanFeedMarkup(std::string markup, const AppendCharacter& appendCharacter) {
  return MarkupScan(std::move(markup), appendCharacter).Run();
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
