// Text rules of the feed parser over a TinyXML tree whose texts are code-page
// bytes already (see feed_encoding.h), and the small byte-text helpers the
// fetch code shares. Pure functions; any thread may call them.
#pragma once

#include <string>
#include <string_view>

class TiXmlElement;

namespace lanternix::fetch {

// The value of the element's first child when that is a text node (CDATA
// included), otherwise empty: unescaped markup inside an element gives no text.
std::string ElementText(const TiXmlElement& element);

// The text of a description, content or summary. An element of type
// "application/xhtml+xml" or Atom's "xhtml" whose first child is markup gives
// the text pieces of that markup: those of the first child element's own
// content first, then every text node among its children, in order, without
// the markup. Any other element that holds markup (an HTML description the
// feed did not escape) gives its inner markup as written; otherwise
// ElementText.
std::string ContentText(const TiXmlElement& element);

// The text of a title, subtitle or rights element: of type "xhtml", all the
// text of its descendants in document order; otherwise ElementText.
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
