// How the bytes of a feed become the code-page text the parser reads.
//
// UTF-16 and UTF-32 feeds are found by their byte-order mark or by the byte
// pattern of their first "<" and converted to UTF-8 first; whatever their
// declaration says is then no longer true of the text.
//
// Then the declared encoding decides, its name normalised (case, "_" for "-")
// and looked up among the aliases feeds use:
// - a name beginning with "utf-8" is UTF-8, converted to the code page;
// - a code-page name (gb2312, gbk, gb18030 and their aliases) keeps its bytes;
// - iso-8859-1, latin1 and us-ascii are read as windows-1252, as browsers do,
//   so that the curly quotes such feeds carry are not control characters;
// - any other encoding iconv knows is converted to the code page as well.
// A feed without a declared encoding (no declaration, one without encoding,
// one naming UTF-16 or UTF-32 over 8-bit text, or one naming a charset iconv
// does not know) is UTF-8 while it is valid UTF-8; otherwise it is in the
// charset of the HTTP answer when that one is known, else in the code page,
// which is what undeclared non-UTF-8 feeds almost always are for our users.
//
// The whole document is converted before TinyXML parses it, in TinyXML's
// single-byte mode, so every text of the tree is code-page bytes already.
// Pure functions; any thread may call them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "fetch/feed_markup_scan.h"

namespace lanternix::fetch {

enum class FeedEncodingKind {
  kUtf8,        // declared UTF-8 (invalid bytes become "?")
  kCodePage,    // bytes kept
  kOther,       // converted by iconv from `name`
  kUndeclared,  // UTF-8 when valid, else `name` (the HTTP charset) or the code page
};

struct FeedEncoding {
  FeedEncodingKind kind = FeedEncodingKind::kUndeclared;
  std::string name;  // the iconv name for kOther, the fallback for kUndeclared

  bool operator==(const FeedEncoding&) const = default;
};

// declared: the encoding of the document's XML declaration ("" when it names
// none), or nullopt when the first node is not a declaration. httpCharset: the
// charset of the HTTP answer's Content-Type, "" when there was none.
FeedEncoding ChooseFeedEncoding(const std::optional<std::string>& declared, std::string_view httpCharset = {});

// The name iconv is given for a charset name as feeds and servers write it
// ("windows_1252" gives "windows-1252", "macroman" "MACINTOSH", "latin1"
// "WINDOWS-1252"); lowercase with "-" for a name without alias.
std::string IconvCharsetName(std::string_view name);

// The UTF-8 form of a UTF-16 or UTF-32 text (byte-order mark dropped);
// nullopt when the text is not in one of them.
std::optional<std::string> WideFeedToUtf8(std::string_view text);

// The encoding of the declaration that opens text, read the way TinyXML reads
// a declaration; nullopt when the text does not open with one.
std::optional<std::string> PeekDeclaredEncoding(std::string_view text);

// The markup as code-page bytes, passed through ScanFeedMarkup; nullopt when
// elements nest too deeply. A leading UTF-8 byte-order mark is dropped. The
// items' raw links come back as ScanFeedMarkup reads them as written. With
// AmpersandRule::kRepair the CDATA sections are taken out: read the tree in a
// CdataScope.
std::optional<ScannedMarkup> PrepareFeedMarkup(std::string_view text, const FeedEncoding& encoding,
                                               AmpersandRule rule = AmpersandRule::kRepair);

}  // namespace lanternix::fetch
