/*
 * Keeps the work that has to wait for the next log-in as registry values and makes sure that an
 * autostart entry for the runner exists. Renames go into two parallel lists, the system's and the
 * library's own, so that cancelling can take back exactly what was added here. Each list is read
 * whole, changed in memory and written back under one mutex. Commands and programs are single
 * values and need no such cycle.
 */
#include "updater/lib/install/restart_entries.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "updater/lib/install/desktop_entries.h"

namespace yfb {
namespace {

using lanternix::platform::Hive;
using lanternix::platform::Registry;

// Guards both rename lists and the runner override. It is not recursive: code that holds it must
// not call RunnerProgramPath, EnsureRunnerAutostart or the public list functions, which would lock
// it again.
std::mutex& RenameListMutex() {
  static std::mutex mutex;
  return mutex;
}

// Splits at each zero byte, then pairs the strings. The bytes of "/a", 0, 0 give "/a" and an empty
// destination, which is a deletion. Text after the last zero and a final string without a partner
// are dropped.
std::vector<PendingRename> DecodeRenames(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::string> strings;
  std::string current;
  for (std::uint8_t byte : bytes) {
    if (byte == 0) {
      strings.push_back(std::move(current));
      // A moved-from string has no specified content, so it is emptied before the next one is
      // collected.
      current.clear();
    } else {
      current += static_cast<char>(byte);
    }
  }
  std::vector<PendingRename> renames;
  for (std::size_t i = 0; i + 1 < strings.size(); i += 2) renames.push_back({strings[i], strings[i + 1]});
  return renames;
}

std::vector<std::uint8_t> EncodeRenames(const std::vector<PendingRename>& renames) {
  std::vector<std::uint8_t> bytes;
  for (const auto& rename : renames) {
    for (const std::string* text : {&rename.source, &rename.destination}) {
      bytes.insert(bytes.end(), text->begin(), text->end());
      bytes.push_back(0);
    }
  }
  return bytes;
}

std::vector<PendingRename> ReadList(const char* key, const char* value) {
  auto bytes = Registry::User().ReadBinary(Hive::LocalMachine, key, value);
  return bytes ? DecodeRenames(*bytes) : std::vector<PendingRename>{};
}

bool WriteList(const char* key, const char* value, const std::vector<PendingRename>& renames) {
  // An empty list is stored as no value at all. Success is judged by the value being absent
  // afterwards, so clearing a list that was never there also succeeds.
  if (renames.empty()) {
    Registry::User().DeleteValue(Hive::LocalMachine, key, value);
    return !Registry::User().ReadValue(Hive::LocalMachine, key, value).has_value();
  }
  return Registry::User().WriteBinary(Hive::LocalMachine, key, value, EncodeRenames(renames));
}

std::filesystem::path& RunnerOverride() {
  static std::filesystem::path program;
  return program;
}

}  // namespace

std::vector<PendingRename> ReadPendingRenames() {
  std::lock_guard lock(RenameListMutex());
  return ReadList(kSessionManagerKey, kPendingRenamesValue);
}

bool WritePendingRenames(const std::vector<PendingRename>& renames) {
  std::lock_guard lock(RenameListMutex());
  return WriteList(kSessionManagerKey, kPendingRenamesValue, renames);
}

std::vector<PendingRename> ReadOwnPendingRenames() {
  std::lock_guard lock(RenameListMutex());
  return ReadList(kLibraryKey, kOwnRenamesValue);
}

bool WriteOwnPendingRenames(const std::vector<PendingRename>& renames) {
  std::lock_guard lock(RenameListMutex());
  return WriteList(kLibraryKey, kOwnRenamesValue, renames);
}

bool SchedulePendingRename(const std::filesystem::path& source, const std::filesystem::path* destination) {
  // A move of /a to /b is recorded as "/a" and "!/b", a deletion of /a as "/a" and an empty
  // string.
  const PendingRename rename{source.string(), destination ? "!" + destination->string() : std::string()};
  {
    std::lock_guard lock(RenameListMutex());
    auto system = ReadList(kSessionManagerKey, kPendingRenamesValue);
    system.push_back(rename);
    // The system list is written first: if that fails, the own record never names a rename that
    // was not scheduled.
    if (!WriteList(kSessionManagerKey, kPendingRenamesValue, system)) return false;
    auto own = ReadList(kLibraryKey, kOwnRenamesValue);
    own.push_back(rename);
    WriteList(kLibraryKey, kOwnRenamesValue, own);
  }
  // Called after the block has released the mutex, because finding the runner's path locks it
  // again.
  EnsureRunnerAutostart();
  return true;
}

bool AddRestartCommand(std::string_view section, const std::string& command) {
  const std::string key = std::string(kRunOnceExKey) + "\\" + std::string(section);
  // The command is part of the value's name, so adding the same command twice to a section leaves
  // one entry.
  if (!Registry::User().WriteString(Hive::LocalMachine, key, "YFBRestartRun:" + command, command)) {
    return false;
  }
  EnsureRunnerAutostart();
  return true;
}

bool AddRunOnceProgram(const std::string& path, const std::string& commandLine) {
  if (!Registry::User().WriteString(Hive::LocalMachine, kRunOnceKey, "run" + path, commandLine)) {
    return false;
  }
  EnsureRunnerAutostart();
  return true;
}

bool RemoveOwnPendingRenames() {
  std::lock_guard lock(RenameListMutex());
  auto system = ReadList(kSessionManagerKey, kPendingRenamesValue);
  for (const auto& own : ReadList(kLibraryKey, kOwnRenamesValue)) {
    auto found = std::find(system.begin(), system.end(), own);
    // Erases one match for each recorded pair, so an equal pair that another program added stays
    // in the list.
    if (found != system.end()) system.erase(found);
  }
  // The own record is cleared only once the system list is written. After a failure it still names
  // the pairs, and the call can be repeated.
  if (!WriteList(kSessionManagerKey, kPendingRenamesValue, system)) return false;
  return WriteList(kLibraryKey, kOwnRenamesValue, {});
}

bool CancelRestartWork() {
  RemoveOwnPendingRenames();
  bool noneLeft = true;
  for (const char* section : {kBatchSection, kRegisterSection, kProgramSection}) {
    const std::string key = std::string(kRunOnceExKey) + "\\" + section;
    if (Registry::User().KeyExists(Hive::LocalMachine, key)) Registry::User().DeleteKey(Hive::LocalMachine, key);
    if (Registry::User().KeyExists(Hive::LocalMachine, key)) noneLeft = false;
  }
  return noneLeft;
}

std::filesystem::path RunnerProgramPath() {
  {
    std::lock_guard lock(RenameListMutex());
    if (!RunnerOverride().empty()) return RunnerOverride();
  }
  // Asks the loader which module contains this function. The canonical path resolves symbolic
  // links, so the runner is looked for beside the real file; if either step fails, the platform's
  // program library directory is used.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&RunnerProgramPath), &info) != 0 && info.dli_fname != nullptr) {
    std::error_code error;
    auto module = std::filesystem::canonical(info.dli_fname, error);
    if (!error) return module.parent_path() / "yfbupdate-runner";
  }
  return std::filesystem::path(lanternix::platform::ProgramLibraryDirectory()) / "yfbupdate-runner";
}

void SetRunnerProgramPath(const std::filesystem::path& program) {
  std::lock_guard lock(RenameListMutex());
  RunnerOverride() = program;
}

bool EnsureRunnerAutostart() {
  const auto entry = lanternix::platform::AutostartFolder() / kRunnerDesktopFile;
  std::error_code error;
  // An existing entry is left untouched, whatever runner it names.
  if (std::filesystem::exists(entry, error)) return true;
  std::filesystem::create_directories(entry.parent_path(), error);
  const auto runner = RunnerProgramPath();
  return lanternix::platform::ReplaceFileContents(
      entry, DesktopEntryText("YFBUpdate", {runner.string()}, runner.parent_path()));
}

}  // namespace yfb
