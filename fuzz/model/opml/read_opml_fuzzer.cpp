// Any text as an OPML document: ReadOpml succeeds or fails, never crashes, and
// what it read exports again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/opml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lanternix::model;
  ChannelList list;
  if (ReadOpml(std::string_view(reinterpret_cast<const char*>(data), size), false, list, kTopLevel,
               OpmlImportDefaults{}))
    PrintOpml(list, kNoNode, true);
  return 0;
}
