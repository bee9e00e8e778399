/*
 * Writes and removes the program's registry entries and desktop entry, and calls the updater
 * library's own register and unregister exports. RegisterShell passes the program path to the
 * registry in code-page bytes, but to the desktop entry as the path itself. The steps run one
 * after another, and a step that fails does not keep the next from running.
 */
#include "app/shell_registration.h"

#include <cstdint>

#include "app/app_settings.h"
#include "app/desktop_entry.h"
#include "app/program_files.h"
#include "app/shared_library.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "updater/include/yfbupdate.h"

namespace lanternix::app {

namespace {

using platform::Hive;

// The quotes keep a path or an address with blanks in one argument, and %1 is replaced by the
// address. The program /opt/my reader/app gives "/opt/my reader/app" -newchannel "%1".
std::string ProtocolCommand(const std::string& program) { return "\"" + program + "\" -newchannel \"%1\""; }

// The library is loaded for this one call: the local object closes it on return, so the entry's
// work has to be finished by then.
void CallLibraryEntry(const char* name) {
  SharedLibrary library;
  if (!library.Open(UpdaterLibraryFile())) return;
  if (auto entry = library.Find<DllEntryFn>(name)) entry();
}

void WriteRegistryEntries(platform::Registry& registry, const std::string& program) {
  registry.WriteString(Hive::ClassesRoot, kProtocolKey, "", "URL:rssfeed protocol");
  // By the Windows convention, the presence of this value marks the key as a URL scheme.
  registry.WriteString(Hive::ClassesRoot, kProtocolKey, "URL Protocol", "");
  registry.WriteString(Hive::ClassesRoot, "rssfeed\\DefaultIcon", "", program);
  registry.WriteString(Hive::ClassesRoot, "rssfeed\\shell\\open\\command", "", ProtocolCommand(program));
  const std::string menuKey = std::string(kMenuExtKey) + "\\" + MenuEntryKey();
  registry.WriteString(Hive::CurrentUser, menuKey, "", "res://" + program + "/RSSFEED.js");
  registry.WriteNumber(Hive::CurrentUser, menuKey, "Contexts", kMenuContexts);
  registry.CreateKey(Hive::CurrentUser, kToluBarKey);
  registry.CreateKey(Hive::CurrentUser, kToluCommonKey);
}

bool ShouldBecomeDefault(DefaultHandlerRule rule) {
  switch (rule) {
    case DefaultHandlerRule::Never:
      return false;
    case DefaultHandlerRule::Always:
      return true;
    case DefaultHandlerRule::WhenNoneIsSet:
      return ChosenSchemeHandler().empty();
  }
  return false;
}

void WriteSchemeHandler(const ShellRegistration& shell) {
  if (shell.desktopTemplate.empty()) return;
  const auto written = WriteDesktopEntry(FillDesktopEntry(shell.desktopTemplate, shell.programFile));
  // After a failed write the default stays as it is, so that it is not pointed at an entry that
  // may not exist.
  if (written != DesktopEntryWrite::Failed && ShouldBecomeDefault(shell.defaultHandler)) {
    MakeDefaultSchemeHandler();
  }
}

}  // namespace

std::string MenuEntryKey() { return platform::Utf8ToCodePage(" 添加到拓鲁羽帆宝阅读器"); }

void RegisterShell(platform::Registry& registry, const ShellRegistration& shell) {
  // Without a path the commands would name no program, so nothing is registered, the updater
  // library included.
  if (shell.programFile.empty()) return;
  WriteRegistryEntries(registry, platform::Utf8ToCodePage(shell.programFile.string()));
  WriteSchemeHandler(shell);
  RegisterUpdaterLibrary();
}

void UnregisterShell(platform::Registry& registry) {
  registry.DeleteKey(Hive::ClassesRoot, kProtocolKey);
  registry.DeleteKey(Hive::CurrentUser, std::string(kMenuExtKey) + "\\" + MenuEntryKey());
  registry.DeleteKey(Hive::CurrentUser, kSettingsRoot);
  RemoveDesktopEntry();
  UnregisterUpdaterLibrary();
}

void RegisterUpdaterLibrary() { CallLibraryEntry("DllRegisterServer"); }
void UnregisterUpdaterLibrary() { CallLibraryEntry("DllUnregisterServer"); }

}  // namespace lanternix::app
