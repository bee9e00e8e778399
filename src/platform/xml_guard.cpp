// The nesting count walks the text the way TinyXML's recursive parser does,
// construct by construct, without recursing: a deeper level is a counter.
#include "platform/xml_guard.h"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <vector>

namespace lanternix::platform {
namespace {

bool IsBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsAsciiAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(unsigned char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// TinyXML takes every byte from 127 up for a letter.
bool StartsName(unsigned char c) { return IsAsciiAlpha(c) || c == '_' || c >= 127; }
bool ContinuesName(unsigned char c) { return StartsName(c) || IsDigit(c) || c == '-' || c == '.' || c == ':'; }
unsigned char LowerAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// Bytes TinyXML's UTF-8 reader takes for the character starting with `lead`.
int Utf8Step(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF3) return 4;
  return 1;
}

struct NamedEntity {
  std::string_view text;
  char value;
};
constexpr std::array<NamedEntity, 5> kNamedEntities = {
    {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}}};

constexpr std::size_t kStopped = std::string_view::npos;

class TinyXmlWalk {
 public:
  TinyXmlWalk(std::string_view in, int limit, TinyXmlReading reading)
      : in_(in.substr(0, in.find('\0'))), limit_(limit), detect_(reading == TinyXmlReading::kDetect) {}

  TinyXmlNesting Run() {
    if (detect_ && in_.starts_with("\xEF\xBB\xBF")) {
      utf8_ = true;
      detect_ = false;
    }
    SkipBlanks();
    // The document level: TinyXML stops at the first text that is not markup.
    while (pos_ < in_.size() && in_[pos_] == '<' && deepestOpen_ <= limit_) {
      const bool declaration = StartsWithNoCase("<?xml");
      Node();
      if (declaration && detect_) ChooseEncoding();
      if (pos_ == kStopped) break;
      SkipBlanks();
    }
    return {deepestOpen_, deepestLevel_};
  }

 private:
  unsigned char At(std::size_t pos) const { return pos < in_.size() ? static_cast<unsigned char>(in_[pos]) : 0; }
  bool StartsWith(std::string_view s) const { return in_.substr(pos_).starts_with(s); }
  bool StartsWithNoCase(std::string_view s) const {
    if (in_.size() - pos_ < s.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
      if (LowerAscii(At(pos_ + i)) != LowerAscii(static_cast<unsigned char>(s[i]))) return false;
    return true;
  }
  bool Running() const { return pos_ != kStopped && pos_ < in_.size(); }
  // Blanks, and in UTF-8 the byte-order mark and the two non-characters
  // TinyXML skips with them.
  void SkipBlanks() {
    while (Running()) {
      if (IsBlank(At(pos_))) {
        ++pos_;
      } else if (utf8_ && At(pos_) == 0xEF &&
                 ((At(pos_ + 1) == 0xBB && At(pos_ + 2) == 0xBF) ||
                  (At(pos_ + 1) == 0xBF && (At(pos_ + 2) == 0xBE || At(pos_ + 2) == 0xBF)))) {
        pos_ += 3;
      } else {
        return;
      }
    }
  }
  // Past the next `terminator`, or stopped when there is none.
  void Through(std::string_view terminator, std::size_t from) {
    const std::size_t found = in_.find(terminator, from);
    pos_ = found == std::string_view::npos ? kStopped : found + terminator.size();
  }

  // One node at `pos_` ("<" there), as TinyXML's Identify picks its kind.
  void Node() {
    if (StartsWithNoCase("<?xml")) {
      Declaration();
    } else if (StartsWith("<!--")) {
      Through("-->", pos_ + 4);
    } else if (StartsWith("<![CDATA[")) {
      Through("]]>", pos_ + 9);
    } else if (StartsName(At(pos_ + 1))) {
      Element();
    } else {
      // "<!DOCTYPE", any other "<!", "<?" and stray "<": up to the first ">".
      Through(">", pos_ + 1);
    }
  }

  // The first ";" at or after `from`; the search is remembered, as the walk
  // only moves forward, so that many "&#" cost one pass.
  std::size_t SemicolonFrom(std::size_t from) {
    if (semicolon_ == kUnsearched || (semicolon_ != std::string_view::npos && semicolon_ < from))
      semicolon_ = in_.find(';', from);
    return semicolon_;
  }

  // Where the character at `pos_` ends in a text or quoted value, as
  // TinyXML's GetChar steps; kStopped where TinyXML gives up. `value` gets the
  // single-byte reading, enough for the declaration's encoding name.
  std::size_t CharacterEnd(char* value) {
    const unsigned char c = At(pos_);
    if (utf8_ && Utf8Step(c) > 1) return pos_ + Utf8Step(c);
    *value = static_cast<char>(c);
    if (c != '&') return pos_ + 1;
    if (At(pos_ + 1) == '#' && At(pos_ + 2)) return NumericReferenceEnd(value);
    for (const NamedEntity& entity : kNamedEntities) {
      if (!StartsWith(entity.text)) continue;
      *value = entity.value;
      return pos_ + entity.text.size();
    }
    return pos_ + 1;
  }

  // "&#...;" runs to the first ";" and is read back from there through digits
  // to the "x" or "#" that begins them; anything else in between fails.
  std::size_t NumericReferenceEnd(char* value) {
    const bool hex = At(pos_ + 2) == 'x';
    if (hex && !At(pos_ + 3)) return kStopped;
    const std::size_t semicolon = SemicolonFrom(pos_ + (hex ? 3 : 2));
    if (semicolon == std::string_view::npos) return kStopped;
    std::size_t digit = semicolon;
    unsigned long code = 0, scale = 1;
    while (hex ? IsHexDigit(At(digit - 1)) : IsDigit(At(digit - 1))) {
      const unsigned char d = At(--digit);
      code += scale * (IsDigit(d) ? d - '0' : LowerAscii(d) - 'a' + 10);
      scale *= hex ? 16 : 10;
    }
    if (At(digit - 1) != (hex ? 'x' : '#')) return kStopped;
    *value = static_cast<char>(code);
    return semicolon + 1;
  }

  // Text read up to `end` ("<", or a closing quote), stepped as TinyXML
  // steps; `pos_` ends just past `end`, or stopped. `trimmed` text steps over
  // blanks one by one.
  void TextUpTo(char end, bool trimmed, std::string* value = nullptr) {
    while (Running() && in_[pos_] != end) {
      if (trimmed && IsBlank(At(pos_))) {
        ++pos_;
        continue;
      }
      char byte = 0;
      pos_ = CharacterEnd(&byte);
      if (value) *value += byte;
    }
    if (!Running()) {
      pos_ = kStopped;
      return;
    }
    ++pos_;
    if (!Running()) pos_ = kStopped;
  }

  // name = "value", name = 'value' or name = value, as TinyXMLAttribute reads
  // it; a start tag's attribute names are kept, as TinyXML stops at the
  // second of two that are the same.
  void Attribute(std::string* value = nullptr, bool startTag = false) {
    if (!StartsName(At(pos_))) {
      pos_ = kStopped;
      return;
    }
    const std::size_t start = pos_;
    while (ContinuesName(At(pos_))) ++pos_;
    if (startTag && !attributeNames_.insert(in_.substr(start, pos_ - start)).second) {
      pos_ = kStopped;
      return;
    }
    SkipBlanks();
    if (!Running() || in_[pos_] != '=') {
      pos_ = kStopped;
      return;
    }
    ++pos_;
    SkipBlanks();
    if (!Running()) {
      pos_ = kStopped;
      return;
    }
    const char quote = in_[pos_];
    if (quote == '"' || quote == '\'') {
      ++pos_;
      TextUpTo(quote, false, value);
      return;
    }
    while (Running() && !IsBlank(At(pos_)) && in_[pos_] != '/' && in_[pos_] != '>') {
      if (in_[pos_] == '"' || in_[pos_] == '\'') {
        pos_ = kStopped;
        return;
      }
      if (value) *value += in_[pos_];
      ++pos_;
    }
    if (pos_ >= in_.size()) pos_ = kStopped;
  }

  // "<?xml": version, encoding and standalone are attributes, anything else
  // is stepped over up to a blank or ">".
  void Declaration() {
    pos_ += 5;
    while (Running()) {
      if (in_[pos_] == '>') {
        ++pos_;
        return;
      }
      SkipBlanks();
      if (StartsWithNoCase("version") || StartsWithNoCase("standalone")) {
        Attribute();
      } else if (StartsWithNoCase("encoding")) {
        encoding_.clear();
        Attribute(&encoding_);
      } else {
        while (Running() && in_[pos_] != '>' && !IsBlank(At(pos_))) ++pos_;
      }
    }
    pos_ = kStopped;
  }

  // The first declaration of the document decides how the rest is read.
  void ChooseEncoding() {
    detect_ = false;
    const std::string_view name(encoding_.c_str());  // TinyXML's value ends at a zero
    const auto startsNoCase = [&](std::string_view prefix) {
      if (name.size() < prefix.size()) return false;
      for (std::size_t i = 0; i < prefix.size(); ++i)
        if (LowerAscii(static_cast<unsigned char>(name[i])) != LowerAscii(static_cast<unsigned char>(prefix[i])))
          return false;
      return true;
    };
    utf8_ = name.empty() || startsNoCase("utf-8") || startsNoCase("utf8");
  }

  // A start tag, and for a tag that is not empty its content and end tag.
  void Element() {
    const std::string_view name = Name();
    if (StartTagOpens()) Content(name);
  }

  // The name after "<" (in UTF-8, after any byte-order marks there).
  std::string_view Name() {
    ++pos_;
    SkipBlanks();
    if (!Running() || !StartsName(At(pos_))) {
      pos_ = kStopped;
      return {};
    }
    const std::size_t start = pos_;
    while (ContinuesName(At(pos_))) ++pos_;
    return in_.substr(start, pos_ - start);
  }

  // "</name", blanks, ">" for the innermost open element; TinyXML stops at
  // anything else.
  void EndTag() {
    pos_ += 2;
    const std::string_view name = names_.back();
    if (in_.substr(pos_, name.size()) != name) {
      pos_ = kStopped;
      return;
    }
    pos_ += name.size();
    SkipBlanks();
    if (!Running() || in_[pos_] != '>') {
      pos_ = kStopped;
      return;
    }
    ++pos_;
    names_.pop_back();
    --depth_;
  }

  // Everything up to the element's end tag, which TinyXML ends at its ">".
  // Levels are counted here instead of recursing.
  void Content(std::string_view name) {
    Open(name);
    const int floor = depth_ - 1;
    while (Running() && depth_ > floor && deepestOpen_ <= limit_) {
      SkipBlanks();
      if (!Running()) break;
      if (in_[pos_] != '<') {
        TextUpTo('<', true);
        if (pos_ != kStopped) --pos_;  // the "<" starts the next node
      } else if (StartsWith("</")) {
        EndTag();
      } else if (StartsName(At(pos_ + 1))) {
        // A child element: its start tag, then its content at this loop.
        const std::string_view name = Name();
        if (StartTagOpens()) Open(name);
      } else {
        Node();
      }
    }
    if (depth_ > floor && deepestOpen_ <= limit_) pos_ = kStopped;
  }

  void Open(std::string_view name) {
    names_.push_back(name);
    deepestOpen_ = std::max(deepestOpen_, ++depth_);
    deepestLevel_ = std::max(deepestLevel_, depth_);
  }

  // The attributes of a start tag whose name was read: true at ">" (content
  // follows), false after "/>" or when TinyXML stops.
  bool StartTagOpens() {
    deepestLevel_ = std::max(deepestLevel_, depth_ + 1);  // TinyXML links it even when it fails
    attributeNames_.clear();
    while (Running()) {
      SkipBlanks();
      if (!Running()) break;
      if (in_[pos_] == '/') {
        pos_ = At(pos_ + 1) == '>' ? pos_ + 2 : kStopped;
        return false;
      }
      if (in_[pos_] == '>') {
        ++pos_;
        return true;
      }
      Attribute(nullptr, true);
    }
    pos_ = kStopped;
    return false;
  }

  static constexpr std::size_t kUnsearched = std::string_view::npos - 1;

  std::string_view in_;
  int limit_;
  bool detect_;
  bool utf8_ = false;
  std::size_t pos_ = 0;
  std::size_t semicolon_ = kUnsearched;
  std::string encoding_;
  std::unordered_set<std::string_view> attributeNames_;  // of the current start tag
  std::vector<std::string_view> names_;                  // of the open elements, at most limit + 1
  int depth_ = 0;
  int deepestOpen_ = 0;
  int deepestLevel_ = 0;
};

}  // namespace

TinyXmlNesting TinyXmlNestingOf(std::string_view markup, int limit, TinyXmlReading reading) {
  return TinyXmlWalk(markup, limit, reading).Run();
}

bool XmlNestingWithin(std::string_view markup, int limit, TinyXmlReading reading) {
  return TinyXmlNestingOf(markup, limit, reading).open <= limit;
}

std::size_t EndOfDocumentType(std::string_view in, std::size_t start) {
  std::size_t pos = start + 9;
  bool inSubset = false;
  while (pos < in.size()) {
    const char c = in[pos];
    if (c == '"' || c == '\'') {
      const std::size_t close = in.find(c, pos + 1);
      pos = close == std::string_view::npos ? in.size() : close + 1;
    } else if (inSubset && in.substr(pos, 4) == "<!--") {
      const std::size_t close = in.find("-->", pos + 4);
      pos = close == std::string_view::npos ? in.size() : close + 3;
    } else if (c == '[' || c == ']') {
      inSubset = c == '[';
      ++pos;
    } else if (c == '>' && !inSubset) {
      return pos + 1;
    } else {
      ++pos;
    }
  }
  return in.size();
}

std::string PaddedForTinyXml(std::string_view text) {
  std::string padded;
  padded.reserve(text.size() + kTinyXmlPadding);
  padded.append(text);
  padded.append(kTinyXmlPadding, '\0');
  return padded;
}

}  // namespace lanternix::platform
