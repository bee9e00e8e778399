// One pass over the markup: a tokenizer that ends each construct where
// gumbo's does, and a stack of open elements closed by gumbo's main rules.
#include "model/html_sanitizer_bound.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

namespace lanternix::model {
namespace {

// Tag sets as tables, looked up once per stack entry.
using Tags = std::array<bool, GUMBO_TAG_LAST + 1>;

constexpr Tags Set(std::initializer_list<GumboTag> tags) {
  Tags set{};
  for (const GumboTag tag : tags) set[tag] = true;
  return set;
}

bool IsIn(GumboTag tag, const Tags& tags) { return tags[tag]; }

constexpr Tags kVoid =
    Set({GUMBO_TAG_AREA,   GUMBO_TAG_BASE,   GUMBO_TAG_BASEFONT, GUMBO_TAG_BGSOUND, GUMBO_TAG_BR,
         GUMBO_TAG_COL,    GUMBO_TAG_EMBED,  GUMBO_TAG_HR,       GUMBO_TAG_IMG,     GUMBO_TAG_IMAGE,
         GUMBO_TAG_INPUT,  GUMBO_TAG_KEYGEN, GUMBO_TAG_LINK,     GUMBO_TAG_META,    GUMBO_TAG_PARAM,
         GUMBO_TAG_SOURCE, GUMBO_TAG_TRACK,  GUMBO_TAG_WBR,      GUMBO_TAG_FRAME,   GUMBO_TAG_ISINDEX});
// Formatting elements stay in gumbo's list when another end tag closes them,
// and are opened again before the next text.
constexpr Tags kFormatting =
    Set({GUMBO_TAG_A, GUMBO_TAG_B, GUMBO_TAG_BIG, GUMBO_TAG_CODE, GUMBO_TAG_EM, GUMBO_TAG_FONT, GUMBO_TAG_I,
         GUMBO_TAG_NOBR, GUMBO_TAG_S, GUMBO_TAG_SMALL, GUMBO_TAG_STRIKE, GUMBO_TAG_STRONG, GUMBO_TAG_TT, GUMBO_TAG_U});
constexpr Tags kSpecial =
    Set({GUMBO_TAG_ADDRESS,   GUMBO_TAG_APPLET,   GUMBO_TAG_AREA,     GUMBO_TAG_ARTICLE,    GUMBO_TAG_ASIDE,
         GUMBO_TAG_BASE,      GUMBO_TAG_BASEFONT, GUMBO_TAG_BGSOUND,  GUMBO_TAG_BLOCKQUOTE, GUMBO_TAG_BODY,
         GUMBO_TAG_BR,        GUMBO_TAG_BUTTON,   GUMBO_TAG_CAPTION,  GUMBO_TAG_CENTER,     GUMBO_TAG_COL,
         GUMBO_TAG_COLGROUP,  GUMBO_TAG_DD,       GUMBO_TAG_DETAILS,  GUMBO_TAG_DIR,        GUMBO_TAG_DIV,
         GUMBO_TAG_DL,        GUMBO_TAG_DT,       GUMBO_TAG_EMBED,    GUMBO_TAG_FIELDSET,   GUMBO_TAG_FIGCAPTION,
         GUMBO_TAG_FIGURE,    GUMBO_TAG_FOOTER,   GUMBO_TAG_FORM,     GUMBO_TAG_FRAME,      GUMBO_TAG_FRAMESET,
         GUMBO_TAG_H1,        GUMBO_TAG_H2,       GUMBO_TAG_H3,       GUMBO_TAG_H4,         GUMBO_TAG_H5,
         GUMBO_TAG_H6,        GUMBO_TAG_HEAD,     GUMBO_TAG_HEADER,   GUMBO_TAG_HGROUP,     GUMBO_TAG_HR,
         GUMBO_TAG_HTML,      GUMBO_TAG_IFRAME,   GUMBO_TAG_IMG,      GUMBO_TAG_INPUT,      GUMBO_TAG_ISINDEX,
         GUMBO_TAG_LI,        GUMBO_TAG_LINK,     GUMBO_TAG_LISTING,  GUMBO_TAG_MAIN,       GUMBO_TAG_MARQUEE,
         GUMBO_TAG_MENU,      GUMBO_TAG_META,     GUMBO_TAG_NAV,      GUMBO_TAG_NOEMBED,    GUMBO_TAG_NOFRAMES,
         GUMBO_TAG_NOSCRIPT,  GUMBO_TAG_OBJECT,   GUMBO_TAG_OL,       GUMBO_TAG_P,          GUMBO_TAG_PARAM,
         GUMBO_TAG_PLAINTEXT, GUMBO_TAG_PRE,      GUMBO_TAG_SCRIPT,   GUMBO_TAG_SECTION,    GUMBO_TAG_SELECT,
         GUMBO_TAG_SOURCE,    GUMBO_TAG_STYLE,    GUMBO_TAG_SUMMARY,  GUMBO_TAG_TABLE,      GUMBO_TAG_TBODY,
         GUMBO_TAG_TD,        GUMBO_TAG_TEMPLATE, GUMBO_TAG_TEXTAREA, GUMBO_TAG_TFOOT,      GUMBO_TAG_TH,
         GUMBO_TAG_THEAD,     GUMBO_TAG_TITLE,    GUMBO_TAG_TR,       GUMBO_TAG_TRACK,      GUMBO_TAG_UL,
         GUMBO_TAG_WBR,       GUMBO_TAG_XMP});
// Elements whose start tag closes an open paragraph.
constexpr Tags kClosesParagraph =
    Set({GUMBO_TAG_ADDRESS,    GUMBO_TAG_ARTICLE, GUMBO_TAG_ASIDE,     GUMBO_TAG_BLOCKQUOTE, GUMBO_TAG_CENTER,
         GUMBO_TAG_DETAILS,    GUMBO_TAG_DIR,     GUMBO_TAG_DIV,       GUMBO_TAG_DL,         GUMBO_TAG_FIELDSET,
         GUMBO_TAG_FIGCAPTION, GUMBO_TAG_FIGURE,  GUMBO_TAG_FOOTER,    GUMBO_TAG_HEADER,     GUMBO_TAG_HGROUP,
         GUMBO_TAG_MAIN,       GUMBO_TAG_MENU,    GUMBO_TAG_NAV,       GUMBO_TAG_OL,         GUMBO_TAG_P,
         GUMBO_TAG_SECTION,    GUMBO_TAG_SUMMARY, GUMBO_TAG_UL,        GUMBO_TAG_H1,         GUMBO_TAG_H2,
         GUMBO_TAG_H3,         GUMBO_TAG_H4,      GUMBO_TAG_H5,        GUMBO_TAG_H6,         GUMBO_TAG_PRE,
         GUMBO_TAG_LISTING,    GUMBO_TAG_FORM,    GUMBO_TAG_PLAINTEXT, GUMBO_TAG_HR,         GUMBO_TAG_XMP,
         GUMBO_TAG_LI,         GUMBO_TAG_DD,      GUMBO_TAG_DT,        GUMBO_TAG_TABLE});
// Start tags before which gumbo does not reopen formatting elements.
constexpr Tags kKeepsFormattingClosed =
    Set({GUMBO_TAG_ADDRESS,    GUMBO_TAG_ARTICLE,  GUMBO_TAG_ASIDE,     GUMBO_TAG_BLOCKQUOTE, GUMBO_TAG_CENTER,
         GUMBO_TAG_DETAILS,    GUMBO_TAG_DIR,      GUMBO_TAG_DIV,       GUMBO_TAG_DL,         GUMBO_TAG_FIELDSET,
         GUMBO_TAG_FIGCAPTION, GUMBO_TAG_FIGURE,   GUMBO_TAG_FOOTER,    GUMBO_TAG_HEADER,     GUMBO_TAG_HGROUP,
         GUMBO_TAG_MAIN,       GUMBO_TAG_MENU,     GUMBO_TAG_NAV,       GUMBO_TAG_OL,         GUMBO_TAG_P,
         GUMBO_TAG_SECTION,    GUMBO_TAG_SUMMARY,  GUMBO_TAG_UL,        GUMBO_TAG_H1,         GUMBO_TAG_H2,
         GUMBO_TAG_H3,         GUMBO_TAG_H4,       GUMBO_TAG_H5,        GUMBO_TAG_H6,         GUMBO_TAG_PRE,
         GUMBO_TAG_LISTING,    GUMBO_TAG_FORM,     GUMBO_TAG_PLAINTEXT, GUMBO_TAG_HR,         GUMBO_TAG_LI,
         GUMBO_TAG_DD,         GUMBO_TAG_DT,       GUMBO_TAG_TABLE,     GUMBO_TAG_TEXTAREA,   GUMBO_TAG_IFRAME,
         GUMBO_TAG_NOEMBED,    GUMBO_TAG_NOFRAMES, GUMBO_TAG_STYLE,     GUMBO_TAG_SCRIPT,     GUMBO_TAG_TITLE,
         GUMBO_TAG_CAPTION,    GUMBO_TAG_COL,      GUMBO_TAG_COLGROUP,  GUMBO_TAG_TBODY,      GUMBO_TAG_TFOOT,
         GUMBO_TAG_THEAD,      GUMBO_TAG_TD,       GUMBO_TAG_TH,        GUMBO_TAG_TR,         GUMBO_TAG_BASE,
         GUMBO_TAG_LINK,       GUMBO_TAG_META,     GUMBO_TAG_HEAD,      GUMBO_TAG_BODY,       GUMBO_TAG_HTML,
         GUMBO_TAG_FRAMESET});
constexpr Tags kHeadings = Set({GUMBO_TAG_H1, GUMBO_TAG_H2, GUMBO_TAG_H3, GUMBO_TAG_H4, GUMBO_TAG_H5, GUMBO_TAG_H6});
constexpr Tags kScopeEnd = Set({GUMBO_TAG_APPLET, GUMBO_TAG_CAPTION, GUMBO_TAG_HTML, GUMBO_TAG_TABLE, GUMBO_TAG_TD,
                                GUMBO_TAG_TH, GUMBO_TAG_MARQUEE, GUMBO_TAG_OBJECT, GUMBO_TAG_TEMPLATE});
constexpr Tags kButtonScopeEnd =
    Set({GUMBO_TAG_APPLET, GUMBO_TAG_CAPTION, GUMBO_TAG_HTML, GUMBO_TAG_TABLE, GUMBO_TAG_TD, GUMBO_TAG_TH,
         GUMBO_TAG_MARQUEE, GUMBO_TAG_OBJECT, GUMBO_TAG_TEMPLATE, GUMBO_TAG_BUTTON});
constexpr Tags kListScopeEnd =
    Set({GUMBO_TAG_APPLET, GUMBO_TAG_CAPTION, GUMBO_TAG_HTML, GUMBO_TAG_TABLE, GUMBO_TAG_TD, GUMBO_TAG_TH,
         GUMBO_TAG_MARQUEE, GUMBO_TAG_OBJECT, GUMBO_TAG_TEMPLATE, GUMBO_TAG_OL, GUMBO_TAG_UL});
constexpr Tags kTableParts = Set({GUMBO_TAG_TABLE, GUMBO_TAG_TR, GUMBO_TAG_TD, GUMBO_TAG_TH, GUMBO_TAG_TBODY,
                                  GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT, GUMBO_TAG_CAPTION});
constexpr Tags kInnerTableParts = Set({GUMBO_TAG_TR, GUMBO_TAG_TD, GUMBO_TAG_TH, GUMBO_TAG_TBODY, GUMBO_TAG_THEAD,
                                       GUMBO_TAG_TFOOT, GUMBO_TAG_CAPTION, GUMBO_TAG_COL, GUMBO_TAG_COLGROUP});
constexpr Tags kTableContext = Set({GUMBO_TAG_TABLE, GUMBO_TAG_TBODY, GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT, GUMBO_TAG_TR,
                                    GUMBO_TAG_TD, GUMBO_TAG_TH, GUMBO_TAG_TEMPLATE, GUMBO_TAG_HTML});
constexpr Tags kTableSections = Set({GUMBO_TAG_TBODY, GUMBO_TAG_THEAD, GUMBO_TAG_TFOOT});
constexpr Tags kTableScopeEnd = Set({GUMBO_TAG_HTML, GUMBO_TAG_TABLE, GUMBO_TAG_TEMPLATE});
// Elements whose close clears gumbo's formatting list back to them.
constexpr Tags kMarkers = Set({GUMBO_TAG_TD, GUMBO_TAG_TH, GUMBO_TAG_CAPTION, GUMBO_TAG_APPLET, GUMBO_TAG_OBJECT,
                               GUMBO_TAG_MARQUEE, GUMBO_TAG_TEMPLATE});
// Foreign elements whose children are read as HTML.
constexpr Tags kSvgIntegrationPoints = Set({GUMBO_TAG_FOREIGNOBJECT, GUMBO_TAG_DESC, GUMBO_TAG_TITLE});
constexpr Tags kMathIntegrationPoints = Set({GUMBO_TAG_MI, GUMBO_TAG_MO, GUMBO_TAG_MN, GUMBO_TAG_MS, GUMBO_TAG_MTEXT});

enum class Space { kHtml, kSvg, kMath };

enum class RawText { kNone, kEscapable, kPlain, kScript, kToTheEnd };

RawText RawTextOf(GumboTag tag) {
  if (tag == GUMBO_TAG_TITLE || tag == GUMBO_TAG_TEXTAREA) return RawText::kEscapable;
  if (tag == GUMBO_TAG_STYLE || tag == GUMBO_TAG_XMP || tag == GUMBO_TAG_IFRAME || tag == GUMBO_TAG_NOEMBED ||
      tag == GUMBO_TAG_NOFRAMES)
    return RawText::kPlain;
  if (tag == GUMBO_TAG_SCRIPT) return RawText::kScript;
  if (tag == GUMBO_TAG_PLAINTEXT) return RawText::kToTheEnd;
  return RawText::kNone;
}

char Lower(char c);

// The raw-text kind of an element by its name as written, without the tag
// lookup (the plain text reads every tag).
RawText RawTextOfName(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, RawText>, 9> kNames = {{{"title", RawText::kEscapable},
                                                                                  {"textarea", RawText::kEscapable},
                                                                                  {"style", RawText::kPlain},
                                                                                  {"xmp", RawText::kPlain},
                                                                                  {"iframe", RawText::kPlain},
                                                                                  {"noembed", RawText::kPlain},
                                                                                  {"noframes", RawText::kPlain},
                                                                                  {"script", RawText::kScript},
                                                                                  {"plaintext", RawText::kToTheEnd}}};
  if (name.size() < 3 || name.size() > 9) return RawText::kNone;
  switch (Lower(name[0])) {
    case 't':
    case 's':
    case 'x':
    case 'i':
    case 'n':
    case 'p':
      break;
    default:
      return RawText::kNone;
  }
  for (const auto& [known, kind] : kNames) {
    if (known.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; same && i < name.size(); ++i) same = Lower(name[i]) == known[i];
    if (same) return kind;
  }
  return RawText::kNone;
}

// Bytes that end a tag's name: blanks, "/" and ">".
constexpr std::array<bool, 256> kEndsTagName = [] {
  std::array<bool, 256> ends{};
  for (const unsigned char c : {' ', '\t', '\n', '\f', '\r', '/', '>'}) ends[c] = true;
  return ends;
}();

bool IsTagSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool IsAsciiAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

struct OpenElement {
  GumboTag tag;
  std::string name;  // lower case; tells unknown elements apart
  bool foreign;
  Space space;
  std::size_t reopenableBefore;  // for markers: the list's length when they opened
  int order;                     // for formatting elements: their place in gumbo's list
};

// A formatting element closed by another element's end tag.
struct Reopenable {
  GumboTag tag;
  int order;
};

struct Tag {
  std::string_view name;  // as written; empty when the text ends inside the tag
  bool end = false;
  bool selfClosing = false;
};

class HtmlScan {
 public:
  HtmlScan(std::string_view in, int limit, std::string* text) : in_(in), limit_(limit), text_(text) {}

  int Run() {
    while (pos_ < in_.size() && (text_ || Within())) {
      const std::size_t lt = in_[pos_] == '<' ? pos_ : in_.find('<', pos_);
      const std::size_t end = lt == std::string_view::npos ? in_.size() : lt;
      Text(pos_, end);
      if (end > pos_ && !text_ && !reopenable_.empty() && !TopIsForeign()) Reopen();
      pos_ = end;
      if (pos_ < in_.size() && !(text_ && SkippedPlainTag())) Markup();
    }
    return deepest_;
  }

 public:
  bool Within() const { return deepest_ <= limit_ && tags_ <= kMaxCleanedHtmlTags; }

 private:
  unsigned char At(std::size_t pos) const { return pos < in_.size() ? static_cast<unsigned char>(in_[pos]) : 0; }
  bool StartsWithNoCase(std::size_t pos, std::string_view s) const {
    if (pos > in_.size() || in_.size() - pos < s.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
      if (Lower(in_[pos + i]) != s[i]) return false;
    return true;
  }
  std::size_t After(std::string_view terminator, std::size_t from) const {
    const std::size_t found = in_.find(terminator, from);
    return found == std::string_view::npos ? in_.size() : found + terminator.size();
  }

  void Text(std::size_t from, std::size_t to) {
    if (!text_) return;
    for (std::size_t i = from; i < to; ++i) {
      switch (in_[i]) {
        case '<':
          *text_ += "&lt;";
          break;
        case '>':
          *text_ += "&gt;";
          break;
        case '"':
          *text_ += "&quot;";
          break;
        case '\'':
          *text_ += "&#39;";
          break;
        case '\0':
          break;
        default:
          *text_ += in_[i];
      }
    }
  }

  // For the plain text, the common "<name>" and "</name>" of an element that
  // holds no raw text are stepped over at once; false leaves the rest to Markup.
  bool SkippedPlainTag() {
    const char* at = in_.data() + pos_ + 1;
    const char* const end = in_.data() + in_.size();
    const bool endTag = at < end && *at == '/';
    if (endTag) ++at;
    if (at >= end || !IsAsciiAlpha(static_cast<unsigned char>(*at))) return false;
    const char* const name = at;
    while (at < end && !kEndsTagName[static_cast<unsigned char>(*at)]) ++at;
    if (at >= end || *at != '>') return false;
    if (!endTag && RawTextOfName(std::string_view(name, static_cast<std::size_t>(at - name))) != RawText::kNone)
      return false;
    pos_ = static_cast<std::size_t>(at + 1 - in_.data());
    return true;
  }

  // At "<": what gumbo's tag open state makes of it.
  void Markup() {
    const unsigned char next = At(pos_ + 1);
    if (next == '!') {
      Declaration(pos_ + 2);
    } else if (next == '/') {
      const unsigned char first = At(pos_ + 2);
      if (IsAsciiAlpha(first)) {
        pos_ += 2;
        Handle(ReadTag(true));
      } else if (first == '>') {
        pos_ += 3;
      } else if (first == 0 && pos_ + 2 >= in_.size()) {
        Text(pos_, in_.size());
        pos_ = in_.size();
      } else {
        pos_ = After(">", pos_ + 2);  // a bogus comment
      }
    } else if (IsAsciiAlpha(next)) {
      ++pos_;
      Handle(ReadTag(false));
    } else if (next == '?') {
      pos_ = After(">", pos_ + 1);
    } else {
      Text(pos_, pos_ + 1);
      ++pos_;
    }
  }

  // "<!": a comment, a document type, CDATA in foreign content, else a bogus
  // comment; each ends where gumbo's comment and doctype states end it.
  void Declaration(std::size_t from) {
    if (in_.substr(from, 2) == "--") {
      const std::size_t body = from + 2;
      if (At(body) == '>') {
        pos_ = body + 1;
      } else if (At(body) == '-' && At(body + 1) == '>') {
        pos_ = body + 2;
      } else {
        pos_ = std::min(After("-->", body), After("--!>", body));
      }
    } else if (in_.substr(from, 7) == "[CDATA[" && !stack_.empty() && stack_.back().foreign) {
      const std::size_t close = in_.find("]]>", from + 7);
      const std::size_t end = close == std::string_view::npos ? in_.size() : close;
      Text(from + 7, end);
      pos_ = close == std::string_view::npos ? in_.size() : close + 3;
    } else {
      pos_ = After(">", from);  // a document type or a bogus comment
    }
  }

  // A tag from its name to its ">" through gumbo's attribute states; a tag the
  // text ends inside is no tag.
  Tag ReadTag(bool end) {
    Tag tag;
    tag.end = end;
    const std::size_t start = pos_;
    while (pos_ < in_.size() && !IsTagSpace(At(pos_)) && in_[pos_] != '/' && in_[pos_] != '>') ++pos_;
    tag.name = in_.substr(start, pos_ - start);
    if (At(pos_) == '>') {  // the common case: no attributes
      ++pos_;
      return tag;
    }
    enum { kBeforeName, kName, kAfterName, kBeforeValue, kUnquoted, kAfterQuoted } state = kBeforeName;
    while (pos_ < in_.size()) {
      const unsigned char c = At(pos_);
      if (state == kBeforeValue && (c == '"' || c == '\'')) {
        const std::size_t close = in_.find(static_cast<char>(c), pos_ + 1);
        if (close == std::string_view::npos) break;
        pos_ = close + 1;
        state = kAfterQuoted;
        continue;
      }
      ++pos_;
      if (c == '>') return tag;
      if (IsTagSpace(c)) {
        if (state == kName) state = kAfterName;
        if (state == kUnquoted || state == kAfterQuoted) state = kBeforeName;
        continue;
      }
      if (c == '/' && state != kUnquoted && state != kBeforeValue) {
        if (At(pos_) == '>') {
          ++pos_;
          tag.selfClosing = true;
          return tag;
        }
        state = kBeforeName;
        continue;
      }
      if (c == '=' && (state == kName || state == kAfterName)) {
        state = kBeforeValue;
        continue;
      }
      if (state == kBeforeValue) {
        state = kUnquoted;
      } else if (state != kUnquoted) {
        state = kName;
      }
    }
    pos_ = in_.size();
    tag.name = {};
    return tag;
  }

  void Handle(const Tag& tag) {
    if (tag.name.empty()) return;
    if (text_) {
      // The plain text needs no tree: only where raw text starts and ends.
      const RawText raw = tag.end ? RawText::kNone : RawTextOfName(tag.name);
      if (raw != RawText::kNone) {
        std::string name(tag.name);
        for (char& c : name) c = Lower(c);
        SkipRawText(raw, name);
      }
      return;
    }
    std::string name(tag.name);
    for (char& c : name) c = Lower(c);
    const GumboTag id = gumbo_tagn_enum(name.data(), static_cast<unsigned>(name.size()));
    if (tag.end) {
      EndTag(id, name);
    } else {
      ++tags_;
      StartTag(id, name, tag.selfClosing);
    }
  }

  bool InTable() const {
    return std::any_of(stack_.begin(), stack_.end(),
                       [](const OpenElement& e) { return e.tag == GUMBO_TAG_TABLE && !e.foreign; });
  }
  bool TopIsForeign() const { return !stack_.empty() && stack_.back().foreign; }
  // gumbo's special category: HTML elements of kSpecial and the foreign
  // elements that bound a scope.
  static bool IsSpecial(const OpenElement& e) {
    if (!e.foreign) return IsIn(e.tag, kSpecial);
    return IsIntegrationPoint(e) || (e.space == Space::kMath && e.tag == GUMBO_TAG_ANNOTATION_XML);
  }
  static bool IsIntegrationPoint(const OpenElement& e) {
    return (e.space == Space::kSvg && IsIn(e.tag, kSvgIntegrationPoints)) ||
           (e.space == Space::kMath && IsIn(e.tag, kMathIntegrationPoints));
  }

  void StartTag(GumboTag tag, const std::string& name, bool selfClosing) {
    if (TopIsForeign() && !IsIntegrationPoint(stack_.back()) &&
        !(stack_.back().tag == GUMBO_TAG_ANNOTATION_XML && tag == GUMBO_TAG_SVG)) {
      // In a fragment, as the cleaner parses, even the tags that leave
      // foreign content in a whole document stay foreign elements.
      if (selfClosing) return Touch();
      Push(tag, name, stack_.back().space);
      return;
    }
    if (tag == GUMBO_TAG_SVG || tag == GUMBO_TAG_MATH) {
      if (selfClosing) return Touch();
      Push(tag, name, tag == GUMBO_TAG_SVG ? Space::kSvg : Space::kMath);
      return;
    }
    // Outside a table, gumbo drops the parts of one.
    if (IsIn(tag, kInnerTableParts) && !InTable()) return;
    ImpliedCloses(tag);
    if (!IsIn(tag, kKeepsFormattingClosed) && !reopenable_.empty()) Reopen();
    ImpliedTableParts(tag);
    if (IsIn(tag, kVoid)) return Touch();
    Push(tag, name);
    const RawText raw = RawTextOf(tag);
    if (raw != RawText::kNone) SkipRawText(raw, name);
  }

  // The closes gumbo makes before it opens these elements.
  void ImpliedCloses(GumboTag tag) {
    if (tag == GUMBO_TAG_LI || tag == GUMBO_TAG_DD || tag == GUMBO_TAG_DT) {
      for (std::size_t i = stack_.size(); i-- > 0;) {
        const GumboTag open = stack_[i].tag;
        const bool sameKind =
            tag == GUMBO_TAG_LI ? open == GUMBO_TAG_LI : (open == GUMBO_TAG_DD || open == GUMBO_TAG_DT);
        if (sameKind && !stack_[i].foreign) {
          PopTo(i);
          break;
        }
        if (IsSpecial(stack_[i]) && open != GUMBO_TAG_ADDRESS && open != GUMBO_TAG_DIV && open != GUMBO_TAG_P) break;
      }
    }
    if (IsIn(tag, kClosesParagraph)) CloseInScope(GUMBO_TAG_P, kButtonScopeEnd);
    if (IsIn(tag, kHeadings) && !stack_.empty() && IsIn(stack_.back().tag, kHeadings)) Pop();
    if (tag == GUMBO_TAG_OPTION || tag == GUMBO_TAG_OPTGROUP) {
      if (!stack_.empty() && stack_.back().tag == GUMBO_TAG_OPTION) Pop();
      if (tag == GUMBO_TAG_OPTGROUP && !stack_.empty() && stack_.back().tag == GUMBO_TAG_OPTGROUP) Pop();
    }
    if (IsIn(tag, kTableParts) && tag != GUMBO_TAG_CAPTION) CloseTablePart(tag);
  }

  // Cells and rows put straight into a table get the row and section gumbo
  // inserts for them.
  void ImpliedTableParts(GumboTag tag) {
    if (!IsIn(tag, kInnerTableParts)) return;
    // Elements put before the table and an open caption are closed first.
    while (!stack_.empty() && !stack_.back().foreign && !IsIn(stack_.back().tag, kTableContext)) Pop();
    if (stack_.empty() || stack_.back().foreign) return;
    const bool cell = tag == GUMBO_TAG_TD || tag == GUMBO_TAG_TH;
    if (!cell && tag != GUMBO_TAG_TR && tag != GUMBO_TAG_COL) return;
    const GumboTag top = stack_.back().tag;
    if (tag == GUMBO_TAG_COL) {
      if (top == GUMBO_TAG_TABLE) Push(GUMBO_TAG_COLGROUP, "colgroup");
      return;
    }
    if (top == GUMBO_TAG_TABLE) Push(GUMBO_TAG_TBODY, "tbody");
    if (cell && IsIn(stack_.back().tag, kTableSections)) Push(GUMBO_TAG_TR, "tr");
  }

  // A new cell, row, section or table inside a table closes the open one of
  // its kind (a table inside a cell is a new table).
  void CloseTablePart(GumboTag tag) {
    for (std::size_t i = stack_.size(); i-- > 0;) {
      const GumboTag open = stack_[i].tag;
      if (stack_[i].foreign) return;
      const bool cell = open == GUMBO_TAG_TD || open == GUMBO_TAG_TH;
      if (tag == GUMBO_TAG_TABLE) {
        if (cell || open == GUMBO_TAG_CAPTION) return;
        if (open == GUMBO_TAG_TABLE) return PopTo(i);
        continue;
      }
      if (open == GUMBO_TAG_TABLE || open == GUMBO_TAG_HTML || open == GUMBO_TAG_TEMPLATE) return;
      if ((tag == GUMBO_TAG_TD || tag == GUMBO_TAG_TH) && cell) return PopTo(i);
      if (tag == GUMBO_TAG_TR && (cell || open == GUMBO_TAG_TR)) {
        if (open == GUMBO_TAG_TR) return PopTo(i);
        continue;
      }
      if (IsIn(tag, kTableSections) && IsIn(open, kTableSections)) return PopTo(i);
    }
  }

  // Pops to the innermost `tag` when it is open in scope (the scope ends at
  // kScopeEnd and `moreEnds`); false when it is not.
  bool CloseInScope(GumboTag tag, const Tags& ends = kScopeEnd) {
    for (std::size_t i = stack_.size(); i-- > 0;) {
      const OpenElement& open = stack_[i];
      if (open.tag == tag && !open.foreign) {
        PopTo(i);
        return true;
      }
      if (open.foreign ? IsIntegrationPoint(open) || open.tag == GUMBO_TAG_ANNOTATION_XML : IsIn(open.tag, ends))
        return false;
    }
    return false;
  }

  void EndTag(GumboTag tag, const std::string& name) {
    // In foreign content an end tag closes the innermost foreign element of its name.
    for (std::size_t i = stack_.size(); i-- > 0 && stack_[i].foreign;) {
      if (stack_[i].name == name) return PopTo(i);
    }
    if (tag == GUMBO_TAG_BR) return Touch();  // read as <br>
    if (IsIn(tag, kFormatting)) return FormattingEnd(tag);
    if (IsIn(tag, kHeadings)) {
      for (const GumboTag heading :
           {GUMBO_TAG_H1, GUMBO_TAG_H2, GUMBO_TAG_H3, GUMBO_TAG_H4, GUMBO_TAG_H5, GUMBO_TAG_H6})
        if (CloseInScope(heading)) return;
      return;
    }
    if (tag == GUMBO_TAG_P) {
      if (!CloseInScope(tag, kButtonScopeEnd)) Touch();  // gumbo makes an empty paragraph
      return;
    }
    if (tag == GUMBO_TAG_LI) {
      CloseInScope(tag, kListScopeEnd);
      return;
    }
    if (IsIn(tag, kTableParts)) {
      for (std::size_t i = stack_.size(); i-- > 0;) {
        if (stack_[i].tag == tag && !stack_[i].foreign) return PopTo(i);
        if (IsIn(stack_[i].tag, kTableScopeEnd)) return;
      }
      return;
    }
    if (IsIn(tag, kSpecial)) {
      CloseInScope(tag);
      return;
    }
    // Any other end tag closes its element unless a special one is open above it.
    for (std::size_t i = stack_.size(); i-- > 0;) {
      if (stack_[i].name == name && !stack_[i].foreign) return PopTo(i);
      if (IsSpecial(stack_[i])) return;
    }
  }

  // The adoption agency, as far as the count goes: with only phrasing above
  // it the element is popped with them; with a block above it gumbo moves
  // nodes about and the stack keeps its height; when it is not open its
  // reopenable entry goes.
  // gumbo closes the last entry of its list with the tag: the open element,
  // or one closed before, which only leaves the list.
  void FormattingEnd(GumboTag tag) {
    const std::size_t floor = MarkerFloor();
    std::size_t closed = reopenable_.size();
    for (std::size_t i = reopenable_.size(); i-- > floor;) {
      if (reopenable_[i].tag == tag) {
        closed = i;
        break;
      }
    }
    for (std::size_t i = stack_.size(); i-- > 0;) {
      if (stack_[i].tag != tag || stack_[i].foreign) continue;
      if (closed < reopenable_.size() && reopenable_[closed].order > stack_[i].order) break;
      for (std::size_t j = i + 1; j < stack_.size(); ++j)
        if (IsSpecial(stack_[j])) return;
      PopTo(i, true);
      return;
    }
    if (closed < reopenable_.size()) reopenable_.erase(reopenable_.begin() + static_cast<std::ptrdiff_t>(closed));
  }

  // Before text and most start tags gumbo opens the formatting elements
  // that other end tags closed since the innermost open marker.
  void Reopen() {
    const std::size_t floor = MarkerFloor();
    if (floor >= reopenable_.size()) return;
    const std::vector<Reopenable> reopened(reopenable_.begin() + static_cast<std::ptrdiff_t>(floor), reopenable_.end());
    reopenable_.resize(floor);
    for (const Reopenable& entry : reopened) {
      Push(entry.tag, gumbo_normalized_tagname(entry.tag));
      stack_.back().order = entry.order;  // the clone takes the entry's place
    }
  }

  // Where the reopenable entries after the innermost open marker begin.
  std::size_t MarkerFloor() const {
    for (std::size_t i = stack_.size(); i-- > 0;)
      if (!stack_[i].foreign && IsIn(stack_[i].tag, kMarkers))
        return std::min(stack_[i].reopenableBefore, reopenable_.size());
    return 0;
  }

  // An element opened and closed at once.
  void Touch() { deepest_ = std::max(deepest_, Height() + 1); }
  int Height() const { return static_cast<int>(stack_.size() + reopenable_.size()); }

  void Push(GumboTag tag, const std::string& name, Space space = Space::kHtml) {
    stack_.push_back({tag, name, space != Space::kHtml, space, reopenable_.size(), ++pushes_});
    deepest_ = std::max(deepest_, Height());
  }
  // Pops the top element; a formatting element popped by another element's
  // close stays reopenable, and a marker's close drops what became
  // reopenable after it.
  void Pop(bool byOwnEnd = false) {
    const OpenElement top = stack_.back();
    stack_.pop_back();
    if (top.foreign) return;
    if (IsIn(top.tag, kMarkers)) {
      if (reopenable_.size() > top.reopenableBefore) reopenable_.resize(top.reopenableBefore);
    } else if (!byOwnEnd && IsIn(top.tag, kFormatting)) {
      reopenable_.push_back({top.tag, top.order});
    }
  }
  // Pops down to and including stack_[index].
  void PopTo(std::size_t index, bool ownEndOfLast = false) {
    while (stack_.size() > index + 1) Pop();
    Pop(ownEndOfLast);
  }

  // The text of a raw-text element, up to the end tag that closes it.
  void SkipRawText(RawText kind, std::string_view name) {
    const std::size_t start = pos_;
    std::size_t end = in_.size();
    if (kind == RawText::kScript) {
      end = EndOfScript();
    } else if (kind != RawText::kToTheEnd) {
      for (std::size_t at = in_.find("</", pos_); at != std::string_view::npos; at = in_.find("</", at + 2)) {
        if (IsEndTagOf(at, name)) {
          end = at;
          break;
        }
      }
    }
    if (kind == RawText::kEscapable || kind == RawText::kToTheEnd) Text(start, end);
    pos_ = end;
  }

  // "</name" followed by a blank, "/" or ">": the only end of raw text.
  bool IsEndTagOf(std::size_t at, std::string_view name) const {
    if (!StartsWithNoCase(at + 2, name)) return false;
    const unsigned char after = At(at + 2 + name.size());
    return IsTagSpace(after) || after == '/' || after == '>';
  }

  // Script text with its escaped ("<!--") and double-escaped ("<script")
  // parts, where "</script" ends or does not end the script as in gumbo.
  std::size_t EndOfScript() const {
    enum { kData, kEscaped, kEscapedDash, kEscapedDashDash, kDouble, kDoubleDash, kDoubleDashDash };
    int state = kData;
    for (std::size_t i = pos_; i < in_.size(); ++i) {
      const char c = in_[i];
      const bool doubled = state >= kDouble;
      if (c == '<') {
        if (IsEndTagOf(i, "script")) {
          if (!doubled) return i;
          state = kEscaped;
          i += 7;
          continue;
        }
        if (state == kData && in_.substr(i, 4) == "<!--") {
          state = kEscapedDashDash;
          i += 3;
          continue;
        }
        if (!doubled && state != kData && StartsWithNoCase(i + 1, "script")) {
          const unsigned char after = At(i + 7);
          if (IsTagSpace(after) || after == '/' || after == '>') {
            state = kDouble;
            i += 6;
            continue;
          }
        }
        if (state != kData) state = doubled ? kDouble : kEscaped;
      } else if (c == '-' && state != kData) {
        state = state == kEscaped  ? kEscapedDash
                : state == kDouble ? kDoubleDash
                : doubled          ? kDoubleDashDash
                                   : kEscapedDashDash;
      } else if (c == '>' && (state == kEscapedDashDash || state == kDoubleDashDash)) {
        state = kData;
      } else if (state != kData) {
        state = doubled ? kDouble : kEscaped;
      }
    }
    return in_.size();
  }

  std::string_view in_;
  int limit_;
  std::string* text_;
  std::size_t pos_ = 0;
  std::vector<OpenElement> stack_;
  std::vector<Reopenable> reopenable_;  // formatting elements gumbo would open again
  int pushes_ = 0;
  int deepest_ = 0;
  int tags_ = 0;
};

}  // namespace

int HtmlNestingEstimate(std::string_view html, int limit) { return HtmlScan(html, limit, nullptr).Run(); }

bool HtmlWithinBounds(std::string_view html) {
  if (html.size() > kMaxCleanedHtmlBytes) return false;
  HtmlScan scan(html, kMaxCleanedHtmlNesting, nullptr);
  scan.Run();
  return scan.Within();
}

std::string HtmlPlainText(std::string_view html) {
  std::string text;
  text.reserve(html.size());
  HtmlScan(html, 1 << 30, &text).Run();
  return text;
}

}  // namespace lanternix::model
