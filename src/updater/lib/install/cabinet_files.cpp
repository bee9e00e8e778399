/*
 * Gives libmspack its file, memory and message functions, with opens routed through the download
 * area's own openers. Open allocates a handle around a descriptor, the reading, writing and
 * seeking functions work on that descriptor, and Close ends both.
 */
#include "updater/lib/install/cabinet_files.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "updater/lib/install/area_files.h"

namespace yfb {
namespace {

// libmspack's file handle is opaque to it: each system gives it its own layout.
struct AreaFile {
  int fd;
};

AreaFile* Of(mspack_file* file) { return reinterpret_cast<AreaFile*>(file); }

mspack_file* Open(mspack_system*, const char* name, int mode) {
  // Modes other than read and write leave this at -1, and libmspack gets null for a failed open.
  int fd = -1;
  if (mode == MSPACK_SYS_OPEN_READ) fd = OpenAreaFileForReading(name);
  if (mode == MSPACK_SYS_OPEN_WRITE) fd = CreateAreaFile(name);
  if (fd < 0) return nullptr;
  return reinterpret_cast<mspack_file*>(new AreaFile{fd});
}

void Close(mspack_file* file) {
  if (!file) return;
  ::close(Of(file)->fd);
  delete Of(file);
}

int Read(mspack_file* file, void* buffer, int bytes) {
  for (;;) {
    const ssize_t got = ::read(Of(file)->fd, buffer, static_cast<std::size_t>(bytes));
    if (got < 0 && errno == EINTR) continue;
    return static_cast<int>(got);
  }
}

int Write(mspack_file* file, void* buffer, int bytes) {
  int done = 0;
  // If 60 of 100 bytes are taken, the next write starts at offset 60 with 40 to go. A failure
  // gives -1, never a partial count.
  while (done < bytes) {
    const ssize_t put =
        ::write(Of(file)->fd, static_cast<char*>(buffer) + done, static_cast<std::size_t>(bytes - done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return -1;
    done += static_cast<int>(put);
  }
  return done;
}

int Seek(mspack_file* file, off_t offset, int mode) {
  const int whence = mode == MSPACK_SYS_SEEK_START ? SEEK_SET : mode == MSPACK_SYS_SEEK_CUR ? SEEK_CUR : SEEK_END;
  // libmspack expects 0 for success, not the new position.
  return ::lseek(Of(file)->fd, offset, whence) < 0 ? -1 : 0;
}

off_t Tell(mspack_file* file) { return ::lseek(Of(file)->fd, 0, SEEK_CUR); }

// libmspack's diagnostics are not shown: a failed extraction is reported by
// its result.
void Message(mspack_file*, const char*, ...) {}

void* Alloc(mspack_system*, std::size_t bytes) { return std::malloc(bytes); }
void Free(void* memory) { std::free(memory); }
// libmspack passes the source first, memmove takes the target first.
void Copy(void* from, void* to, std::size_t bytes) { std::memmove(to, from, bytes); }

// Filled by position, so the order must match the fields of mspack_system.
mspack_system areaSystem = {Open, Close, Read, Write, Seek, Tell, Message, Alloc, Free, Copy, nullptr};

}  // namespace

mspack_system* AreaCabinetSystem() { return &areaSystem; }

}  // namespace yfb
