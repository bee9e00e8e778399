// Feeds arbitrary bytes to the manifest decoder and the XML parser behind it,
// as a damaged download or a hostile server would (through the nesting guard
// and padding the library puts before TinyXML), and checks that what decodes
// encodes back to the same text.
#include <tinyxml.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/xml_guard.h"
#include "updater/lib/codec/text_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<char> decoded(input.size() + 1);
  if (yfb::DecodeText(input.c_str(), decoded.data(), static_cast<int>(decoded.size()), false)) return 0;
  const std::string text = decoded.data();
  if (lanternix::platform::XmlNestingWithin(text)) {
    TiXmlDocument document;
    document.Parse(lanternix::platform::PaddedForTinyXml(text).c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
  }
  std::vector<char> encoded(text.size() * 2 + 16);
  if (!yfb::EncodeText(text.c_str(), encoded.data(), static_cast<int>(encoded.size()))) {
    std::vector<char> again(encoded.size());
    if (yfb::DecodeText(encoded.data(), again.data(), static_cast<int>(again.size()), false) || text != again.data())
      std::abort();
  }
  return 0;
}
