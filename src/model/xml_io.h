// Shared reading and writing of the program's XML files through TinyXML:
// loading from a file or from text with TinyXML's own file rules, printing with
// its standard layout, the safe replace of the file, and the tolerant readers of
// element texts and numbers. Thread-safe (no shared state).
#pragma once

#include <tinyxml.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace lanternix::model {

// Parses the text as TinyXML parses a file's bytes (line ends normalised,
// encoding from the declaration). False when it is not well-formed or empty.
bool ParseXmlText(TiXmlDocument& doc, std::string_view text);
// Parses the text byte for byte (a leading UTF-8 byte-order mark skipped), for
// the program's own files, whose links hold code-page bytes that are not UTF-8:
// read as UTF-8, such a byte could swallow the markup after it. Texts come back
// as the bytes of the file.
bool ParseXmlBytes(TiXmlDocument& doc, std::string_view text);
// Reads and parses a file; false when it cannot be read or is not well-formed.
bool LoadXmlFile(TiXmlDocument& doc, const std::filesystem::path& file);
// The document as TinyXML prints it to a file.
std::string PrintXml(const TiXmlDocument& doc);
// Writes the printed document over the file with the safe replace (temporary
// file, flush, rename; a read-only file is made writable first).
bool SaveXmlFile(const TiXmlDocument& doc, const std::filesystem::path& file);
// A new document holding only the declaration version "1.0", encoding "utf-8".
void AddUtf8Declaration(TiXmlDocument& doc);

// Deepest level of `group` and `leaf` elements below the element (1 for its
// own children), reached through `group` elements only, as the list readers
// walk them; 0 when there are none. Recursive: call it only on a parsed
// document, whose nesting the parse has bounded.
int ListNodeDepth(const TiXmlElement& from, std::string_view group, std::string_view leaf);

// Value of the element's first child node, or nullptr when it has none.
const char* FirstChildValue(const TiXmlElement* element);
// Optional leading white space, an optional sign and the digits that follow;
// anything else gives 0. Values beyond 32 bits are clamped.
std::int32_t ParseXmlNumber(const char* text);
// The attribute as a number by the rule above; 0 when it is missing.
std::int32_t NumberAttribute(const TiXmlElement& element, const char* name);
// The attribute's text, or "" when it is missing.
std::string TextAttribute(const TiXmlElement& element, const char* name);
// Appends <name>text</name> to the parent, which owns the new element.
void AddTextChild(TiXmlElement& parent, const char* name, const std::string& text);

}  // namespace lanternix::model
