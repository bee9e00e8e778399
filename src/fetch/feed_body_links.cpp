/*
 * Chooses the base address for an item's HTML and rewrites relative link values against it,
 * without building a document tree. ResolveBodyLinks returns early when nothing can change;
 * otherwise a BodyLinkScan walks the body once: Run finds tags, Tag splits off attributes, Value
 * finds where each value ends and Rewrite resolves it. They share pos_, the read position, and
 * flushed_, the end of the part of the body already accounted for in out_.
 */
#include "fetch/feed_body_links.h"

#include <tinyxml.h>

#include "fetch/feed_link.h"
#include "fetch/feed_text.h"

namespace lanternix::fetch {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

enum class LinkAttribute { kNone, kSingle, kSourceSet };

LinkAttribute KindOf(std::string_view name) {
  if (EqualsNoCase(name, "href") || EqualsNoCase(name, "src")) return LinkAttribute::kSingle;
  if (EqualsNoCase(name, "srcset")) return LinkAttribute::kSourceSet;
  return LinkAttribute::kNone;
}

// One address resolved, or written back as it stood when it needs nothing.
void AppendResolved(std::string_view value, std::string_view base, std::string& out) {
  const std::string_view link = TrimWhiteSpace(value);
  if (link.empty() || IsAbsoluteLink(link)) {
    // The untrimmed value is written, so that Rewrite finds it equal to the original and leaves
    // the body alone.
    out += value;
    return;
  }
  out += ResolveLink(link, base);
}

// "a.png 1x, /b.png 2x": each candidate's address before its descriptor.
void AppendResolvedSourceSet(std::string_view value, std::string_view base, std::string& out) {
  std::size_t pos = 0;
  while (pos < value.size()) {
    while (pos < value.size() && (IsBlank(value[pos]) || value[pos] == ',')) out += value[pos++];
    std::size_t end = pos;
    while (end < value.size() && !IsBlank(value[end]) && value[end] != ',') ++end;
    // After trailing blanks or commas the address is empty and adds nothing.
    AppendResolved(value.substr(pos, end - pos), base, out);
    pos = end;
    while (pos < value.size() && value[pos] != ',') out += value[pos++];
  }
}

// Reads the tags of the body once; the output is only assembled from the
// first value that changes.
class BodyLinkScan {
 public:
  // base_ is only a view, so the caller's base must outlive Run.
  BodyLinkScan(std::string&& body, std::string_view base) : body_(std::move(body)), base_(base) {}

  std::string Run() {
    while ((pos_ = body_.find('<', pos_)) != std::string::npos) {
      ++pos_;
      if (body_.compare(pos_, 3, "!--") == 0) {
        const std::size_t end = body_.find("-->", pos_ + 3);
        // An unclosed comment runs to the end of the body, so no link after it is touched.
        pos_ = end == std::string::npos ? body_.size() : end + 3;
      } else if (pos_ < body_.size() && IsAsciiLetter(body_[pos_])) {
        Tag();
      }
    }
    // out_ stays empty until a value changes, so an unchanged body is moved back whole.
    if (!changed_) return std::move(body_);
    out_.append(body_, flushed_);
    return std::move(out_);
  }

 private:
  bool AtEnd() const { return pos_ >= body_.size(); }

  void Tag() {
    while (!AtEnd() && !IsBlank(body_[pos_]) && body_[pos_] != '>' && body_[pos_] != '/') ++pos_;
    while (!AtEnd() && body_[pos_] != '>') {
      if (IsBlank(body_[pos_]) || body_[pos_] == '/') {
        ++pos_;
        continue;
      }
      // A stray '=' gives an empty name, but it is consumed below, so the loop still advances.
      const std::size_t nameStart = pos_;
      while (!AtEnd() && !IsBlank(body_[pos_]) && body_[pos_] != '=' && body_[pos_] != '>' && body_[pos_] != '/')
        ++pos_;
      const LinkAttribute kind = KindOf(std::string_view(body_).substr(nameStart, pos_ - nameStart));
      while (!AtEnd() && IsBlank(body_[pos_])) ++pos_;
      // An attribute without a value: the current character starts the next name or ends the tag.
      if (AtEnd() || body_[pos_] != '=') continue;
      ++pos_;
      while (!AtEnd() && IsBlank(body_[pos_])) ++pos_;
      Value(kind);
    }
  }

  void Value(LinkAttribute kind) {
    if (AtEnd()) return;
    const char quote = body_[pos_] == '"' || body_[pos_] == '\'' ? body_[pos_] : '\0';
    const std::size_t start = quote != '\0' ? pos_ + 1 : pos_;
    std::size_t end = start;
    if (quote != '\0') {
      // Searching for the quote alone lets a '>' inside the value pass without ending the tag.
      end = body_.find(quote, start);
      if (end == std::string::npos) end = body_.size();
    } else {
      while (end < body_.size() && !IsBlank(body_[end]) && body_[end] != '>') ++end;
    }
    // Values of other attributes are still measured, so that "href=" inside a quoted title is not
    // read as an attribute.
    if (kind != LinkAttribute::kNone) Rewrite(kind, start, end, quote);
    pos_ = quote != '\0' && end < body_.size() ? end + 1 : end;
  }

  void Rewrite(LinkAttribute kind, std::size_t start, std::size_t end, char quote) {
    const std::string_view value = std::string_view(body_).substr(start, end - start);
    std::string resolved;
    if (kind == LinkAttribute::kSingle)
      AppendResolved(value, base_, resolved);
    else
      AppendResolvedSourceSet(value, base_, resolved);
    // A resolved address that would end its value early is not written.
    const bool fits = quote != '\0' ? resolved.find(quote) == std::string::npos
                                    : resolved.find_first_of(" \t\n\r\f>\"'") == std::string::npos;
    if (resolved == value || !fits) return;
    if (!changed_) out_.reserve(body_.size() + 256);
    changed_ = true;
    // body_ is never edited, so offsets stay valid. For <a href="x.html">, start is 9 and end 15:
    // nine characters are copied, the resolved address follows, and the rest from 15 waits for the
    // next change or for Run.
    out_.append(body_, flushed_, start - flushed_);
    out_ += resolved;
    flushed_ = end;
  }

  std::string body_;
  std::string_view base_;
  std::string out_;
  std::size_t pos_ = 0;
  std::size_t flushed_ = 0;
  bool changed_ = false;
};

}  // namespace

std::string BodyBase(const TiXmlElement& body, std::string_view itemLink, std::string_view feedAddress,
                     bool baseInherited) {
  if (baseInherited || HasXmlBaseInForce(body)) return BaseAtElement(body, feedAddress);
  if (IsAbsoluteLink(itemLink)) return std::string(itemLink);
  // If this is not absolute either, ResolveBodyLinks returns the body as it came.
  return std::string(feedAddress);
}

std::string ResolveBodyLinks(std::string body, std::string_view base) {
  if (!IsAbsoluteLink(base) || body.find('<') == std::string::npos) return body;
  return BodyLinkScan(std::move(body), base).Run();
}

}  // namespace lanternix::fetch
