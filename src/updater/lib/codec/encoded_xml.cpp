#include "updater/lib/codec/encoded_xml.h"

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "platform/atomic_file.h"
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
  document.ClearError();
  document.SetValue(path);
  std::string contents;
  if (!lanternix::platform::ReadWholeFile(path, contents)) {
    RecordOpeningError(document);
    return false;
  }
  if (contents.empty()) return false;
  std::vector<char> decoded(contents.size() + 1);
  if (DecodeText(contents.c_str(), decoded.data(), static_cast<int>(decoded.size()), false)) {
    RecordOpeningError(document);
    return false;
  }
  document.Parse(decoded.data(), nullptr, TIXML_ENCODING_UNKNOWN);
  return !document.Error();
}

bool SaveEncodedXml(const TiXmlDocument& document, const std::string& path) {
  std::string printed = PrintDocument(document);
  if (printed.empty()) return false;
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
