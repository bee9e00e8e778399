// What the HTML cleaner lets reach gumbo.
//
// gumbo's tree building walks the stack of open elements for many start tags,
// so a description nested thousands of levels deep costs time that grows with
// the square of its length (and, with error records on, memory as well). A
// description is therefore measured before it is parsed: by its size, by its
// number of tags, and by how deep gumbo's stack of open elements can get. The
// measure reads the markup as gumbo's tokenizer does (comments, bogus
// comments, document types, CDATA in svg and math, quoted attribute values,
// the raw text of script, style, title, textarea and the like, plaintext),
// and follows the tree builder's closing rules closely enough never to count
// fewer levels than gumbo keeps open for the markup that matters here: end
// tags that gumbo ignores are ignored, paragraphs and list items close as they
// do, and formatting elements closed by another element's end tag count on,
// since gumbo opens them again.
//
// Pure functions, any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lanternix::model {

inline constexpr std::size_t kMaxCleanedHtmlBytes = 256 * 1024;
inline constexpr int kMaxCleanedHtmlTags = 8192;
inline constexpr int kMaxCleanedHtmlNesting = 128;

// True when the UTF-8 markup is within all three bounds.
bool HtmlWithinBounds(std::string_view html);

// The deepest stack of open elements the markup can give gumbo, counted as
// far as `limit` + 1 (0 for text alone).
int HtmlNestingEstimate(std::string_view html, int limit = kMaxCleanedHtmlNesting);

// The text of the markup as element content: tags, comments and the raw text
// of scripts and styles left out, "<", ">" and quotes escaped, references kept.
std::string HtmlPlainText(std::string_view html);

}  // namespace lanternix::model
