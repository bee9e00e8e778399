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

// How TinyXML will be told to read the text: kDetect as TinyXML decides by
// itself (UTF-8 after a byte-order mark or a UTF-8 declaration, single bytes
// before and otherwise), kSingleBytes as its legacy encoding.
enum class TinyXmlReading { kDetect, kSingleBytes };

struct TinyXmlNesting {
  int open = 0;    // deepest level of elements with content (TinyXML's recursion)
  int levels = 0;  // deepest level of the elements TinyXML builds, empty ones too
};

// The nesting TinyXML reaches when it parses the text, counted until `open`
// passes `limit`. The text is read exactly as TinyXML reads it: each
// construct ends where TinyXML ends it (a document type or any other "<!" at
// its first ">", comments at "-->", CDATA at "]]>", the declaration by its
// attributes, quoted values and text stepped character by character through
// entities and, in UTF-8, by lead bytes), and the count stops where TinyXML
// stops with an error, since it reads nothing after that. One pass, linear.
TinyXmlNesting TinyXmlNestingOf(std::string_view markup, int limit = kMaxXmlNesting,
                                TinyXmlReading reading = TinyXmlReading::kDetect);

// True when no element with content nests deeper than the limit for TinyXML.
bool XmlNestingWithin(std::string_view markup, int limit = kMaxXmlNesting,
                      TinyXmlReading reading = TinyXmlReading::kDetect);

// Where the document type that starts at `start` ("<!DOCTYPE") ends by the XML
// rules: just past the first ">" outside its internal subset and outside
// quotes (inside the subset, comments and quoted strings may hold ">" and
// "]"); the end of the text when it never ends. For scans that cut the whole
// declaration out before TinyXML sees the text; TinyXML itself stops at the
// first ">".
std::size_t EndOfDocumentType(std::string_view markup, std::size_t start);

// Number of zero bytes that follow the text in a padded copy: more than the
// longest step TinyXML takes over one character.
inline constexpr std::size_t kTinyXmlPadding = 8;

// A copy of the text followed by kTinyXmlPadding zero bytes (counted in its
// size), so that no step of TinyXML's reader leaves the buffer. Parsing stops
// at the first zero byte, so the padding adds nothing to the document.
std::string PaddedForTinyXml(std::string_view text);

}  // namespace lanternix::platform
