// Guards for every XML text handed to TinyXML, whatever file or feed it is.
//
// TinyXML's parser recurses once per element level, so a hostile or damaged
// document nested deeply enough overflows the stack; and its UTF-8 reader steps
// over a multi-byte character by its lead byte, so a text that ends inside a
// character is read past its end. Every reader of outside XML therefore checks
// the nesting first and hands TinyXML a padded copy.
//
// Pure functions; any thread may call them.
#pragma once

#include <string>
#include <string_view>

namespace lanternix::platform {

// Deepest element nesting we accept in any XML text; real files stay below 20.
inline constexpr int kMaxXmlNesting = 256;

// True when no element of the markup nests deeper than the limit. The markup
// is split as TinyXML splits it: comments, CDATA sections, declarations and
// processing instructions, the document type with its internal subset, and
// tags whose quoted attribute values may hold ">".
bool XmlNestingWithin(std::string_view markup, int limit = kMaxXmlNesting);

// Where the document type that starts at `start` ("<!DOCTYPE") ends: just
// past the first ">" outside its internal subset and outside quotes (inside
// the subset, comments and quoted strings may hold ">" and "]"); the end of
// the text when it never ends. TinyXML itself would stop at the first ">".
std::size_t EndOfDocumentType(std::string_view markup, std::size_t start);

// Number of zero bytes that follow the text in a padded copy: more than the
// longest step TinyXML takes over one character.
inline constexpr std::size_t kTinyXmlPadding = 8;

// A copy of the text followed by kTinyXmlPadding zero bytes (counted in its
// size), so that no step of TinyXML's reader leaves the buffer. Parsing stops
// at the first zero byte, so the padding adds nothing to the document.
std::string PaddedForTinyXml(std::string_view text);

}  // namespace lanternix::platform
