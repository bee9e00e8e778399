#include "platform/xml_guard.h"

namespace lanternix::platform {
namespace {

bool IsAsciiAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// TinyXML takes every byte from 127 up for a letter.
bool StartsElementName(unsigned char c) { return IsAsciiAlpha(c) || c == '_' || c >= 127; }

// Walks the markup once, counting open elements.
class NestingScan {
 public:
  NestingScan(std::string_view in, int limit) : in_(in), limit_(limit) {}

  bool Run() {
    while (pos_ < in_.size()) {
      pos_ = in_.find('<', pos_);
      if (pos_ == std::string_view::npos) return true;
      if (!Markup()) return false;
    }
    return true;
  }

 private:
  bool At(std::string_view s) const { return in_.substr(pos_, s.size()) == s; }
  unsigned char ByteAt(std::size_t pos) const {
    return pos < in_.size() ? static_cast<unsigned char>(in_[pos]) : 0;
  }
  void SkipThrough(std::string_view terminator, std::size_t from) {
    const std::size_t found = in_.find(terminator, from);
    pos_ = found == std::string_view::npos ? in_.size() : found + terminator.size();
  }

  bool Markup() {
    if (At("</")) {
      if (depth_ > 0) --depth_;
      SkipThrough(">", pos_ + 2);
    } else if (At("<!--")) {
      SkipThrough("-->", pos_ + 4);
    } else if (At("<![CDATA[")) {
      SkipThrough("]]>", pos_ + 9);
    } else if (At("<!DOCTYPE") || At("<!doctype")) {
      pos_ = EndOfDocumentType(in_, pos_);
    } else if (StartsElementName(ByteAt(pos_ + 1))) {
      return ElementTag();
    } else {
      SkipThrough(">", pos_ + 1);
    }
    return true;
  }

  bool ElementTag() {
    ++pos_;
    while (pos_ < in_.size()) {
      const char c = in_[pos_];
      if (c == '"' || c == '\'') {
        SkipThrough(std::string_view(&in_[pos_], 1), pos_ + 1);
      } else if (c == '>') {
        ++pos_;
        return ++depth_ <= limit_;
      } else if (c == '/' && ByteAt(pos_ + 1) == '>') {
        pos_ += 2;
        return true;
      } else {
        ++pos_;
      }
    }
    return true;
  }

  std::string_view in_;
  int limit_;
  std::size_t pos_ = 0;
  int depth_ = 0;
};

}  // namespace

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

bool XmlNestingWithin(std::string_view markup, int limit) { return NestingScan(markup, limit).Run(); }

std::string PaddedForTinyXml(std::string_view text) {
  std::string padded;
  padded.reserve(text.size() + kTinyXmlPadding);
  padded.append(text);
  padded.append(kTinyXmlPadding, '\0');
  return padded;
}

}  // namespace lanternix::platform
