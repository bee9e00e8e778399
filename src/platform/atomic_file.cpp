#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace lanternix::platform {
namespace {

std::atomic<std::uint64_t> g_flushCount{0};
std::mutex g_deferredLock;
std::set<std::filesystem::path> g_deferredFolders;

int CountedFsync(int fd) {
  g_flushCount.fetch_add(1, std::memory_order_relaxed);
  return ::fsync(fd);
}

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
  CountedFsync(fd);
  ::close(fd);
}

void DeferFolderFlush(const std::filesystem::path& folder) {
  std::lock_guard<std::mutex> hold(g_deferredLock);
  g_deferredFolders.insert(folder);
}

bool IsKeyCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '%';
}

bool IsRandomSuffix(std::string_view text) {
  return text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
         });
}

// ".NAME.XXXXXX" as earlier versions named their temporary files.
bool IsLegacyTemporaryName(std::string_view name) {
  if (name.size() < 1 + 1 + 7 || name.front() != '.' || name[name.size() - 7] != '.') return false;
  if (!IsRandomSuffix(name.substr(name.size() - 6))) return false;
  const std::string_view inner = name.substr(1, name.size() - 8);
  if (inner == "config.xml" || inner == "favorite.xml" || inner == "menu.xml") return true;
  return std::all_of(inner.begin(), inner.end(), IsKeyCharacter);
}

// True when the name is one RemoveStaleTemporaryFiles may remove (age aside).
bool IsOwnTemporaryName(std::string_view name) {
  if (name.starts_with(kTemporaryPrefix)) return IsRandomSuffix(name.substr(kTemporaryPrefix.size()));
  return IsLegacyTemporaryName(name);
}

}  // namespace

namespace {

// A temporary file being written: unnamed (O_TMPFILE) where the file system
// allows, else a named one. An unnamed file is made without the folder's lock
// (creating a named file holds it while the file system finds a free inode,
// which makes saves into one folder wait for each other), and a crash before
// it is linked leaves nothing behind.
struct TemporaryFile {
  int fd = -1;
  std::string name;  // the named file's path; empty while unnamed
};

bool OpenTemporaryFile(const std::filesystem::path& folder, TemporaryFile& temp) {
  // An unnamed file is linked through its /proc/self/fd entry (linking it by
  // its descriptor alone needs a privilege).
  static const bool canLink = ::access("/proc/self/fd", X_OK) == 0;
  if (canLink) temp.fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (temp.fd >= 0) return true;
  temp.name = (folder / (std::string(kTemporaryPrefix) + "XXXXXX")).string();
  temp.fd = ::mkostemp(temp.name.data(), O_CLOEXEC);
  return temp.fd >= 0;
}

// The mode of the new file: that of the old one (made writable for its
// owner); a new target (old is null) keeps the usual mode, which an unnamed
// file already has.
bool SetMode(const TemporaryFile& temp, const struct stat* old) {
  if (old && S_ISREG(old->st_mode)) return ::fchmod(temp.fd, (old->st_mode & 07777) | S_IWUSR) == 0;
  if (temp.name.empty()) return true;
  return ::fchmod(temp.fd, 0666 & ~CurrentUmask()) == 0;
}

std::string RandomSuffix() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::string suffix(6, 'a');
  for (char& c : suffix) c = kLetters[random() % (sizeof kLetters - 1)];
  return suffix;
}

// Gives the unnamed file a name in the folder: the target's itself when there
// is none yet, else a temporary name (then renamed over the target).
bool LinkUnnamed(TemporaryFile& temp, const std::filesystem::path& folder, const std::filesystem::path& file) {
  const std::string self = "/proc/self/fd/" + std::to_string(temp.fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, file.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != EEXIST) return false;
  for (int attempt = 0; attempt < 16; ++attempt) {
    temp.name = (folder / (std::string(kTemporaryPrefix) + RandomSuffix())).string();
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != EEXIST) break;
  }
  temp.name.clear();
  return false;
}

}  // namespace

namespace {

// The steps of a replacement around its flush: the new content written to a
// temporary file in the target's folder, then that file put in place.
struct Replacement {
  std::filesystem::path file;
  std::filesystem::path folder;
  TemporaryFile temp;
  std::string shown;  // how errors name the temporary file

  // Closes and removes the temporary file; keeps errno for the caller's message.
  void Abandon() {
    const int code = errno;
    if (temp.fd >= 0) ::close(std::exchange(temp.fd, -1));
    if (!temp.name.empty()) ::unlink(temp.name.c_str());
    temp.name.clear();
    errno = code;
  }
  bool Fail(std::string* error, const std::string& what) {
    const int code = errno;
    Abandon();
    SetError(error, what, code);
    return false;
  }
};

bool WriteReplacement(const std::filesystem::path& file, std::string_view contents, Replacement& replacement,
                      std::string* error) {
  replacement.file = file;
  replacement.folder = file.parent_path();
  if (replacement.folder.empty()) replacement.folder = ".";
  struct stat target {};
  const bool exists = ::stat(file.c_str(), &target) == 0;
  if (exists && S_ISDIR(target.st_mode)) {
    SetError(error, "cannot replace " + file.string(), EISDIR);
    return false;
  }
  TemporaryFile& temp = replacement.temp;
  if (!OpenTemporaryFile(replacement.folder, temp)) {
    SetError(error, "cannot create a temporary file in " + replacement.folder.string(), errno);
    return false;
  }
  replacement.shown = temp.name.empty() ? "a temporary file in " + replacement.folder.string() : temp.name;
  if (!WriteAll(temp.fd, contents)) return replacement.Fail(error, "cannot write " + replacement.shown);
  if (!SetMode(temp, exists ? &target : nullptr))
    return replacement.Fail(error, "cannot set the mode of " + replacement.shown);
  return true;
}

// Gives the written (and, as asked, flushed) temporary file the target's name.
bool PlaceReplacement(Replacement& replacement, std::string* error) {
  TemporaryFile& temp = replacement.temp;
  const std::filesystem::path& file = replacement.file;
  bool linkedAsTarget = false;
  if (temp.name.empty()) {
    if (!LinkUnnamed(temp, replacement.folder, file))
      return replacement.Fail(error, "cannot link a temporary file in " + replacement.folder.string());
    linkedAsTarget = temp.name.empty();
  }
  const int fd = std::exchange(temp.fd, -1);
  if (::close(fd) != 0 && !linkedAsTarget) return replacement.Fail(error, "cannot close " + temp.name);
  if (!linkedAsTarget && ::rename(temp.name.c_str(), file.c_str()) != 0)
    return replacement.Fail(error, "cannot rename over " + file.string());
  temp.name.clear();
  return true;
}

}  // namespace

bool ReplaceFileContents(const std::filesystem::path& file, std::string_view contents, std::string* error,
                         Durability durability) {
  Replacement replacement;
  if (!WriteReplacement(file, contents, replacement, error)) return false;
  if (durability != Durability::Unflushed && CountedFsync(replacement.temp.fd) != 0)
    return replacement.Fail(error, "cannot flush " + replacement.shown);
  if (!PlaceReplacement(replacement, error)) return false;
  if (durability == Durability::Flushed) SyncFolder(replacement.folder);
  if (durability == Durability::FolderFlushDeferred) DeferFolderFlush(replacement.folder);
  return true;
}

// The background flushes run on a few threads of our own, started with the
// first one and ended when the program ends. (The C library's asynchronous
// I/O would do, but its threads are hidden from the thread checker.)
class FlushThreads {
 public:
  // The rest of a replacement: its flush, the file put in place, the caller told.
  using Request = std::function<void()>;

  static FlushThreads& Instance() {
    static FlushThreads threads;
    return threads;
  }

  // False when no thread could be started: the caller runs the request itself.
  bool Start(Request request) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (threads_.empty()) {
        try {
          for (int i = 0; i < kThreads; ++i) threads_.emplace_back([this] { Serve(); });
        } catch (const std::system_error&) {
          if (threads_.empty()) return false;
        }
      }
      queue_.push_back(std::move(request));
    }
    // Outside the lock, so that the woken thread does not wait for it.
    wake_.notify_one();
    return true;
  }

 private:
  // The update's three workers keep up to eight saves in flight each: on a
  // journaled file system, flushes that wait together share a journal commit.
  static constexpr int kThreads = 24;

  ~FlushThreads() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      ending_ = true;
      wake_.notify_all();
    }
    for (std::thread& thread : threads_) thread.join();
  }

  void Serve() {
    for (;;) {
      Request request;
      {
        std::unique_lock<std::mutex> hold(lock_);
        wake_.wait(hold, [&] { return ending_ || !queue_.empty(); });
        if (queue_.empty()) return;
        request = std::move(queue_.front());
        queue_.pop_front();
      }
      request();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<Request> queue_;
  std::vector<std::thread> threads_;
  bool ending_ = false;
};

bool ReplaceFileContentsInBackground(const std::filesystem::path& file, std::string_view contents,
                                     std::function<void(bool)> whenDone, std::string* error) {
  auto replacement = std::make_shared<Replacement>();
  if (!WriteReplacement(file, contents, *replacement, error)) return false;
  auto rest = [replacement, whenDone = std::move(whenDone)] {
    bool ok = CountedFsync(replacement->temp.fd) == 0;
    if (ok) ok = PlaceReplacement(*replacement, nullptr);
    if (ok) DeferFolderFlush(replacement->folder);
    replacement->Abandon();
    whenDone(ok);
  };
  if (!FlushThreads::Instance().Start(rest)) rest();
  return true;
}

bool ReplaceFileKeepingBackup(const std::filesystem::path& file, const std::filesystem::path& backup,
                              std::string_view contents, std::string* error) {
  struct stat current {};
  if (::lstat(file.c_str(), &current) == 0 && S_ISREG(current.st_mode)) {
    // link() does not replace; an older backup goes first. Should we stop in
    // between, the current file is still whole.
    ::unlink(backup.c_str());
    (void)::link(file.c_str(), backup.c_str());
  }
  return ReplaceFileContents(file, contents, error);
}

void FlushDeferredFolders() {
  std::set<std::filesystem::path> folders;
  {
    std::lock_guard<std::mutex> hold(g_deferredLock);
    folders.swap(g_deferredFolders);
  }
  for (const std::filesystem::path& folder : folders) SyncFolder(folder);
}

std::uint64_t FlushCount() { return g_flushCount.load(std::memory_order_relaxed); }

std::string DamagedFileName(const std::filesystem::path& file) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return file.string() + ".damaged-" + stamp;
}

int RemoveStaleTemporaryFiles(const std::filesystem::path& folder, std::chrono::seconds maxAge) {
  std::error_code ec;
  std::filesystem::directory_iterator entries(folder, ec);
  if (ec) return 0;
  const auto now = std::filesystem::file_time_type::clock::now();
  int removed = 0;
  for (const std::filesystem::directory_entry& entry : entries) {
    if (!IsOwnTemporaryName(entry.path().filename().string())) continue;
    // symlink_status: a link is never followed, nor removed.
    if (!std::filesystem::is_regular_file(entry.symlink_status(ec))) continue;
    const auto written = std::filesystem::last_write_time(entry.path(), ec);
    if (ec || now - written < maxAge) continue;
    if (std::filesystem::remove(entry.path(), ec)) ++removed;
  }
  return removed;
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
