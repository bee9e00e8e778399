/*
 * Vets manifest names and turns manifest folders into native paths.
 */
#include "updater/lib/install/file_names.h"

#include <algorithm>

namespace yfb {

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The explicit length 3 keeps the NUL in the searched set; a plain literal would end before it.
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::string NativeFolder(std::string_view manifestFolder) {
  std::string folder(manifestFolder);
  std::replace(folder.begin(), folder.end(), '\\', '/');
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace yfb
