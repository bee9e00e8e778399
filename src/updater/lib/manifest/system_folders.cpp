/*
 * Answers where the manifest's named and numbered folders lie on this machine. Two folders come
 * from machine-wide settings with built-in fallbacks, the others from the platform's path
 * functions or HOME. Results carry no trailing slash, because PathMacros appends the rest of a
 * path that brings its own separator.
 */
#include "updater/lib/manifest/system_folders.h"

#include <cstdlib>

#include "platform/paths.h"
#include "platform/registry.h"

namespace yfb {
namespace {

using lanternix::platform::Hive;
using lanternix::platform::Registry;

// A lone "/" survives because of the size test; "/usr//" becomes "/usr".
std::string WithoutTrailingSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string FolderSetting(const char* name, const char* fallback) {
  const auto value = Registry::User().ReadString(Hive::LocalMachine, kUpdaterSettingsKey, name);
  // An empty setting is treated like a missing one, so the fallback applies.
  return WithoutTrailingSlash(value && !value->empty() ? *value : fallback);
}

std::string Home() {
  const char* home = std::getenv("HOME");
  // An unset or empty HOME yields the root folder.
  return home && *home ? home : "/";
}

}  // namespace

std::string SystemFolder() { return FolderSetting("SystemFolder", "/usr/lib"); }
std::string WindowsFolder() { return FolderSetting("WindowsFolder", "/usr"); }

std::optional<std::string> SpecialFolder(int number) {
  namespace p = lanternix::platform;
  switch (number) {
    case 0:   // desktop
    case 16:  // desktop folder
    case 25:  // all users' desktop
      return WithoutTrailingSlash(p::DesktopFolder().string());
    case 2:   // start menu programs
    case 11:  // start menu
      return WithoutTrailingSlash((p::DataHomeFolder() / "applications").string());
    case 7:   // start-up
    case 24:  // all users' start-up
      return WithoutTrailingSlash(p::AutostartFolder().string());
    case 26:  // application data
      return WithoutTrailingSlash(p::ConfigFolder().string());
    case 28:  // local application data
    case 35:  // common application data
      return WithoutTrailingSlash(p::DataHomeFolder().string());
    case 32:  // internet cache
      return WithoutTrailingSlash(p::CacheFolder().string());
    case 36:
      return WindowsFolder();
    case 37:
      return SystemFolder();
    case 38:
      return std::string("/opt");
    case 40:  // the user's profile
      return WithoutTrailingSlash(Home());
    default:
      // Without a folder, PathMacros::Expand goes on to its macro table; "%99%\x" matches nothing
      // there either and fails.
      return std::nullopt;
  }
}

}  // namespace yfb
