#include "platform/page_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace lanternix::platform {
namespace {

std::string EnvironmentFolder(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? std::string(value) : std::string();
}

// The folder at `path`, made when missing; empty when it is not private.
std::string Checked(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return IsPrivateFolder(path) ? path : std::string();
}

// A new folder with a random name; nobody else can have made it.
std::string Fresh(const std::string& prefix) {
  std::vector<char> name(prefix.begin(), prefix.end());
  const char kSuffix[] = "-XXXXXX";
  name.insert(name.end(), kSuffix, kSuffix + sizeof kSuffix);  // with the final zero
  return ::mkdtemp(name.data()) ? Checked(name.data()) : std::string();
}

}  // namespace

std::string FindPrivatePageFolder(std::string* error) {
  const std::string runtime = EnvironmentFolder("XDG_RUNTIME_DIR");
  if (!runtime.empty()) {
    const std::string folder = Checked(runtime + "/lanternix");
    if (!folder.empty()) return folder;
  }
  std::string temporary = EnvironmentFolder("TMPDIR");
  if (temporary.empty()) temporary = "/tmp";
  while (temporary.size() > 1 && temporary.back() == '/') temporary.pop_back();
  const std::string fixed = temporary + "/lanternix-" + std::to_string(::getuid());
  std::string folder = Checked(fixed);
  if (folder.empty()) folder = Fresh(fixed);
  if (folder.empty() && error) *error = "cannot make a private folder for pages in " + temporary;
  return folder;
}

bool IsPrivateFolder(const std::string& folder) {
  struct stat info {};
  return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
         (info.st_mode & 077) == 0;
}

std::string PrivatePageFolder(std::string* error) {
  static std::mutex lock;
  static std::string chosen;
  static std::string failure;
  const std::lock_guard<std::mutex> guard(lock);
  // A folder chosen earlier is checked again: it may have been removed.
  if (chosen.empty() || !IsPrivateFolder(chosen)) {
    failure.clear();
    chosen = FindPrivatePageFolder(&failure);
  }
  if (chosen.empty() && error) *error = failure;
  return chosen;
}

}  // namespace lanternix::platform
