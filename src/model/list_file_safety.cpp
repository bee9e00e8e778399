/*
 * Sorts a list file into absent, damaged or readable by reading its bytes and running the caller's
 * check on them, and saves only in the absent and readable cases. Nothing is remembered between
 * calls: each one looks at the disk again. A damaged file goes through KeepDamagedFile, whose
 * result is handed to SetDamagedFileAside, and only then can SaveListText write under the old
 * name.
 */
#include "model/list_file_safety.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <vector>

#include "platform/atomic_file.h"

namespace lanternix::model {
namespace {

namespace fs = std::filesystem;

bool Exists(const fs::path& file) {
  // lstat does not follow a symbolic link, so a link whose target is gone counts as existing and
  // is not taken for an absent file.
  struct stat info {};
  return ::lstat(file.c_str(), &info) == 0;
}

// A copy for file systems without hard links; never over an existing name.
bool CopyTo(const fs::path& file, const fs::path& copy) {
  std::string bytes;
  return !Exists(copy) && platform::ReadWholeFile(file, bytes) && platform::ReplaceFileContents(copy, bytes);
}

}  // namespace

fs::path BackupPathOf(const fs::path& file) {
  fs::path backup = file;
  // += adds to the whole name, giving config.xml.bak; replacing the extension would give
  // config.bak.
  backup += ".bak";
  return backup;
}

ListFileState ReadListFile(const fs::path& file, const ListTextCheck& readable, std::string& bytes) {
  if (!Exists(file)) return ListFileState::kAbsent;
  // When the check refuses the text, `bytes` still holds it, so callers use it only after kRead.
  if (!platform::ReadWholeFile(file, bytes) || !readable(bytes)) return ListFileState::kDamaged;
  return ListFileState::kRead;
}

bool SaveListText(const fs::path& file, std::string_view printed, const ListTextCheck& readable, std::string* error) {
  if (!Exists(file)) return platform::ReplaceFileContents(file, printed, error);
  std::string old;
  const bool read = platform::ReadWholeFile(file, old);
  if (read && old == printed) return true;  // unchanged: no write, no new backup
  // The check runs before the backup is replaced, so a damaged file cannot push out a good backup.
  if (read && readable(old)) return platform::ReplaceFileKeepingBackup(file, BackupPathOf(file), printed, error);
  if (error) *error = file.string() + " cannot be read; it is not written over";
  return false;
}

fs::path KeepDamagedFile(const fs::path& file) {
  const std::string base = platform::DamagedFileName(file);
  for (int attempt = 1; attempt <= 100; ++attempt) {
    const fs::path kept = attempt == 1 ? base : base + "-" + std::to_string(attempt);
    // link never replaces an existing name. A taken name leads to the next one (base, base-2,
    // base-3); any other failure is answered by one try at copying.
    if (::link(file.c_str(), kept.c_str()) == 0) return kept;
    if (errno == EEXIST) continue;
    return CopyTo(file, kept) ? kept : fs::path();
  }
  return {};
}

bool SetDamagedFileAside(const fs::path& file, const fs::path& kept) {
  struct stat original {
  }, copy{};
  if (kept.empty() || ::stat(file.c_str(), &original) != 0 || ::stat(kept.c_str(), &copy) != 0) return false;
  // A hard link shares device and inode with the original, so only a real copy needs its bytes
  // compared.
  const bool sameFile = original.st_dev == copy.st_dev && original.st_ino == copy.st_ino;
  if (!sameFile) {
    std::string a, b;
    if (!platform::ReadWholeFile(file, a) || !platform::ReadWholeFile(kept, b) || a != b) return false;
  }
  return ::unlink(file.c_str()) == 0;
}

bool HasReadableBackup(const fs::path& file, const ListTextCheck& readable) {
  std::string bytes;
  return ReadListFile(BackupPathOf(file), readable, bytes) == ListFileState::kRead;
}

bool RestoreBackup(const fs::path& file, const ListTextCheck& readable) {
  std::string bytes;
  if (ReadListFile(BackupPathOf(file), readable, bytes) != ListFileState::kRead) return false;
  return platform::ReplaceFileContents(file, bytes);
}

// Height counts kTopLevel itself as 1: an empty tree gives 1 - 1 = 0, a node inside a top-level
// group 3 - 1 = 2.
int TreeDepth(const NodeTree& tree) { return tree.Height(kTopLevel) - 1; }

}  // namespace lanternix::model
