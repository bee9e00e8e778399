// One pass over feed markup before TinyXML sees it.
//
// It does what TinyXML cannot be trusted with:
// - it measures how deeply elements nest, so that a hostile document cannot
//   overflow TinyXML's recursive parser;
// - it replaces numeric character references (&#20013; &#x4E2D;) of characters
//   outside ASCII with the characters' bytes, because TinyXML's single-byte
//   mode keeps only the low byte of such a reference;
// - it repairs the ampersands of feeds written as HTML, which TinyXML silently
//   drops: an HTML 4 named reference (&eacute; &nbsp;) becomes its character, a
//   "&" that starts no reference becomes "&amp;", and an unknown "&name;" is
//   kept as written;
// - it cuts out the document type declaration with its internal subset, so
//   that a subset holding ">" does not break the document and nothing declared
//   there is ever expanded.
// References inside comments and CDATA sections stay as written, as they are no
// references there. The pass splits markup the way TinyXML does (comments,
// CDATA, declarations, other "<!" and "<?" nodes, tags with quoted attribute
// values), so its depth is the depth TinyXML would reach.
//
// Pure functions; any thread may call them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternix::fetch {

// Appends the bytes of one character (a code point of 0x80 or more, never a
// surrogate) to out.
using AppendCharacter = std::function<void(char32_t codePoint, std::string& out)>;

enum class AmpersandRule {
  kRepair,     // as described above
  kAsWritten,  // ampersands left to TinyXML: how feeds were read before repair
};

// A "link" child element of an item in which an ampersand was repaired, as
// the feed wrote it: the legacy reading of the item's link reads it again.
struct RawLink {
  int ordinal;         // among the item's "link" child elements, from 0
  std::string markup;  // the element as written, code-page bytes
};

// Where an "item" or "entry" element at the second or third level (not
// inside another such element) begins and ends in the scanned markup: the
// parser reads items one at a time from there. end is 0 when the element does
// not end.
struct ItemSpan {
  std::size_t start = 0;
  std::size_t end = 0;
  bool entry = false;  // named "entry" rather than "item"
  std::vector<RawLink> rawLinks;
};

// Where a CDATA section's content is in ScannedMarkup::sections.
struct CdataSection {
  std::size_t offset;
  std::size_t length;
  // A text taken out (CdataRule::kTextTakenOut) rather than a CDATA section:
  // printed as markup, it is escaped like any text.
  bool text = false;
};

struct ScannedMarkup {
  std::string markup;
  // True when an ampersand was repaired: TinyXML alone would have read some
  // text differently.
  bool repairedAmpersand = false;
  std::vector<ItemSpan> items;
  // With CdataRule::kTakenOut: the text that holds the contents of the CDATA
  // sections (the scan's input), which the markup holds as "<![CDATA["
  // kCdataMark index "]]>" (see feed_text.h).
  std::string sections;
  std::vector<CdataSection> sectionIndex;
};

// The first byte of a CDATA section taken out of the markup.
inline constexpr char kCdataMark = '\x01';

enum class CdataRule {
  kKept,      // CDATA sections stay in the markup
  kTakenOut,  // their contents move to ScannedMarkup::sections, which TinyXML
              // then does not read byte by byte
  // As kTakenOut, and so does every text inside an element whose reading by
  // TinyXML the scan can give (see kMinTakenOutText): it becomes a section
  // too, its XML references replaced as TinyXML would replace them.
  kTextTakenOut,
};

// Texts shorter than this stay in the markup: a section costs TinyXML more
// than a few bytes of text.
inline constexpr std::size_t kMinTakenOutText = 16;

// The markup with its references replaced and its document type cut out;
// nullopt when elements nest deeper than platform::kMaxXmlNesting. Bytes of
// 0x80 and more are never taken for markup, so the text may be UTF-8 or
// code-page bytes.
std::optional<ScannedMarkup> ScanFeedMarkup(std::string markup, const AppendCharacter& appendCharacter,
                                            AmpersandRule rule = AmpersandRule::kRepair,
                                            CdataRule cdata = CdataRule::kKept);

// UTF-8 bytes of a code point.
void AppendUtf8(char32_t codePoint, std::string& out);

}  // namespace lanternix::fetch
