/*
 * Works through what was queued for this log-in in a fixed order: renames and deletions, then the
 * RunOnceEx sections, then the RunOnce programs. Renames that met a busy or refused file go back
 * into the stored lists and alone decide the return value. The programs are started either way,
 * and their outcome is not looked at.
 */
#include "updater/runner/deferred_work.h"

#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "platform/paths.h"
#include "platform/registry.h"
#include "updater/lib/install/restart_entries.h"
#include "updater/lib/install/run_program.h"

namespace yfb::runner {
namespace {

using lanternix::platform::Hive;
using lanternix::platform::Registry;

// These errors keep a rename for another try; after any other errno CarryOutRenames drops the
// entry.
bool IsBusy(int error) { return error == EBUSY || error == ETXTBSY || error == EACCES || error == EPERM; }

// 0 when done, otherwise the errno of the failure.
int CarryOut(const PendingRename& rename) {
  // An empty destination asks for deletion, and a source that is already gone counts as deleted.
  if (rename.destination.empty()) {
    return ::unlink(rename.source.c_str()) == 0 || errno == ENOENT ? 0 : errno;
  }
  // A leading '!' allows replacing: "!/a/b" renames over /a/b, while "/a/b" yields to a file
  // already there.
  const bool replace = rename.destination.front() == '!';
  const std::string destination = replace ? rename.destination.substr(1) : rename.destination;
  std::error_code error;
  if (!replace && std::filesystem::exists(destination, error)) {
    // The existing destination wins, so the source is discarded and the entry counts as done.
    return ::unlink(rename.source.c_str()) == 0 ? 0 : errno;
  }
  if (::rename(rename.source.c_str(), destination.c_str()) == 0) return 0;
  // rename cannot cross file systems; there the file is copied, and the source is unlinked only
  // after the copy succeeded.
  if (errno != EXDEV) return errno;
  const auto options =
      replace ? std::filesystem::copy_options::overwrite_existing : std::filesystem::copy_options::none;
  if (!std::filesystem::copy_file(rename.source, destination, options, error)) return error.value();
  ::unlink(rename.source.c_str());
  return 0;
}

// Returns the renames that remain.
std::vector<PendingRename> CarryOutRenames() {
  std::vector<PendingRename> remaining;
  for (const auto& rename : ReadPendingRenames()) {
    const int error = CarryOut(rename);
    if (error != 0 && IsBusy(error)) remaining.push_back(rename);
  }
  WritePendingRenames(remaining);
  // The library's record keeps only the renames that are still pending.
  std::vector<PendingRename> ownRemaining;
  for (const auto& rename : ReadOwnPendingRenames()) {
    if (std::find(remaining.begin(), remaining.end(), rename) != remaining.end()) ownRemaining.push_back(rename);
  }
  WriteOwnPendingRenames(ownRemaining);
  return remaining;
}

// Each command of the library's sections runs once, waited for, in name order;
// like the system's run-once lists, an entry is removed before it runs.
void RunSections() {
  auto& registry = Registry::User();
  for (const char* section : {kBatchSection, kRegisterSection, kProgramSection}) {
    const std::string key = std::string(kRunOnceExKey) + "\\" + section;
    if (!registry.KeyExists(Hive::LocalMachine, key)) continue;
    auto names = registry.ValueNames(Hive::LocalMachine, key);
    // Names are compared as text, so "10" runs before "2".
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
      const auto command = registry.ReadString(Hive::LocalMachine, key, name);
      // Read before the entry is deleted, and deleted before the program starts, so a command that
      // crashes or ends the session is not repeated at the next log-in.
      registry.DeleteValue(Hive::LocalMachine, key, name);
      if (command) SpawnProgram(SplitCommandLine(*command), true);
    }
    registry.DeleteKey(Hive::LocalMachine, key);
  }
}

// The "run<path>" programs are started and not waited for.
void RunOncePrograms() {
  auto& registry = Registry::User();
  for (const auto& name : registry.ValueNames(Hive::LocalMachine, kRunOnceKey)) {
    // rfind from position 0 can match only at the start, which makes this a prefix test. Values
    // with other names stay where they are.
    if (name.rfind("run", 0) != 0) continue;
    const auto command = registry.ReadString(Hive::LocalMachine, kRunOnceKey, name);
    registry.DeleteValue(Hive::LocalMachine, kRunOnceKey, name);
    if (command) SpawnProgram(SplitCommandLine(*command), false);
  }
}

}  // namespace

bool CarryOutDeferredWork() {
  const auto remaining = CarryOutRenames();
  RunSections();
  RunOncePrograms();
  // While renames remain, the autostart entry must stay, since it is what starts the runner at the
  // next log-in.
  if (!remaining.empty()) return false;
  std::error_code error;
  std::filesystem::remove(lanternix::platform::AutostartFolder() / kRunnerDesktopFile, error);
  return true;
}

}  // namespace yfb::runner
