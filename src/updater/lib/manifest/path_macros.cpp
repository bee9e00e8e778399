/*
 * Turns a manifest folder into a local path. Expand tries a leading special-folder number first
 * and then the macro table, where the first matching prefix wins. The table is filled once in the
 * constructor, whereas special folders are looked up on each call.
 */
#include "updater/lib/manifest/path_macros.h"

#include <algorithm>
#include <cctype>

#include "updater/lib/manifest/system_folders.h"

namespace yfb {
namespace {

// "%26%\x": the number and the rest after the second "%".
bool SplitSpecialFolder(const std::string& path, int& number, std::string& rest) {
  if (path.size() < 3 || path[0] != '%') return false;
  const std::size_t close = path.find('%', 1);
  // At most nine digits get through, so std::stoi cannot overflow an int; "%%" is refused for
  // having no number.
  if (close == std::string::npos || close == 1 || close > 10) return false;
  for (std::size_t i = 1; i < close; ++i)
    if (!std::isdigit(static_cast<unsigned char>(path[i]))) return false;
  number = std::stoi(path.substr(1, close - 1));
  rest = path.substr(close + 1);
  return true;
}

}  // namespace

std::string WithSlashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

PathMacros::PathMacros(std::string installFolder) : installFolder_(std::move(installFolder)) {
  macros_ = {{"%downloadfiles%", WindowsFolder() + "/Downloaded Program Files"},
             {"%system%", SystemFolder()},
             {"%installpath%", installFolder_},
             {"%38%", "/opt"}};
}

bool PathMacros::Expand(std::string& path) const {
  std::string expanded;
  int number = 0;
  std::string rest;
  if (SplitSpecialFolder(path, number, rest)) {
    if (const auto folder = SpecialFolder(number)) expanded = *folder + WithSlashes(rest);
  }
  if (expanded.empty()) {
    for (const auto& [name, folder] : macros_) {
      if (path.compare(0, name.size(), name) == 0) {
        // With the install folder "/opt/a", "%installpath%\skins" becomes "/opt/a/skins".
        expanded = folder + WithSlashes(path.substr(name.size()));
        break;
      }
    }
  }
  // The caller's string has not been touched up to this point, which keeps it unchanged on
  // failure.
  if (expanded.empty() || expanded.size() > kMaxPathLength) return false;
  path = expanded;
  return true;
}

bool IsSystemPath(const std::string& path) {
  if (path.rfind("%system%", 0) == 0) return true;
  const std::string system = SystemFolder();
  return path.compare(0, system.size(), system) == 0;
}

}  // namespace yfb
