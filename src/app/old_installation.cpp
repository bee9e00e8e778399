/*
 * Reads the old component's path from the registry and splits it at its last separator into folder
 * and file name, after conversion to UTF-8.
 */
#include "app/old_installation.h"

#include "platform/codepage.h"
#include "platform/registry.h"

namespace lanternix::app {

namespace {

std::string::size_type LastSeparator(const std::string& text) { return text.find_last_of("/\\"); }

}  // namespace

std::string ReadOldInstallationMarker(platform::Registry& registry) {
  using platform::Hive;
  if (auto marker = registry.ReadString(Hive::ClassesRoot, kOldInstallationKey, "")) {
    return *marker;
  }
  // A value that exists but does not read as a string is left alone; only a missing one is
  // created.
  if (!registry.ReadValue(Hive::ClassesRoot, kOldInstallationKey, "")) {
    registry.WriteString(Hive::ClassesRoot, kOldInstallationKey, "", "");
  }
  return {};
}

std::filesystem::path OldInstallationFolder(const std::string& marker) {
  const std::string utf8 = platform::CodePageToUtf8(marker);
  const auto cut = LastSeparator(utf8);
  if (cut == std::string::npos) return {};
  // A separator at position 0 is the root itself and is kept: "/a.ocx" gives "/", while "/x/a.ocx"
  // gives "/x".
  return std::filesystem::path(utf8.substr(0, cut == 0 ? 1 : cut));
}

std::string OldInstallationFileName(const std::string& marker) {
  const std::string utf8 = platform::CodePageToUtf8(marker);
  const auto cut = LastSeparator(utf8);
  return cut == std::string::npos ? utf8 : utf8.substr(cut + 1);
}

}  // namespace lanternix::app
