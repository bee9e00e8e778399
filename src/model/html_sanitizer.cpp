// The walk over gumbo's tree that writes an allowed copy of it. Decisions are
// made on the parsed tree, so entity tricks, odd spacing and broken markup are
// seen exactly as the browser will see them.
#include "model/html_sanitizer.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "model/html_escape.h"
#include "model/html_sanitizer_bound.h"
#include "platform/codepage.h"

namespace lanternix::model {
namespace {

// Deeper nesting than this is dropped: no page needs it and it bounds the walk.
constexpr int kMaxDepth = 200;

// Elements dropped together with everything inside them.
constexpr std::array kDropped = {
    GUMBO_TAG_SCRIPT,  GUMBO_TAG_STYLE,     GUMBO_TAG_OBJECT,   GUMBO_TAG_EMBED,    GUMBO_TAG_APPLET,
    GUMBO_TAG_IFRAME,  GUMBO_TAG_FRAME,     GUMBO_TAG_FRAMESET, GUMBO_TAG_NOFRAMES, GUMBO_TAG_NOSCRIPT,
    GUMBO_TAG_NOEMBED, GUMBO_TAG_META,      GUMBO_TAG_BASE,     GUMBO_TAG_LINK,     GUMBO_TAG_HEAD,
    GUMBO_TAG_TITLE,   GUMBO_TAG_TEMPLATE,  GUMBO_TAG_TEXTAREA, GUMBO_TAG_SELECT,   GUMBO_TAG_BUTTON,
    GUMBO_TAG_INPUT,   GUMBO_TAG_OPTION,    GUMBO_TAG_OPTGROUP, GUMBO_TAG_KEYGEN,   GUMBO_TAG_PARAM,
    GUMBO_TAG_XMP,     GUMBO_TAG_PLAINTEXT, GUMBO_TAG_VIDEO,    GUMBO_TAG_AUDIO,    GUMBO_TAG_SOURCE,
    GUMBO_TAG_TRACK,   GUMBO_TAG_CANVAS,    GUMBO_TAG_SVG,      GUMBO_TAG_MATH,     GUMBO_TAG_ISINDEX,
    GUMBO_TAG_BGSOUND,
};

// Elements written out (with allowed attributes only).
constexpr std::array kAllowed = {
    GUMBO_TAG_A,      GUMBO_TAG_ABBR,   GUMBO_TAG_ADDRESS,    GUMBO_TAG_ARTICLE, GUMBO_TAG_ASIDE,
    GUMBO_TAG_B,      GUMBO_TAG_BIG,    GUMBO_TAG_BLOCKQUOTE, GUMBO_TAG_BR,      GUMBO_TAG_CAPTION,
    GUMBO_TAG_CENTER, GUMBO_TAG_CITE,   GUMBO_TAG_CODE,       GUMBO_TAG_COL,     GUMBO_TAG_COLGROUP,
    GUMBO_TAG_DD,     GUMBO_TAG_DEL,    GUMBO_TAG_DFN,        GUMBO_TAG_DIV,     GUMBO_TAG_DL,
    GUMBO_TAG_DT,     GUMBO_TAG_EM,     GUMBO_TAG_FIGCAPTION, GUMBO_TAG_FIGURE,  GUMBO_TAG_FONT,
    GUMBO_TAG_FOOTER, GUMBO_TAG_H1,     GUMBO_TAG_H2,         GUMBO_TAG_H3,      GUMBO_TAG_H4,
    GUMBO_TAG_H5,     GUMBO_TAG_H6,     GUMBO_TAG_HEADER,     GUMBO_TAG_HR,      GUMBO_TAG_I,
    GUMBO_TAG_IMG,    GUMBO_TAG_INS,    GUMBO_TAG_KBD,        GUMBO_TAG_LI,      GUMBO_TAG_MARK,
    GUMBO_TAG_NAV,    GUMBO_TAG_OL,     GUMBO_TAG_P,          GUMBO_TAG_PRE,     GUMBO_TAG_Q,
    GUMBO_TAG_S,      GUMBO_TAG_SAMP,   GUMBO_TAG_SECTION,    GUMBO_TAG_SMALL,   GUMBO_TAG_SPAN,
    GUMBO_TAG_STRIKE, GUMBO_TAG_STRONG, GUMBO_TAG_SUB,        GUMBO_TAG_SUP,     GUMBO_TAG_TABLE,
    GUMBO_TAG_TBODY,  GUMBO_TAG_TD,     GUMBO_TAG_TFOOT,      GUMBO_TAG_TH,      GUMBO_TAG_THEAD,
    GUMBO_TAG_TIME,   GUMBO_TAG_TR,     GUMBO_TAG_TT,         GUMBO_TAG_U,       GUMBO_TAG_UL,
    GUMBO_TAG_VAR,    GUMBO_TAG_WBR,
};

// Attributes kept on any allowed element; href and src are checked apart.
constexpr std::array<std::string_view, 25> kAllowedAttributes = {
    "title",   "alt",     "align",  "valign", "width",    "height", "border", "cellpadding", "cellspacing",
    "colspan", "rowspan", "color",  "face",   "size",     "dir",    "lang",   "start",       "type",
    "bgcolor", "hspace",  "vspace", "nowrap", "datetime", "class",  "style"};

// Style texts that run code, bind behaviour or fetch something.
constexpr std::array<std::string_view, 9> kStyleTricks = {"expression", "javascript", "vbscript", "behavior", "binding",
                                                          "@import",    "url(",       "\\",       "/*"};

constexpr std::array kVoid = {GUMBO_TAG_BR, GUMBO_TAG_HR, GUMBO_TAG_IMG, GUMBO_TAG_WBR, GUMBO_TAG_COL};

template <typename List>
bool Contains(const List& list, GumboTag tag) {
  return std::find(list.begin(), list.end(), tag) != list.end();
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool IsAllowedStyle(std::string_view style) {
  std::string lower = Lower(style);
  std::erase_if(lower, [](char c) { return static_cast<unsigned char>(c) <= ' '; });
  return std::none_of(kStyleTricks.begin(), kStyleTricks.end(),
                      [&](std::string_view trick) { return lower.find(trick) != std::string::npos; });
}

// Properties that would lift a description above the page (a link covering
// the whole window, say); their declarations are taken out of the style.
constexpr std::array<std::string_view, 2> kPlacingProperties = {"position", "z-index"};

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

// The style without its placing declarations (escapes and comments, which
// could hide a property's name, never reach here: IsAllowedStyle refuses them).
std::string WithoutPlacing(std::string_view style) {
  std::string kept;
  for (std::size_t start = 0; start <= style.size();) {
    std::size_t end = style.find(';', start);
    if (end == std::string_view::npos) end = style.size();
    const std::string_view declaration = style.substr(start, end - start);
    const std::string name = Lower(Trimmed(declaration.substr(0, declaration.find(':'))));
    const bool placing =
        std::find(kPlacingProperties.begin(), kPlacingProperties.end(), name) != kPlacingProperties.end();
    if (!placing && !Trimmed(declaration).empty()) {
      if (!kept.empty()) kept += ';';
      kept += declaration;
    }
    start = end + 1;
  }
  return kept;
}

void AppendAttributes(std::string& out, const GumboElement& element) {
  for (unsigned i = 0; i < element.attributes.length; ++i) {
    const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
    const std::string name = Lower(attribute->name);
    std::string_view value = attribute->value;
    std::string style;
    bool keep = false;
    if (name == "href") {
      keep = element.tag == GUMBO_TAG_A && IsAllowedUrl(value, false);
    } else if (name == "src") {
      keep = element.tag == GUMBO_TAG_IMG && IsAllowedUrl(value, true);
    } else if (name == "style") {
      style = WithoutPlacing(value);
      value = style;
      keep = IsAllowedStyle(value) && !value.empty();
    } else {
      keep = std::find(kAllowedAttributes.begin(), kAllowedAttributes.end(), name) != kAllowedAttributes.end();
    }
    if (!keep) continue;
    out += ' ';
    out += name;
    out += "=\"";
    AppendHtmlEscaped(value, EscapedQuotes::kBoth, out);
    out += '"';
  }
}

// `inLink`: inside a link written out. A link inside a link (which gumbo's
// tree can hold after misnested markup) is written as its content only, as
// the browser would take the inner start tag for the end of the outer link
// and build another page than the one checked here.
void Walk(std::string& out, const GumboNode& node, int depth, bool inLink);

void WalkChildren(std::string& out, const GumboVector& children, int depth, bool inLink) {
  for (unsigned i = 0; i < children.length; ++i)
    Walk(out, *static_cast<const GumboNode*>(children.data[i]), depth + 1, inLink);
}

void Walk(std::string& out, const GumboNode& node, int depth, bool inLink) {
  if (depth > kMaxDepth) return;
  switch (node.type) {
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_CDATA:
    case GUMBO_NODE_WHITESPACE:
      AppendHtmlEscaped(node.v.text.text, EscapedQuotes::kNone, out);
      return;
    case GUMBO_NODE_DOCUMENT:
      WalkChildren(out, node.v.document.children, depth, inLink);
      return;
    case GUMBO_NODE_COMMENT:
      return;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE:
      break;
  }
  const GumboElement& element = node.v.element;
  if (element.tag_namespace != GUMBO_NAMESPACE_HTML || Contains(kDropped, element.tag)) return;
  if (!Contains(kAllowed, element.tag) || (inLink && element.tag == GUMBO_TAG_A)) {
    WalkChildren(out, element.children, depth, inLink);
    return;
  }
  const char* tag = gumbo_normalized_tagname(element.tag);
  out += '<';
  out += tag;
  AppendAttributes(out, element);
  // Pictures far down a long page load when scrolled to, so the page is
  // ready without waiting for every picture of the channel.
  if (element.tag == GUMBO_TAG_IMG) out += " loading=\"lazy\"";
  out += '>';
  if (Contains(kVoid, element.tag)) return;
  WalkChildren(out, element.children, depth, inLink || element.tag == GUMBO_TAG_A);
  out += "</";
  out += tag;
  out += '>';
}

}  // namespace

bool IsAllowedUrl(std::string_view url, bool image) {
  // Browsers ignore tabs, line breaks and leading control characters and
  // spaces in an address; so must the check.
  std::string cleaned;
  for (char c : url)
    if (static_cast<unsigned char>(c) > ' ' || (c == ' ' && !cleaned.empty())) cleaned += c;
  const std::string lower = Lower(cleaned);
  if (lower.starts_with("http://") || lower.starts_with("https://")) return true;
  return image && lower.starts_with("data:image/");
}

namespace {

// gumbo's tree of the fragment, written through the allow-list.
std::string CleanParsed(std::string_view html) {
  GumboOptions options = kGumboDefaultOptions;
  // Each error record copies the stack of open elements; none are read here.
  options.max_errors = 0;
  options.fragment_context = GUMBO_TAG_DIV;
  options.fragment_namespace = GUMBO_NAMESPACE_HTML;
  GumboOutput* output = gumbo_parse_with_options(&options, html.data(), html.size());
  std::string out;
  out.reserve(html.size());
  if (output->root->type == GUMBO_NODE_ELEMENT) WalkChildren(out, output->root->v.element.children, 0, false);
  gumbo_destroy_output(&options, output);
  return out;
}

}  // namespace

std::string SanitizeHtmlUtf8(std::string_view html) {
  // Past the bounds gumbo would take time (and memory) that grows with the
  // square of the markup: the reader sees the description's text instead. That
  // text holds no tags, so gumbo reads it at once; it is cleaned like any
  // other, and cleaning the result again gives the same page.
  if (!HtmlWithinBounds(html)) return CleanParsed(HtmlPlainText(html));
  return CleanParsed(html);
}

std::string SanitizeHtml(std::string_view codePageHtml) {
  // The markup's structure is ASCII, which the code page keeps byte for byte,
  // so the bounds are measured on the bytes as they are, and past them the
  // plain text is taken from those bytes before the conversion.
  const bool within = HtmlWithinBounds(codePageHtml);
  const std::string utf8 =
      platform::CodePageToUtf8(within ? codePageHtml : std::string_view(HtmlPlainText(codePageHtml)));
  return platform::Utf8ToCodePage(within ? SanitizeHtmlUtf8(utf8) : CleanParsed(utf8));
}

}  // namespace lanternix::model
