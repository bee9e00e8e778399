// How the bytes of a feed become the code-page text the parser reads.
//
// A feed counts as UTF-8 when it does not start with an XML declaration or its
// declaration names no encoding or one beginning with "utf-8"; its text is
// converted to the code page. A declared code-page encoding (gb2312, gbk,
// gb18030 and their aliases) keeps its bytes. Any other encoding iconv knows
// (iso-8859-1, windows-1252, big5, ...) is converted to the code page as well,
// since taking its bytes as code-page bytes would garble every non-ASCII
// character; an encoding iconv does not know keeps its bytes.
//
// The whole document is converted before TinyXML parses it, in TinyXML's
// single-byte mode, so every text of the tree is code-page bytes already.
// Pure functions; any thread may call them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lanternix::fetch {

enum class FeedEncodingKind { kUtf8, kCodePage, kOther };

struct FeedEncoding {
  FeedEncodingKind kind = FeedEncodingKind::kUtf8;
  std::string name;  // the declared name, for kOther

  bool operator==(const FeedEncoding&) const = default;
};

// declared: the encoding of the document's XML declaration ("" when it names
// none), or nullopt when the first node is not a declaration.
FeedEncoding ChooseFeedEncoding(const std::optional<std::string>& declared);

// The encoding of the declaration that opens text, read the way TinyXML reads
// a declaration; nullopt when the text does not open with one.
std::optional<std::string> PeekDeclaredEncoding(std::string_view text);

// The markup as code-page bytes, numeric character references of non-ASCII
// characters replaced by their code-page bytes; nullopt when elements nest
// deeper than kMaxFeedNesting. A leading UTF-8 byte-order mark is dropped.
std::optional<std::string> PrepareFeedMarkup(std::string_view text, const FeedEncoding& encoding);

}  // namespace lanternix::fetch
