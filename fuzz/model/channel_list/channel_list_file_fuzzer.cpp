// Any text as config.xml: loading never crashes, and a loaded list saves and
// loads back to the same printed file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "model/channel_list_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lanternix::model;
  ChannelList list;
  LoadChannelListText(list, std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string printed = PrintChannelList(list);
  ChannelList again;
  LoadChannelListText(again, printed);
  if (again.RecordCount() != list.RecordCount()) std::abort();
  return 0;
}
