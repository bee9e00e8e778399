/*
 * Moves manifests between TinyXML documents and encoded files. Loading reads the whole file,
 * decodes it, checks the nesting and only then parses; saving prints, encodes and replaces the
 * file. The document's error state tells the kinds of failure apart: OpenManifest deletes the file
 * only if the load left an error, which is how an empty file survives.
 */
#include "updater/lib/codec/encoded_xml.h"

#include <unistd.h>

#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/xml_guard.h"
#include "updater/lib/codec/text_codec.h"

namespace yfb {
namespace {

void RecordOpeningError(TiXmlDocument& document) {
  document.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
}

}  // namespace

std::string PrintDocument(const TiXmlDocument& document) {
  TiXmlPrinter printer;
  printer.SetIndent("    ");
  document.Accept(&printer);
  return printer.Str();
}

bool LoadEncodedXml(TiXmlDocument& document, const std::string& path) {
  document.Clear();
  // An error from an earlier load must go, since an empty file is recognised by having none.
  document.ClearError();
  document.SetValue(path);
  std::string contents;
  if (!lanternix::platform::ReadWholeFile(path, contents)) {
    RecordOpeningError(document);
    return false;
  }
  if (contents.empty()) return false;
  // Each character carries only six bits, so the decoded text is shorter than the file and this
  // size is enough.
  std::vector<char> decoded(contents.size() + 1);
  if (DecodeText(contents.c_str(), decoded.data(), static_cast<int>(decoded.size()), false)) {
    RecordOpeningError(document);
    return false;
  }
  // The decoded text is outside input: too deep a nesting would overflow
  // TinyXML's recursion, and a text ending inside a UTF-8 character would be
  // read past its end without the padding.
  const std::string_view text(decoded.data());
  if (!lanternix::platform::XmlNestingWithin(text)) {
    document.SetError(TiXmlBase::TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
    return false;
  }
  const std::string padded = lanternix::platform::PaddedForTinyXml(text);
  document.Parse(padded.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
  return !document.Error();
}

bool SaveEncodedXml(const TiXmlDocument& document, const std::string& path) {
  std::string printed = PrintDocument(document);
  if (printed.empty()) return false;
  // A text cut here still has 16416 bytes, above the encoder's limit of 16372, so it is refused
  // and a shortened document is never stored.
  if (printed.size() > kSaveBufferSize) printed.resize(kSaveBufferSize);
  std::vector<char> encoded(kSaveBufferSize);
  if (EncodeText(printed.c_str(), encoded.data(), static_cast<int>(encoded.size()))) {
    ::unlink(path.c_str());
    return true;
  }
  return lanternix::platform::ReplaceFileContents(path, encoded.data());
}

std::unique_ptr<TiXmlDocument> OpenManifest(const std::string& path) {
  auto document = std::make_unique<TiXmlDocument>();
  if (LoadEncodedXml(*document, path)) return document;
  if (document->Error()) ::unlink(path.c_str());
  return nullptr;
}

}  // namespace yfb
