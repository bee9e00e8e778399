/*
 * Builds, writes and removes the desktop entry through which the desktop starts the reader for
 * rssfeed addresses, and looks up which entry handles them now. A template is filled with the
 * program's path, quoted and escaped on the way in, and the result is written to the user's
 * applications folder; xdg-mime can then be asked to make that entry the default. The lookup reads
 * the mimeapps.list files in turn until one names a handler. No state is kept between calls:
 * everything comes from the environment and the files.
 */
#include "app/desktop_entry.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/paths.h"

extern char** environ;

namespace lanternix::app {

namespace {

// Inside double quotes of an Exec line these four keep a meaning and take a backslash.
bool NeedsQuoteEscape(char c) { return c == '"' || c == '`' || c == '$' || c == '\\'; }

// An argument holding any of these must be quoted.
bool NeedsQuotes(std::string_view text) {
  // Empty text is quoted as well, since without quotes it would vanish from the line instead of
  // standing as an argument.
  return text.empty() || text.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string_view::npos;
}

std::string EscapeStringValue(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Empty parts are skipped, so ":/a::/b" gives "/a" and "/b".
std::vector<std::string> SplitFolders(std::string_view list) {
  std::vector<std::string> folders;
  while (!list.empty()) {
    const auto cut = list.find(':');
    if (cut != 0) folders.emplace_back(list.substr(0, cut));
    // The last folder has no colon behind it. Going on would add 1 to npos, which wraps to 0, and
    // the loop would never end.
    if (cut == std::string_view::npos) break;
    list.remove_prefix(cut + 1);
  }
  return folders;
}

bool ProgramOnPath(const char* name) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  for (const std::string& folder : SplitFolders(path)) {
    if (access((folder + "/" + name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// The mimeapps.list files in the order the XDG rules read them.
std::vector<std::filesystem::path> MimeAppsLists() {
  std::vector<std::filesystem::path> files{platform::ConfigFolder() / "mimeapps.list"};
  const char* configDirs = std::getenv("XDG_CONFIG_DIRS");
  // A variable that is set but empty counts as unset, so the default folder still applies.
  for (const std::string& dir : SplitFolders(configDirs && *configDirs ? configDirs : "/etc/xdg"))
    files.push_back(std::filesystem::path(dir) / "mimeapps.list");
  files.push_back(platform::DataHomeFolder() / "applications/mimeapps.list");
  const char* dataDirs = std::getenv("XDG_DATA_DIRS");
  for (const std::string& dir : SplitFolders(dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share"))
    files.push_back(std::filesystem::path(dir) / "applications/mimeapps.list");
  return files;
}

// The first entry of the type's line in the file's [Default Applications] group.
std::string DefaultIn(const std::filesystem::path& file, std::string_view type) {
  std::ifstream in(file);
  std::string line;
  bool inDefaults = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.front() == '[') {
      // Every group header sets the flag anew, so a matching key in a later group is not taken for
      // a default.
      inDefaults = line.rfind("[Default Applications]", 0) == 0;
    } else if (inDefaults && line.size() > type.size() && line.compare(0, type.size(), type) == 0 &&
               line[type.size()] == '=') {
      // The '=' straight after the type rules out longer type names that begin with it. A value
      // "a.desktop;b.desktop" gives "a.desktop"; without a semicolon, find returns npos and the
      // whole value is taken.
      const std::string value = line.substr(type.size() + 1);
      return value.substr(0, value.find(';'));
    }
  }
  return {};
}

}  // namespace

std::string ChosenSchemeHandler() {
  for (const std::filesystem::path& file : MimeAppsLists()) {
    // A file that cannot be opened, or whose value is empty, yields "" and leaves the choice to
    // the next file.
    std::string entry = DefaultIn(file, kRssfeedMimeType);
    if (!entry.empty()) return entry;
  }
  return {};
}

std::filesystem::path DesktopEntryFile() { return platform::DataHomeFolder() / "applications" / kDesktopEntryName; }

// Plain paths stay unquoted: simple launchers (xdg-open without a desktop
// environment) take the first word of Exec as the program, quotes and all.
std::string QuoteExecArgument(std::string_view utf8Path) {
  const bool quote = NeedsQuotes(utf8Path);
  std::string argument = quote ? "\"" : "";
  for (char c : utf8Path) {
    if (quote && NeedsQuoteEscape(c)) argument += '\\';
    if (c == '%') argument += '%';
    argument += c;
  }
  if (quote) argument += '"';
  // The two escapings stack: /opt/a$b first becomes "/opt/a\$b" and then "/opt/a\\$b", because a
  // reader of the entry undoes the string escapes before the quoting.
  return EscapeStringValue(argument);
}

std::string FillDesktopEntry(std::string_view templateText, const std::filesystem::path& program) {
  static constexpr std::string_view kPlaceholder = "@PROGRAM@";
  const std::string quoted = QuoteExecArgument(program.string());
  std::string out;
  std::string_view rest = templateText;
  // The search goes on behind the placeholder in the template, so an inserted path that holds the
  // same text is not replaced again.
  for (auto at = rest.find(kPlaceholder); at != std::string_view::npos; at = rest.find(kPlaceholder)) {
    out.append(rest.substr(0, at));
    out += quoted;
    rest.remove_prefix(at + kPlaceholder.size());
  }
  out.append(rest);
  return out;
}

DesktopEntryWrite WriteDesktopEntry(std::string_view contents) {
  const std::filesystem::path file = DesktopEntryFile();
  std::string present;
  if (platform::ReadWholeFile(file, present) && present == contents) {
    return DesktopEntryWrite::Unchanged;
  }
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  return platform::ReplaceFileContents(file, contents) ? DesktopEntryWrite::Written : DesktopEntryWrite::Failed;
}

void RemoveDesktopEntry() {
  std::error_code error;
  // The error_code overload reports a failure through its argument instead of throwing, and the
  // result is dropped.
  std::filesystem::remove(DesktopEntryFile(), error);
}

void MakeDefaultSchemeHandler() {
  if (!ProgramOnPath("xdg-mime")) return;
  char program[] = "xdg-mime";
  char verb[] = "default";
  // The argument array takes non-const pointers, so the constants are copied into local buffers
  // that outlive the spawn call.
  std::string entry = kDesktopEntryName;
  std::string type = kRssfeedMimeType;
  char* argv[] = {program, verb, entry.data(), type.data(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, program, nullptr, nullptr, argv, environ) != 0) return;
  int status = 0;
  // A signal may interrupt the wait, which is then taken up again; leaving early would keep the
  // ended child as a zombie.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace lanternix::app
