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

class MarkupScan {
 public:
  MarkupScan(std::string_view in, const AppendCharacter& appendCharacter)
      : in_(in), append_(appendCharacter) {
    out_.reserve(in.size());
  }

  std::optional<std::string> Run() {
    while (pos_ < in_.size()) {
      CopyText();
      if (pos_ >= in_.size()) break;
      if (in_[pos_] == '&') {
        Reference();
      } else if (!Markup()) {
        return std::nullopt;
      }
    }
    return std::move(out_);
  }

 private:
  bool At(std::string_view s) const { return in_.substr(pos_, s.size()) == s; }
  unsigned char ByteAt(std::size_t pos) const {
    return pos < in_.size() ? static_cast<unsigned char>(in_[pos]) : 0;
  }

  void CopyTo(std::size_t end) {
    if (end > in_.size()) end = in_.size();
    out_.append(in_.data() + pos_, end - pos_);
    pos_ = end;
  }
  // Copies through the first occurrence of terminator, or to the end.
  void CopyThrough(std::string_view terminator, std::size_t searchFrom) {
    const std::size_t found = in_.find(terminator, searchFrom);
    CopyTo(found == std::string_view::npos ? in_.size() : found + terminator.size());
  }

  // Text up to the next markup or reference.
  void CopyText() {
    const char* start = in_.data() + pos_;
    const std::size_t left = in_.size() - pos_;
    const void* lt = std::memchr(start, '<', left);
    const std::size_t textEnd = lt ? static_cast<std::size_t>(static_cast<const char*>(lt) - start) : left;
    const void* amp = std::memchr(start, '&', textEnd);
    const std::size_t stop = amp ? static_cast<std::size_t>(static_cast<const char*>(amp) - start) : textEnd;
    CopyTo(pos_ + stop);
  }

  // At "&": replaces a numeric reference of a non-ASCII character, copies
  // anything else unchanged for TinyXML to resolve.
  void Reference() {
    std::size_t p = pos_ + 1;
    if (ByteAt(p) != '#') {
      CopyTo(pos_ + 1);
      return;
    }
    ++p;
    const bool hex = ByteAt(p) == 'x';
    if (hex) ++p;
    const std::size_t digitsStart = p;
    char32_t value = 0;
    bool tooLarge = false;
    for (;; ++p) {
      const int digit = hex ? HexValue(ByteAt(p)) : (IsDigit(ByteAt(p)) ? ByteAt(p) - '0' : -1);
      if (digit < 0) break;
      value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
      if (value > 0x10FFFF) tooLarge = true;
      if (tooLarge) value = 0x110000;
    }
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    if (p == digitsStart || ByteAt(p) != ';' || value < 0x80 || tooLarge || surrogate) {
      CopyTo(pos_ + 1);
      return;
    }
    append_(value, out_);
    pos_ = p + 1;
  }

  // At "<": copies one markup construct; false when it nests too deeply.
  bool Markup() {
    const std::string_view rest = in_.substr(pos_);
    if (At("</")) {
      if (depth_ > 0) --depth_;
      CopyThrough(">", pos_ + 2);
    } else if (StartsWithNoCase(rest, "<?xml")) {
      Declaration();
    } else if (At("<!--")) {
      CopyThrough("-->", pos_ + 4);
    } else if (At("<![CDATA[")) {
      CopyThrough("]]>", pos_ + 9);
    } else if (StartsElementName(ByteAt(pos_ + 1))) {
      return ElementTag();
    } else {
      CopyThrough(">", pos_ + 1);
    }
    return true;
  }

  // A start tag: attribute values in quotes may hold ">" and references.
  bool ElementTag() {
    CopyTo(pos_ + 1);
    while (pos_ < in_.size()) {
      const char c = in_[pos_];
      if (c == '"' || c == '\'') {
        QuotedValue(c);
      } else if (c == '>') {
        CopyTo(pos_ + 1);
        return ++depth_ <= kMaxFeedNesting;
      } else if (c == '/' && ByteAt(pos_ + 1) == '>') {
        CopyTo(pos_ + 2);
        return true;
      } else {
        CopyTo(pos_ + 1);
      }
    }
    return true;
  }

  void QuotedValue(char quote) {
    CopyTo(pos_ + 1);
    while (pos_ < in_.size() && in_[pos_] != quote) {
      if (in_[pos_] == '&') {
        Reference();
      } else {
        CopyTo(pos_ + 1);
      }
    }
    CopyTo(pos_ + 1);
  }

  // "<?xml ...>" as TinyXML reads it: the values of its version, encoding and
  // standalone attributes are read in quotes, anything else up to a blank or ">".
  void Declaration() {
    CopyTo(pos_ + 5);
    while (pos_ < in_.size()) {
      if (in_[pos_] == '>') {
        CopyTo(pos_ + 1);
        return;
      }
      while (pos_ < in_.size() && IsSpace(ByteAt(pos_))) CopyTo(pos_ + 1);
      const std::string_view rest = in_.substr(pos_);
      if (StartsWithNoCase(rest, "version") || StartsWithNoCase(rest, "encoding") ||
          StartsWithNoCase(rest, "standalone")) {
        DeclarationAttribute();
      } else {
        while (pos_ < in_.size() && in_[pos_] != '>' && !IsSpace(ByteAt(pos_))) CopyTo(pos_ + 1);
      }
    }
  }

  void DeclarationAttribute() {
    while (pos_ < in_.size() && IsNameByte(ByteAt(pos_))) CopyTo(pos_ + 1);
    while (pos_ < in_.size() && IsSpace(ByteAt(pos_))) CopyTo(pos_ + 1);
    if (ByteAt(pos_) != '=') return;
    CopyTo(pos_ + 1);
    while (pos_ < in_.size() && IsSpace(ByteAt(pos_))) CopyTo(pos_ + 1);
    const unsigned char c = ByteAt(pos_);
    if (c == '"' || c == '\'') {
      CopyTo(pos_ + 1);
      CopyThrough(std::string_view(reinterpret_cast<const char*>(&c), 1), pos_);
      return;
    }
    while (pos_ < in_.size() && in_[pos_] != '>' && in_[pos_] != '/' && !IsSpace(ByteAt(pos_)))
      CopyTo(pos_ + 1);
  }

  std::string_view in_;
  const AppendCharacter& append_;
  std::string out_;
  std::size_t pos_ = 0;
  int depth_ = 0;
};

}  // namespace

std::optional<std::string> ScanFeedMarkup(std::string_view markup,
                                          const AppendCharacter& appendCharacter) {
  return MarkupScan(markup, appendCharacter).Run();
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
