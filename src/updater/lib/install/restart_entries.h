// Work left for the next log-in, kept in the registry stand-in (machine hive)
// and carried out by yfbupdate-runner, which the library starts through an XDG
// autostart entry that it installs the first time it defers something.
//
// - Pending renames: value "PendingFileRenameOperations" (binary) of
//   "SYSTEM\CurrentControlSet\Control\Session Manager": pairs of zero-terminated
//   UTF-8 strings, source then destination; an empty destination deletes the
//   source, a destination starting with "!" replaces an existing file. Other
//   programs may add entries; the library keeps the pairs it added itself in
//   "Software\Tolu\YFBUpdate" value "PendingRenames" (same layout), so that
//   cancelling removes only those.
// - Restart commands: sections "YFBRestartRun0001" (registrations) and
//   "YFBRestartRun0002" under "Software\Microsoft\Windows\CurrentVersion\RunOnceEx",
//   each value named "YFBRestartRun:<command>" holding the command line.
// - Programs after the restart: value "run<path>" under
//   "Software\Microsoft\Windows\CurrentVersion\RunOnce" holding the command line.
//
// Every function may be called from any thread; the read-modify-write of the
// rename lists is serialised within the process. Errors: false.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yfb {

inline constexpr const char* kSessionManagerKey = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
inline constexpr const char* kPendingRenamesValue = "PendingFileRenameOperations";
inline constexpr const char* kLibraryKey = "Software\\Tolu\\YFBUpdate";
inline constexpr const char* kOwnRenamesValue = "PendingRenames";
inline constexpr const char* kRunOnceExKey = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx";
inline constexpr const char* kRunOnceKey = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
inline constexpr const char* kBatchSection = "YFBRestartRun0000";
inline constexpr const char* kRegisterSection = "YFBRestartRun0001";
inline constexpr const char* kProgramSection = "YFBRestartRun0002";
// Name of the runner's autostart entry in the autostart folder.
inline constexpr const char* kRunnerDesktopFile = "yfbupdate-runner.desktop";

struct PendingRename {
  std::string source;
  std::string destination;  // empty: delete source; "!" first: replace an existing file
  bool operator==(const PendingRename&) const = default;
};

std::vector<PendingRename> ReadPendingRenames();
bool WritePendingRenames(const std::vector<PendingRename>& renames);
std::vector<PendingRename> ReadOwnPendingRenames();
bool WriteOwnPendingRenames(const std::vector<PendingRename>& renames);

// Adds a rename (destination null: a deletion) to the system list and to the
// library's own record, and installs the runner's autostart entry.
bool SchedulePendingRename(const std::filesystem::path& source, const std::filesystem::path* destination);

// Sets the value "YFBRestartRun:<command>" of section to command (creating the
// section), and installs the runner's autostart entry.
bool AddRestartCommand(std::string_view section, const std::string& command);

// Sets "run<path>" under RunOnce to commandLine, and installs the runner's entry.
bool AddRunOnceProgram(const std::string& path, const std::string& commandLine);

// Removes from the system list the renames the library added (others stay) and
// clears the library's record.
bool RemoveOwnPendingRenames();

// Cancels the library's restart work: its own pending renames and the sections
// YFBRestartRun0000, 0001 and 0002 with everything below them (other sections and
// the RunOnce values stay). True when none of the three sections exists afterwards.
bool CancelRestartWork();

// The runner program: by default yfbupdate-runner beside the module that holds
// this code. Tests point it elsewhere.
std::filesystem::path RunnerProgramPath();
void SetRunnerProgramPath(const std::filesystem::path& program);

// Writes the runner's autostart entry when it is not there yet.
bool EnsureRunnerAutostart();

}  // namespace yfb
