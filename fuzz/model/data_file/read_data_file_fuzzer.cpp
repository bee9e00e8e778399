// Any bytes as a channel data file: the read ends with a result, never a crash,
// and whatever reads successfully writes and reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "model/data_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lanternix::model;
  RssDoc doc;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!DecodeDataFile(bytes, doc).empty()) return 0;
  RssDoc again;
  if (!DecodeDataFile(EncodeDataFile(doc), again).empty() || again.items != doc.items || again.channel != doc.channel ||
      again.address != doc.address)
    std::abort();
  return 0;
}
