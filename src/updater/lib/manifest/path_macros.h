// Destination folders of manifest files: a folder begins with a path macro
// ("%installpath%\skins") or with a special-folder number ("%26%\x"); a
// backslash in a manifest path is a folder separator. Built once per manifest
// object from the install folder; read-only afterwards, so any thread may use it.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace yfb {

inline constexpr std::size_t kMaxPathLength = 259;

class PathMacros {
 public:
  explicit PathMacros(std::string installFolder);

  // Expands path in place; false (path unchanged) when it begins with neither a
  // special-folder number the platform knows nor a macro, or when the result
  // would exceed 259 characters.
  bool Expand(std::string& path) const;

  const std::string& installFolder() const { return installFolder_; }

 private:
  std::string installFolder_;
  std::vector<std::pair<std::string, std::string>> macros_;  // name, folder; in match order
};

// Manifest text with every backslash turned into "/".
std::string WithSlashes(std::string path);

// True when the path begins with "%system%" or with the system folder.
bool IsSystemPath(const std::string& path);

}  // namespace yfb
