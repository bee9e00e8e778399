/*
 * Makes the private download folder and opens, cuts and reads the files in it. Kind and owner are
 * checked on the open descriptor rather than on the name, so the object checked is the object
 * used. The openers pass the descriptor to the caller, who closes it; CutAreaFile and ReadAreaFile
 * close their own.
 */
#include "updater/lib/install/area_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace yfb {
namespace {

constexpr mode_t kAreaMode = 0700;
constexpr mode_t kFileMode = 0600;

// Keeps the descriptor only when it names a regular file.
int RegularOnly(int fd) {
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    // Set after close, which may change errno itself.
    errno = EINVAL;
    return -1;
  }
  return fd;
}

int OpenAreaFileForReadingAndWriting(const std::filesystem::path& file) {
  return RegularOnly(::open(file.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

}  // namespace

std::optional<std::filesystem::path> PrepareDownloadArea(const std::filesystem::path& folder) {
  std::error_code error;
  // The error is not looked at: if a parent is still missing, the mkdir below fails.
  std::filesystem::create_directories(folder, error);
  const std::filesystem::path area = folder / "yfbtmp";
  if (::mkdir(area.c_str(), kAreaMode) != 0 && errno != EEXIST) return std::nullopt;
  const int fd = ::open(area.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  const bool ours = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
  // An area made by an earlier version with wider rights is narrowed.
  const bool narrowed = ours && ((info.st_mode & 07777) == kAreaMode || ::fchmod(fd, kAreaMode) == 0);
  ::close(fd);
  if (!narrowed) return std::nullopt;
  return area;
}

int CreateAreaFile(const std::filesystem::path& file) {
  // A missing file is fine here; a folder at the name makes unlink fail and ends the call.
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) return -1;
  return ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
}

int OpenOrCreateAreaFile(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  // Only a missing file leads on to creation. An existing one keeps its contents, since nothing
  // here truncates it.
  if (fd >= 0 || errno != ENOENT) return RegularOnly(fd);
  return ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
}

int OpenAreaFileForReading(const std::filesystem::path& file) {
  // O_NONBLOCK keeps the open from hanging on a FIFO without a writer; RegularOnly then refuses
  // it.
  return RegularOnly(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

bool IsAreaFile(const std::filesystem::path& file) {
  struct stat info {};
  return ::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void CutAreaFile(const std::filesystem::path& file, std::uint64_t size) {
  const int fd = size == 0 ? -1 : OpenAreaFileForReadingAndWriting(file);
  // A file that cannot be opened or cut is removed, so no unwanted tail stays behind; size 0 takes
  // the same way through fd -1.
  if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) ::unlink(file.c_str());
  if (fd >= 0) ::close(fd);
}

bool ReadAreaFile(const std::filesystem::path& file, std::uint64_t mostBytes, std::string& contents) {
  const int fd = OpenAreaFileForReading(file);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && static_cast<std::uint64_t>(info.st_size) <= mostBytes;
  std::string result;
  if (ok) result.resize(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  while (ok && done < result.size()) {
    const ssize_t got = ::read(fd, result.data() + done, result.size() - done);
    if (got < 0 && errno == EINTR) continue;
    // An early end is a failure too: if fstat gave 10 bytes and read brings 6 and then 0, the
    // answer is false and contents stays as it was.
    if (got <= 0) ok = false;
    if (got > 0) done += static_cast<std::size_t>(got);
  }
  ::close(fd);
  if (ok) contents = std::move(result);
  return ok;
}

}  // namespace yfb
