/*
 * Puts together the paths of the program's files from the folders the platform layer names.
 */
#include "app/program_files.h"

#include <system_error>

#include "platform/paths.h"

namespace lanternix::app {

std::filesystem::path ProgramFile() {
  std::error_code error;
  const std::filesystem::path running = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::string folder = platform::ProgramDirectory();
  // Without the link's target or the program folder there is no usable path, and callers get an
  // empty one.
  if (error || folder.empty()) return {};
  return std::filesystem::path(folder) / running.filename();
}

std::filesystem::path UpdaterLibraryFile() {
  return std::filesystem::path(platform::ProgramLibraryDirectory()) / kUpdaterLibraryName;
}

std::filesystem::path OwnChannelListFile() {
  return std::filesystem::path(platform::ReaderDataFolder()) / "config.xml";
}

}  // namespace lanternix::app
