#include "platform/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <system_error>

namespace lanternix::platform {
namespace fs = std::filesystem;
namespace {

std::mutex& ProgramDirectoryLock() {
  static std::mutex lock;
  return lock;
}

std::string& ProgramDirectoryOverride() {
  static std::string folder;
  return folder;
}

// Whether a program folder is an installed copy is decided once per folder:
// the install step lays the marker down before the program runs, and every
// data-file path asks again. Guarded by ProgramDirectoryLock.
struct InstalledAnswer {
  std::string folder;
  bool installed = false;
};
std::optional<InstalledAnswer>& LastInstalledAnswer() {
  static std::optional<InstalledAnswer> answer;
  return answer;
}

// The running program's folder, read once: the program does not move while it runs.
std::string ExecutableFolder() {
  static const std::string folder = [] {
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (error) return std::string("./");
    std::string path = exe.parent_path().string();
    if (path.empty() || path.back() != '/') path += '/';
    return path;
  }();
  return folder;
}

// An environment variable that holds an absolute path; XDG ignores relative ones.
std::optional<fs::path> AbsoluteFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (!value || value[0] != '/') return std::nullopt;
  return fs::path(value);
}

fs::path HomeFolder() {
  if (auto home = AbsoluteFromEnvironment("HOME")) return *home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/";
}

fs::path FromEnvironmentOr(const char* name, const fs::path& underHome) {
  if (auto value = AbsoluteFromEnvironment(name)) return *value;
  return HomeFolder() / underHome;
}

// A folder only we can enter: created with mode 0700, or an existing one that is
// a real folder (not a link) owned by us, whose mode is then tightened.
bool MakePrivateFolder(const fs::path& folder) {
  std::error_code ignored;
  fs::create_directories(folder.parent_path(), ignored);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return false;
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) return false;
  if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return false;
  return true;
}

// xdg-user-dirs keeps lines such as XDG_DESKTOP_DIR="$HOME/Desktop".
std::optional<fs::path> DesktopFromUserDirs() {
  std::ifstream file(ConfigFolder() / "user-dirs.dirs");
  std::string line;
  const std::string prefix = "XDG_DESKTOP_DIR=";
  while (std::getline(file, line)) {
    if (line.rfind(prefix, 0) != 0) continue;
    std::string value = line.substr(prefix.size());
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) {
      std::string rest = value.substr(5);
      if (!rest.empty() && rest.front() != '/') continue;
      while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
      return rest.empty() ? HomeFolder() : HomeFolder() / rest;
    }
    if (!value.empty() && value.front() == '/') return fs::path(value);
  }
  return std::nullopt;
}

}  // namespace

std::string ProgramDirectory() {
  {
    std::lock_guard<std::mutex> guard(ProgramDirectoryLock());
    if (!ProgramDirectoryOverride().empty()) return ProgramDirectoryOverride();
  }
  return ExecutableFolder();
}

void OverrideProgramDirectoryForTesting(const std::string& folder) {
  std::lock_guard<std::mutex> guard(ProgramDirectoryLock());
  std::string value = folder;
  if (!value.empty() && value.back() != '/') value += '/';
  ProgramDirectoryOverride() = value;
  LastInstalledAnswer().reset();
}

namespace {

bool IsInstalledAt(const std::string& programFolder) {
  {
    std::lock_guard<std::mutex> guard(ProgramDirectoryLock());
    const std::optional<InstalledAnswer>& last = LastInstalledAnswer();
    if (last && last->folder == programFolder) return last->installed;
  }
  std::error_code error;
  const bool installed = fs::is_regular_file(fs::path(programFolder) / kInstalledMarker, error);
  std::lock_guard<std::mutex> guard(ProgramDirectoryLock());
  LastInstalledAnswer() = InstalledAnswer{programFolder, installed};
  return installed;
}

}  // namespace

bool IsInstalledCopy() { return IsInstalledAt(ProgramDirectory()); }

// Both below are on the path of every data-file access: the program folder is
// read once per call.
std::string ReaderDataFolder() {
  std::string program = ProgramDirectory();
  if (!IsInstalledAt(program)) return program;
  const fs::path folder = DataHomeFolder() / "Tolu" / "Lanternix";
  std::error_code error;
  fs::create_directories(folder, error);
  return folder.string() + "/";
}

std::string ProgramLibraryDirectory() {
  std::string program = ProgramDirectory();
  if (!IsInstalledAt(program)) return program;
  return (fs::path(program) / "../lib/lanternix").lexically_normal().string() + "/";
}

fs::path TempFolder() {
  if (auto value = AbsoluteFromEnvironment("TMPDIR")) return *value;
  return "/tmp";
}

fs::path ConfigFolder() { return FromEnvironmentOr("XDG_CONFIG_HOME", ".config"); }
fs::path CacheFolder() { return FromEnvironmentOr("XDG_CACHE_HOME", ".cache"); }
fs::path DataHomeFolder() { return FromEnvironmentOr("XDG_DATA_HOME", ".local/share"); }
fs::path AutostartFolder() { return ConfigFolder() / "autostart"; }
fs::path ToluConfigFolder() { return ConfigFolder() / "Tolu"; }
fs::path ToluCacheFolder() { return CacheFolder() / "Tolu"; }

fs::path RuntimeFolder() {
  if (auto value = AbsoluteFromEnvironment("XDG_RUNTIME_DIR")) return *value;
  const std::string name = "lanternix-runtime-" + std::to_string(::getuid());
  const fs::path shared = TempFolder() / name;
  if (MakePrivateFolder(shared)) return shared;
  // Someone else holds that name in the shared folder: use one inside the home.
  const fs::path own = CacheFolder() / name;
  MakePrivateFolder(own);
  return own;
}

fs::path DesktopFolder() {
  if (auto value = AbsoluteFromEnvironment("XDG_DESKTOP_DIR")) return *value;
  if (auto value = DesktopFromUserDirs()) return *value;
  return HomeFolder() / "Desktop";
}

void OverrideUserFoldersForTesting(const fs::path& root) {
  const std::pair<const char*, const char*> folders[] = {{"XDG_CONFIG_HOME", "config"},
                                                         {"XDG_CACHE_HOME", "cache"},
                                                         {"XDG_RUNTIME_DIR", "runtime"},
                                                         {"XDG_DESKTOP_DIR", "Desktop"},
                                                         {"XDG_DATA_HOME", "share"}};
  std::error_code ignored;
  fs::create_directories(root, ignored);
  ::setenv("HOME", root.c_str(), 1);
  for (const auto& [variable, sub] : folders) {
    const fs::path folder = root / sub;
    fs::create_directories(folder, ignored);
    fs::permissions(folder, fs::perms::owner_all, ignored);
    ::setenv(variable, folder.c_str(), 1);
  }
}

}  // namespace lanternix::platform
