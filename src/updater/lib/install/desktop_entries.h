// Desktop shortcuts and start-up entries as XDG desktop entry files.
//
// A shortcut is "<desktop folder>/<description>.desktop". A start-up entry is
// the registry value <name> = file under "SOFTWARE\Microsoft\Windows\CurrentVersion\Run"
// of the hive, and the autostart file "<autostart folder>/YFBRun-<name>.desktop"
// (current user) or "YFBRunAll-<name>.desktop" (all users: this platform keeps
// them in the user's folder too). Names must be plain file names
// (IsPlainFileName); other names are refused. Files are written whole
// (ReplaceFileContents). Any thread; errors: false.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace yfb {

// Creates the shortcut that starts file in folder; false when the desktop folder
// is unknown or the entry cannot be written.
bool CreateDesktopShortcut(const std::string& description, const std::filesystem::path& file,
                           const std::filesystem::path& folder);
bool RemoveDesktopShortcut(const std::string& description);
std::filesystem::path DesktopShortcutPath(const std::string& description);

// set: adds the start-up entry; otherwise removes it. True when the key could be written.
bool SetStartupEntry(lanternix::platform::Hive hive, const std::filesystem::path& file, const std::string& name,
                     bool set);
std::filesystem::path StartupEntryPath(lanternix::platform::Hive hive, const std::string& name);

// The text of a desktop entry that runs exec (a program path and its arguments).
std::string DesktopEntryText(const std::string& name, const std::vector<std::string>& exec,
                             const std::filesystem::path& workingFolder);

}  // namespace yfb
