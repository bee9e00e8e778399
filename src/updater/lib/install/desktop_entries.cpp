/*
 * Writes and removes desktop entry files for shortcuts and for programs started at logon. The path
 * functions turn a description into a file name and give an empty path for one that is not plain,
 * which their callers here treat as failure. A startup entry lives in two places, a Run value in
 * the registry and a file in the autostart folder. Both are found by name alone, so removal needs
 * the name used when setting.
 */
#include "updater/lib/install/desktop_entries.h"

#include <system_error>

#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "updater/lib/install/file_names.h"

namespace yfb {
namespace {

using lanternix::platform::Hive;
using lanternix::platform::Registry;

constexpr const char* kRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// A string value of a desktop entry: backslashes and control characters escaped.
std::string EscapeValue(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '\\':
        escaped += "\\\\";
        break;
      // A raw line break would end the value, and the rest would be read as a new line of the
      // entry.
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      case '\t':
        escaped += "\\t";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// One argument of Exec: always quoted, with the characters that are special
// inside quotes escaped and "%" doubled (field codes).
std::string ExecArgument(std::string_view word) {
  std::string quoted = "\"";
  for (char c : word) {
    // The word a$b% comes out as "a\$b%%", quotes included.
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  return quoted + "\"";
}

bool RemoveFile(const std::filesystem::path& file) {
  std::error_code error;
  // A missing file gives false but no error, so looking at the error alone makes a file already
  // gone count as removed.
  std::filesystem::remove(file, error);
  return !error;
}

}  // namespace

std::string DesktopEntryText(const std::string& name, const std::vector<std::string>& exec,
                             const std::filesystem::path& workingFolder) {
  std::string command;
  for (const auto& word : exec) command += (command.empty() ? "" : " ") + ExecArgument(word);
  // Exec is escaped twice, first as quoted arguments and then as a string value, because a reader
  // undoes the two in reverse. A $ is thus written as \\$ in the file.
  return "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" + EscapeValue(name) +
         "\nExec=" + EscapeValue(command) + "\nPath=" + EscapeValue(workingFolder.string()) + "\nTerminal=false\n";
}

std::filesystem::path DesktopShortcutPath(const std::string& description) {
  if (!IsPlainFileName(description)) return {};
  const auto desktop = lanternix::platform::DesktopFolder();
  if (desktop.empty()) return {};
  return desktop / (description + ".desktop");
}

bool CreateDesktopShortcut(const std::string& description, const std::filesystem::path& file,
                           const std::filesystem::path& folder) {
  const auto shortcut = DesktopShortcutPath(description);
  if (shortcut.empty()) return false;
  std::error_code error;
  std::filesystem::create_directories(shortcut.parent_path(), error);
  if (!lanternix::platform::ReplaceFileContents(shortcut, DesktopEntryText(description, {file.string()}, folder))) {
    return false;
  }
  // Desktops start only entries that are marked executable.
  std::filesystem::permissions(shortcut, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add, error);
  return true;
}

bool RemoveDesktopShortcut(const std::string& description) {
  const auto shortcut = DesktopShortcutPath(description);
  return !shortcut.empty() && RemoveFile(shortcut);
}

std::filesystem::path StartupEntryPath(Hive hive, const std::string& name) {
  if (!IsPlainFileName(name)) return {};
  // Both hives share one autostart folder, and the prefix keeps them apart: the name Foo gives
  // YFBRun-Foo.desktop or YFBRunAll-Foo.desktop.
  const char* prefix = hive == Hive::CurrentUser ? "YFBRun-" : "YFBRunAll-";
  return lanternix::platform::AutostartFolder() / (prefix + name + ".desktop");
}

bool SetStartupEntry(Hive hive, const std::filesystem::path& file, const std::string& name, bool set) {
  const auto entry = StartupEntryPath(hive, name);
  if (entry.empty()) return false;
  auto& registry = Registry::User();
  if (!set) {
    // Removing what is not there counts as done.
    registry.DeleteValue(hive, kRunKey, name);
    // The answer depends on the file alone; what DeleteValue returns is not used.
    return RemoveFile(entry);
  }
  // The registry comes first, and if it refuses the value no autostart file is written.
  if (!registry.WriteString(hive, kRunKey, name, file.string())) return false;
  std::error_code error;
  std::filesystem::create_directories(entry.parent_path(), error);
  return lanternix::platform::ReplaceFileContents(entry, DesktopEntryText(name, {file.string()}, file.parent_path()));
}

}  // namespace yfb
