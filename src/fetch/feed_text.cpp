/*
 * Turns the children of a parsed feed element into strings: plain text, title text, or HTML for a
 * description or content. Text and CDATA nodes are read through NodeText, which swaps a
 * placeholder left by the markup scan for the section's real text. It finds that scan through a
 * per-thread pointer, so a CdataScope must be alive on the calling thread while a tree with
 * placeholders is read. ContentText picks between reprinting child markup, decoding base64 and
 * joining text.
 */
#include "fetch/feed_text.h"

#include <sodium.h>
#include <tinyxml.h>

#include <charconv>
#include <optional>

#include "fetch/feed_markup_scan.h"
#include "model/html_escape.h"
#include "platform/codepage.h"

namespace lanternix::fetch {
namespace {

using model::AppendHtmlEscaped;
using model::EscapedQuotes;

// Not owned: the ScannedMarkup must outlive the scope that set this pointer.
thread_local const ScannedMarkup* currentSections = nullptr;

// Unlike std::tolower, this ignores the locale and is defined for negative char values, which
// bytes above 0x7F become where char is signed.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Atom's "xhtml" type, its media type, or Atom 0.3's mode "xml".
bool HasXhtmlType(const TiXmlElement& element) {
  const char* type = element.Attribute("type");
  if (type != nullptr && (EqualsNoCase(type, "application/xhtml+xml") || EqualsNoCase(type, "xhtml"))) return true;
  const char* mode = element.Attribute("mode");
  return mode != nullptr && EqualsNoCase(TrimWhiteSpace(mode), "xml");
}

// Looks at direct children only. Escaped markup such as "&lt;b&gt;" is a text node after parsing
// and does not count.
bool HoldsElement(const TiXmlElement& element) {
  for (const TiXmlNode* node = element.FirstChild(); node != nullptr; node = node->NextSibling())
    if (node->ToElement() != nullptr) return true;
  return false;
}

// Joins the pieces without a separator: "a<b>b</b>c" gives "abc".
void GatherAllText(const TiXmlNode& node, std::string& out) {
  for (const TiXmlNode* child = node.FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (const TiXmlText* text = child->ToText())
      out += NodeText(*text);
    else if (child->ToElement() != nullptr)
      GatherAllText(*child, out);
  }
}

// The element Atom wraps xhtml content in: its only child element when that
// is a division, else the content element itself.
const TiXmlElement& XhtmlBody(const TiXmlElement& element) {
  const TiXmlElement* only = nullptr;
  for (const TiXmlNode* node = element.FirstChild(); node != nullptr; node = node->NextSibling()) {
    if (const TiXmlText* text = node->ToText()) {
      // Text beside the division belongs to the content, so the whole element is then printed.
      // Blank text between tags is ignored, but a CDATA node counts even when blank.
      if (text->CDATA() || !TrimWhiteSpace(text->ValueStr()).empty()) return element;
    } else if (const TiXmlElement* child = node->ToElement()) {
      if (only != nullptr) return element;
      only = child;
    }
  }
  if (only == nullptr || only->ValueStr() != "div") return element;
  return *only;
}

// Atom 0.3 marks base64 content by its mode, Atom 1.0 by a media type that is
// neither text nor XML.
bool IsBase64Content(const TiXmlElement& element) {
  if (const char* mode = element.Attribute("mode"); mode != nullptr && EqualsNoCase(TrimWhiteSpace(mode), "base64"))
    return true;
  const char* type = element.Attribute("type");
  if (type == nullptr) return false;
  const std::string media = AsciiLowercase(TrimWhiteSpace(type));
  // Values without a slash, such as "html" or "text", are Atom's own keywords and not media types.
  if (media.find('/') == std::string::npos) return false;
  const std::string_view view = media;
  // The search for "xml;" catches a type with parameters, such as "application/atom+xml;
  // charset=utf-8", which neither ending matches.
  const bool xml = view.ends_with("/xml") || view.ends_with("+xml") || view.find("xml;") != std::string_view::npos;
  return !view.starts_with("text/") && !xml;
}

// The bytes of base64 text; a UTF-8 result (the feed's own encoding, mostly)
// becomes code-page text. Text that is no base64 is kept as written.
std::string DecodedBase64Text(const std::string& text) {
  // Room for the decoded bytes, with the extra 3 covering an unpadded tail: 7 characters give 1 *
  // 3 + 3 = 6 bytes of room for 5 decoded ones.
  std::string bytes(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  bool decoded = false;
  // Each variant rejects the other's padding, so both are tried. Given an end pointer, sodium
  // reports success even if it stops at a foreign character; comparing end with the text's end is
  // what rejects "QUJD!".
  for (int variant : {sodium_base64_VARIANT_ORIGINAL, sodium_base64_VARIANT_ORIGINAL_NO_PADDING}) {
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                          " \t\r\n", &length, &end, variant) == 0 &&
        end == text.data() + text.size()) {
      decoded = true;
      break;
    }
  }
  if (!decoded) return text;
  bytes.resize(length);
  // Serves as a validity test: only bytes that come back unchanged are taken as UTF-8. Any others
  // are returned undecoded, as they are.
  const std::optional<std::string> utf8 = platform::ConvertEncoding(bytes, "UTF-8", "UTF-8");
  if (utf8 && *utf8 == bytes) return platform::Utf8ToCodePage(bytes);
  return bytes;
}

// The section that a CDATA node of the scanned markup stands for, or nullptr
// when the node holds its own text.
const CdataSection* TakenOutSection(const TiXmlText& text) {
  const std::string& value = text.ValueStr();
  // A placeholder is kCdataMark followed by a decimal index into sectionIndex: the mark and "12"
  // name section 12. With trailing characters or an index out of range, the node counts as
  // ordinary CDATA.
  if (!text.CDATA() || currentSections == nullptr || value.size() < 2 || value.front() != kCdataMark) return nullptr;
  std::size_t index = 0;
  const auto [end, error] = std::from_chars(value.data() + 1, value.data() + value.size(), index);
  const std::vector<CdataSection>& sections = currentSections->sectionIndex;
  if (error != std::errc() || end != value.data() + value.size() || index >= sections.size()) return nullptr;
  return &sections[index];
}

// Recursion is bounded by the nesting limit every feed passed before parsing.
void PrintChildren(const TiXmlNode& parent, std::string& out) {
  for (const TiXmlNode* node = parent.FirstChild(); node != nullptr; node = node->NextSibling()) {
    if (const TiXmlText* text = node->ToText()) {
      // The parser has already resolved entities in plain text, so it is escaped again, or "&lt;"
      // would turn into a tag. Sections with their text flag set are escaped too; other CDATA goes
      // out raw.
      if (!text->CDATA())
        AppendHtmlEscaped(text->ValueStr(), EscapedQuotes::kNone, out);
      else if (const CdataSection* section = TakenOutSection(*text); section != nullptr && section->text)
        AppendHtmlEscaped(NodeText(*text), EscapedQuotes::kNone, out);
      else
        out += NodeText(*text);
      continue;
    }
    const TiXmlElement* element = node->ToElement();
    if (element == nullptr) continue;
    out += '<';
    out += element->ValueStr();
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next()) {
      out += ' ';
      out += attribute->NameTStr();
      // Values are printed in double quotes whatever the feed used, so double quotes inside them
      // must be escaped.
      out += "=\"";
      AppendHtmlEscaped(attribute->ValueStr(), EscapedQuotes::kDouble, out);
      out += '"';
    }
    if (element->FirstChild() == nullptr) {
      out += "/>";
      continue;
    }
    out += '>';
    PrintChildren(*element, out);
    out += "</";
    out += element->ValueStr();
    out += '>';
  }
}

}  // namespace

// The initialiser saves the outer pointer before the body replaces it. Scopes must therefore end
// in reverse order, on the thread that created them.
CdataScope::CdataScope(const ScannedMarkup* sections) : previous_(currentSections) { currentSections = sections; }

CdataScope::~CdataScope() { currentSections = previous_; }

// The view points into the node or into the scanned markup, and is valid only while that owner
// lives unchanged.
std::string_view NodeText(const TiXmlText& text) {
  const CdataSection* section = TakenOutSection(text);
  if (section == nullptr) return text.ValueStr();
  return std::string_view(currentSections->sections).substr(section->offset, section->length);
}

std::string InnerMarkup(const TiXmlElement& element) {
  std::string out;
  PrintChildren(element, out);
  return out;
}

std::string TitleText(const TiXmlElement& element) {
  if (!HoldsElement(element)) return ElementText(element);
  std::string out;
  GatherAllText(element, out);
  return out;
}

std::string ElementText(const TiXmlElement& element) {
  std::string out;
  for (const TiXmlNode* node = element.FirstChild(); node != nullptr; node = node->NextSibling())
    if (const TiXmlText* text = node->ToText()) out += NodeText(*text);
  return out;
}

// A leading comment or element gives an empty result even if text follows, where ElementText would
// return that text.
std::string FirstText(const TiXmlElement& element) {
  const TiXmlNode* first = element.FirstChild();
  if (first == nullptr || first->ToText() == nullptr) return {};
  return std::string(NodeText(*first->ToText()));
}

std::string ContentText(const TiXmlElement& element) {
  if (HasXhtmlType(element)) {
    // Parsing turned "a &lt; b" into "a < b"; escaping restores the HTML form.
    if (!HoldsElement(element)) {
      std::string out;
      AppendHtmlEscaped(ElementText(element), EscapedQuotes::kNone, out);
      return out;
    }
    return InnerMarkup(XhtmlBody(element));
  }
  // Tested before base64, since an element with child elements cannot be plain base64 text.
  if (HoldsElement(element)) return InnerMarkup(element);
  if (IsBase64Content(element)) return DecodedBase64Text(ElementText(element));
  return ElementText(element);
}

std::string WithoutFontElement(std::string title) {
  constexpr std::string_view kOpen = "<font";
  constexpr std::string_view kClose = "</font>";
  const std::string_view text = title;
  // The size test must come first: for a shorter title the subtraction below would wrap and substr
  // would throw.
  if (text.size() < kClose.size() || !EqualsNoCase(text.substr(0, kOpen.size()), kOpen) ||
      !EqualsNoCase(text.substr(text.size() - kClose.size()), kClose)) {
    return title;
  }
  // A ">" is sure to be found, as the title ends in one. For "<font color="red">New</font>"
  // afterOpen is 18 and lastOpen 21, leaving "New".
  const std::size_t afterOpen = text.find('>') + 1;
  const std::size_t lastOpen = text.rfind('<');
  // In "<font</font>" the first ">" is the closing tag's own, so nothing lies between.
  if (afterOpen >= lastOpen) return {};
  return std::string(text.substr(afterOpen, lastOpen - afterOpen));
}

// Returns a view into the argument's bytes, so the result must not outlive them.
std::string_view TrimWhiteSpace(std::string_view text) {
  while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

std::string AsciiLowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

// Removes one mark at most; text shorter than three bytes cannot match and is returned as it is.
std::string_view WithoutByteOrderMark(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

}  // namespace lanternix::fetch
