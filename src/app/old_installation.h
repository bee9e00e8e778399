// The marker of an older installation of the reader: the default value of its
// component's class registration key, naming that component's full path.
// Read by the updater launch (a file of that name beside the program means the
// older installation updates itself) and by the old channel list import.
#pragma once

#include <filesystem>
#include <string>

namespace lanternix::platform {
class Registry;
}

namespace lanternix::app {

inline constexpr const char* kOldInstallationKey = "CLSID\\{15DDE989-CD45-4561-BF99-D22C0D5C2B74}\\InprocServer32";

// The marker text (code page); empty when there is none. Reading creates the
// key with an empty default value when the key or the value is missing.
std::string ReadOldInstallationMarker(platform::Registry& registry);

// The marked component's path as a file-system path. Either separator ('/' or
// the original platform's '\') ends a folder name.
std::filesystem::path OldInstallationFolder(const std::string& marker);
std::string OldInstallationFileName(const std::string& marker);

}  // namespace lanternix::app
