// Checks and conversions of names that come from a manifest or a cabinet.
#pragma once

#include <string>
#include <string_view>

namespace yfb {

// True for a name that stays inside the folder it is joined to: not empty, no
// "/" or "\", not "." or "..", no NUL byte. File names of a manifest and member
// names of a cabinet must pass; a name that fails is refused with code 7 or 8.
bool IsPlainFileName(std::string_view name);

// A manifest folder with "\" read as a folder separator ("/home/a\skins" gives
// "/home/a/skins"); a trailing separator is removed (except for "/").
std::string NativeFolder(std::string_view manifestFolder);

}  // namespace yfb
