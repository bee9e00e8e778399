/*
 * Wraps TinyXML for whole texts and files. Parsing runs through one function that checks the
 * nesting, pads a copy and loads it from a memory stream; printing goes through such a stream into
 * a string, which SaveXmlFile puts over a file. The helpers below them build small elements and
 * read depths, texts and numbers, with a fallback for what is absent.
 */
#include "model/xml_io.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/atomic_file.h"
#include "platform/xml_guard.h"

namespace lanternix::model {

namespace {

// Through a memory stream, so that text and files follow TinyXML's one file rule.
// Too deep a nesting is refused before TinyXML's recursion sees it, and the
// zero bytes after the text keep its reader inside the buffer.
bool ParseThroughStream(TiXmlDocument& doc, std::string_view text, TiXmlEncoding encoding) {
  // The nesting check must read the bytes the way TinyXML will, so its mode follows the encoding.
  const auto reading =
      encoding == TIXML_ENCODING_LEGACY ? platform::TinyXmlReading::kSingleBytes : platform::TinyXmlReading::kDetect;
  if (text.empty() || !platform::XmlNestingWithin(text, platform::kMaxXmlNesting, reading)) return false;
  std::string copy = platform::PaddedForTinyXml(text);
  // The stream reads straight from `copy`, which therefore has to live until fclose.
  FILE* stream = fmemopen(copy.data(), copy.size(), "rb");
  if (!stream) return false;
  // No row and column are kept for error messages, which are never shown: that
  // bookkeeping is a tenth of TinyXML's reading of a long channel list.
  doc.SetTabSize(0);
  const bool ok = doc.LoadFile(stream, encoding) && !doc.Error();
  std::fclose(stream);
  return ok;
}

}  // namespace

bool ParseXmlText(TiXmlDocument& doc, std::string_view text) {
  return ParseThroughStream(doc, text, TIXML_DEFAULT_ENCODING);
}

bool ParseXmlBytes(TiXmlDocument& doc, std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // The legacy encoding has no special treatment for the mark, so its three bytes would stand as
  // text before the root. For a shorter text substr yields what there is and the comparison fails.
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  return ParseThroughStream(doc, text, TIXML_ENCODING_LEGACY);
}

bool LoadXmlFile(TiXmlDocument& doc, const std::filesystem::path& file) {
  std::string bytes;
  if (!platform::ReadWholeFile(file, bytes)) return false;
  return ParseXmlText(doc, bytes);
}

std::string PrintXml(const TiXmlDocument& doc) {
  char* buffer = nullptr;
  std::size_t size = 0;
  FILE* stream = open_memstream(&buffer, &size);
  if (!stream) return {};
  doc.SaveFile(stream);
  // Closing comes first: the buffer and its size are final only after a flush or close. The buffer
  // is malloc memory and ours to free.
  std::fclose(stream);
  std::string printed(buffer, size);
  std::free(buffer);
  return printed;
}

bool SaveXmlFile(const TiXmlDocument& doc, const std::filesystem::path& file) {
  const std::string printed = PrintXml(doc);
  // An empty text means that no stream could be opened or nothing was printed; the existing file
  // is then left alone.
  if (printed.empty()) return false;
  return platform::ReplaceFileContents(file, printed);
}

void AddUtf8Declaration(TiXmlDocument& doc) { doc.LinkEndChild(new TiXmlDeclaration("1.0", "utf-8", "")); }

// A group holding one leaf gives 2, no matching child gives 0, and other elements are skipped with
// their subtrees. The group name is tested first, so when both names are equal, as for OPML
// outlines, the walk descends into each match.
int ListNodeDepth(const TiXmlElement& from, std::string_view group, std::string_view leaf) {
  int deepest = 0;
  for (const TiXmlElement* child = from.FirstChildElement(); child; child = child->NextSiblingElement()) {
    const std::string_view name = child->ValueStr();
    if (name == group) {
      deepest = std::max(deepest, 1 + ListNodeDepth(*child, group, leaf));
    } else if (name == leaf) {
      deepest = std::max(deepest, 1);
    }
  }
  return deepest;
}

const char* FirstChildValue(const TiXmlElement* element) {
  if (!element || !element->FirstChild()) return nullptr;
  return element->FirstChild()->Value();
}

std::int32_t ParseXmlNumber(const char* text) {
  if (!text) return 0;
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  long long value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    // Clamping at every digit keeps long input from overflowing. The bound is one above the
    // largest result so that "-2147483648" survives; a positive 2147483648 is cut to 2147483647
    // below. Parsing stops at the first non-digit: "12px" gives 12, "abc" gives 0.
    if (value > 2147483648LL) value = 2147483648LL;
  }
  if (negative) value = -value;
  if (value > 2147483647LL) value = 2147483647LL;
  return static_cast<std::int32_t>(value);
}

std::int32_t NumberAttribute(const TiXmlElement& element, const char* name) {
  return ParseXmlNumber(element.Attribute(name));
}

std::string TextAttribute(const TiXmlElement& element, const char* name) {
  const char* value = element.Attribute(name);
  // A missing attribute and an empty one look the same to the caller.
  return value ? value : "";
}

void AddTextChild(TiXmlElement& parent, const char* name, const std::string& text) {
  auto* element = new TiXmlElement(name);
  element->LinkEndChild(new TiXmlText(text));
  parent.LinkEndChild(element);
}

}  // namespace lanternix::model
