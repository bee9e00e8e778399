// One pass over feed markup before TinyXML sees it.
//
// It does two things TinyXML cannot be trusted with: it measures how deeply
// elements nest, so that a hostile document cannot overflow TinyXML's recursive
// parser, and it replaces numeric character references (&#20013; &#x4E2D;) of
// characters outside ASCII with the characters' bytes, because TinyXML's
// single-byte mode keeps only the low byte of such a reference. References
// inside comments and CDATA sections stay as written, as they are no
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

namespace lanternix::fetch {

// Deepest element nesting a feed may have; real feeds stay below 20.
inline constexpr int kMaxFeedNesting = 256;

// Appends the bytes of one character (a code point of 0x80 or more, never a
// surrogate) to out.
using AppendCharacter = std::function<void(char32_t codePoint, std::string& out)>;

// The markup with its references replaced; nullopt when elements nest deeper
// than kMaxFeedNesting. Bytes of 0x80 and more are never taken for markup, so
// the text may be UTF-8 or code-page bytes.
std::optional<std::string> ScanFeedMarkup(std::string markup, const AppendCharacter& appendCharacter);

// UTF-8 bytes of a code point.
void AppendUtf8(char32_t codePoint, std::string& out);

}  // namespace lanternix::fetch
