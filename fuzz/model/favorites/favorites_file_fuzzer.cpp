// Any text as favorite.xml: loading never crashes, and the loaded tree prints
// and loads back with the same number of links.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "model/favorites_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lanternix::model;
  FavoriteList list;
  LoadFavoritesText(list, std::string_view(reinterpret_cast<const char*>(data), size));
  FavoriteList again;
  LoadFavoritesText(again, PrintFavorites(list));
  if (again.links().size() != list.links().size()) std::abort();
  return 0;
}
