#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace lanternix::platform {
namespace {

void SetError(std::string* error, const std::string& what, int code) {
  if (error) *error = what + ": " + std::strerror(code);
}

// The process's file-creation mask, read without changing it (umask() cannot be
// read without being set, which would race with other threads).
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  return 022;
}

// Mode of the new file: that of the old one (made writable for its owner), or the
// usual mode of a newly created file.
mode_t ModeForReplacement(const std::filesystem::path& file) {
  struct stat old {};
  if (::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode))
    return (old.st_mode & 07777) | S_IWUSR;
  return 0666 & ~CurrentUmask();
}

bool WriteAll(int fd, std::string_view contents) {
  const char* data = contents.data();
  std::size_t left = contents.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

void SyncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool ReplaceFileContents(const std::filesystem::path& file, std::string_view contents,
                         std::string* error) {
  std::filesystem::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  struct stat target {};
  if (::stat(file.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
    SetError(error, "cannot replace " + file.string(), EISDIR);
    return false;
  }
  std::string temp = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    SetError(error, "cannot create a temporary file in " + folder.string(), errno);
    return false;
  }
  const auto fail = [&](const std::string& what) {
    const int code = errno;
    ::unlink(temp.c_str());
    SetError(error, what, code);
    return false;
  };
  if (!WriteAll(fd, contents)) {
    const int code = errno;
    ::close(fd);
    errno = code;
    return fail("cannot write " + temp);
  }
  if (::fchmod(fd, ModeForReplacement(file)) != 0 || ::fsync(fd) != 0) {
    const int code = errno;
    ::close(fd);
    errno = code;
    return fail("cannot flush " + temp);
  }
  if (::close(fd) != 0) return fail("cannot close " + temp);
  if (::rename(temp.c_str(), file.c_str()) != 0) return fail("cannot rename over " + file.string());
  SyncFolder(folder);
  return true;
}

bool ReplaceFileKeepingBackup(const std::filesystem::path& file,
                              const std::filesystem::path& backup, std::string_view contents,
                              std::string* error) {
  struct stat current {};
  if (::lstat(file.c_str(), &current) == 0 && S_ISREG(current.st_mode)) {
    // link() does not replace; an older backup goes first. Should we stop in
    // between, the current file is still whole.
    ::unlink(backup.c_str());
    (void)::link(file.c_str(), backup.c_str());
  }
  return ReplaceFileContents(file, contents, error);
}

bool ReadWholeFile(const std::filesystem::path& file, std::string& contents) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return false;
  }
  std::string result;
  if (info.st_size > 0) result.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return false;
    }
    if (got == 0) break;
    result.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  contents = std::move(result);
  return true;
}

}  // namespace lanternix::platform
