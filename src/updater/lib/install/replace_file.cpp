#include "updater/lib/install/replace_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "updater/lib/install/restart_entries.h"

namespace yfb {
namespace {

// The errors with which the system refuses to let a file go or be replaced now.
bool IsBusy(int error) { return error == EBUSY || error == ETXTBSY || error == EACCES || error == EPERM; }

ReplaceResult Defer(const std::filesystem::path& source, const std::filesystem::path* destination) {
  return SchedulePendingRename(source, destination) ? kReplaceDeferred : kReplaceFailed;
}

// Renames from onto to; without replace an existing file at to is kept (EEXIST).
// 0 on success, otherwise the errno of the failure.
int PlaceFile(const std::filesystem::path& from, const std::filesystem::path& to, bool replace) {
  if (replace) return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL) return errno;
  // File systems without the flag: a hard link fails the same way on an existing file.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

ReplaceResult DeleteSource(const std::filesystem::path& source) {
  return ::unlink(source.c_str()) == 0 ? kReplaceDone : kReplaceFailed;
}

// Copies source into a temporary file beside destination and renames it into
// place (refusing to replace an existing file when !replace). 0 on success,
// otherwise the errno of the failure.
int CopyIntoPlace(const std::filesystem::path& source, const std::filesystem::path& destination, bool replace) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  struct stat info {};
  ::fstat(in, &info);
  std::string temp = destination.string() + ".yfbXXXXXX";
  const int out = ::mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) {
    const int error = errno;
    ::close(in);
    return error;
  }
  int error = 0;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) error = errno;
      break;
    }
    for (ssize_t done = 0; done < got && error == 0;) {
      const ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno != EINTR) error = errno;
      if (put > 0) done += put;
    }
    if (error) break;
  }
  ::close(in);
  if (error == 0) ::fchmod(out, info.st_mode & 07777);
  if (error == 0 && ::fsync(out) != 0) error = errno;
  if (::close(out) != 0 && error == 0) error = errno;
  if (error == 0) error = PlaceFile(temp, destination, replace);
  if (error) ::unlink(temp.c_str());
  return error;
}

// Moves source onto destination: a rename when both are on one file system,
// otherwise a copy into place and the deletion of source.
ReplaceResult Move(const std::filesystem::path& source, const std::filesystem::path& destination, bool replace) {
  int error = PlaceFile(source, destination, replace);
  if (error == 0) return kReplaceDone;
  if (error == EXDEV) {
    error = CopyIntoPlace(source, destination, replace);
    if (error == 0) return DeleteSource(source);
  }
  // The destination is kept: the source is no longer needed.
  if (error == EEXIST && !replace) return DeleteSource(source);
  if (error == ENOENT) return kReplaceFailed;
  return IsBusy(error) ? Defer(source, &destination) : kReplaceFailed;
}

}  // namespace

ReplaceResult ReplaceAFile(const std::filesystem::path& source, const std::filesystem::path* destination,
                           bool replace) {
  if (destination == nullptr) {
    if (::unlink(source.c_str()) == 0) return kReplaceDone;
    return IsBusy(errno) ? Defer(source, nullptr) : kReplaceFailed;
  }
  // The old destination is replaced by the rename itself, never deleted first,
  // so a failed move leaves it as it was.
  struct stat info {};
  if (::stat(source.c_str(), &info) != 0) return kReplaceFailed;
  return Move(source, *destination, replace);
}

}  // namespace yfb
