// Text rules of the feed parser over a TinyXML tree whose texts are code-page
// bytes already (see feed_encoding.h), and the small byte-text helpers the
// fetch code shares. Pure functions; any thread may call them.
#pragma once

#include <string>
#include <string_view>

class TiXmlElement;
class TiXmlText;

namespace lanternix::fetch {

struct ScannedMarkup;

// While it lives, the text functions below read, on this thread, the CDATA
// sections that the scan took out of the markup (CdataRule::kTakenOut) from
// sections; with nullptr, every CDATA node's text is its own. Scopes nest.
class CdataScope {
 public:
  explicit CdataScope(const ScannedMarkup* sections);
  ~CdataScope();
  CdataScope(const CdataScope&) = delete;
  CdataScope& operator=(const CdataScope&) = delete;

 private:
  const ScannedMarkup* previous_;
};

// The text of a text or CDATA node.
std::string_view NodeText(const TiXmlText& text);

// All the element's text and CDATA children joined, in order; comments and
// child elements (with their text) are skipped.
std::string ElementText(const TiXmlElement& element);

// The value of the element's first child when that is a text node (CDATA
// included), otherwise empty: how texts were read before ElementText.
std::string FirstText(const TiXmlElement& element);

// The text of a description, content or summary, as HTML:
// - of type "application/xhtml+xml" or Atom's "xhtml": the inner markup of
//   the division Atom wraps it in (or of the element itself when there is no
//   such lone division); text without markup is escaped, so that what the
//   author escaped stays text;
// - any other element that holds markup (an HTML description the feed did not
//   escape): its inner markup as written;
// - base64 content (Atom 0.3 mode "base64", or a media type that is neither
//   text nor XML): the decoded text;
// - otherwise ElementText.
std::string ContentText(const TiXmlElement& element);

// The text of a title, subtitle or rights element: when it holds markup
// (unescaped HTML, Atom "xhtml", Atom 0.3 mode "xml"), all the text of its
// descendants in document order; otherwise ElementText.
std::string TitleText(const TiXmlElement& element);

// The element's content printed as markup (elements with their attributes,
// text escaped, CDATA content as it stands, comments left out).
std::string InnerMarkup(const TiXmlElement& element);

// A title written as an escaped font element ("<font ...>text</font>", any
// case) becomes the part between its first ">" and its last "<"; any other
// title is kept whole.
std::string WithoutFontElement(std::string title);

// The text without white space at either end.
std::string_view TrimWhiteSpace(std::string_view text);

// Whether a and b are equal with ASCII letters compared without case.
bool EqualsNoCase(std::string_view a, std::string_view b);

// The text with ASCII letters in lower case; other bytes (code-page and UTF-8
// ones included) as they are, whatever the locale.
std::string AsciiLowercase(std::string_view text);

// The text without a leading UTF-8 byte-order mark.
std::string_view WithoutByteOrderMark(std::string_view text);

}  // namespace lanternix::fetch
