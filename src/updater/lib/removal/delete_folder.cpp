/*
 * Deletes a folder tree from the bottom up, with DeleteEntry and DeleteFolder calling each other
 * for nested folders. A failed entry does not stop the others but makes the result false.
 */
#include "updater/lib/removal/delete_folder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace yfb {
namespace {

bool DeleteFolder(const std::string& path);

bool DeleteEntry(const std::string& path) {
  struct stat info {};
  // lstat looks at a link itself, so a link to a folder is unlinked and its target is not entered.
  if (::lstat(path.c_str(), &info) != 0) return false;
  if (S_ISDIR(info.st_mode)) return DeleteFolder(path);
  if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) return false;
  if (S_ISREG(info.st_mode) && !(info.st_mode & S_IWUSR)) ::chmod(path.c_str(), info.st_mode | S_IWUSR);
  return ::unlink(path.c_str()) == 0;
}

// Entries below the top are told apart by their type, not by a "." in the name.
bool DeleteFolder(const std::string& path) {
  const std::string prefix = !path.empty() && path.back() == '/' ? path : path + "/";
  std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(path.c_str()), &::closedir);
  if (!folder) return false;
  bool all = true;
  while (const dirent* entry = ::readdir(folder.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // DeleteEntry stands first so that an earlier failure cannot short-circuit it.
    all = DeleteEntry(prefix + name) && all;
  }
  folder.reset();
  return ::rmdir(path.c_str()) == 0 && all;
}

}  // namespace

bool DeleteAFolderTree(const std::string& path) {
  if (path.find('.') != std::string::npos) return ::unlink(path.c_str()) == 0;
  return DeleteFolder(path);
}

}  // namespace yfb
