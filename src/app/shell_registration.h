// Shell integration: the "rssfeed" URL protocol, the browser context-menu entry
// "添加到拓鲁羽帆宝阅读器" with its script, the desktop entry for rssfeed
// addresses, and the updater library's component registration.
//
// RegisterShell runs with the register switch and at every normal start, so the
// entries follow the program when its folder moves; UnregisterShell runs with
// the unregister switch and also removes the program's settings. Both run on the
// GUI thread before any window exists. Every failure is silent.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace lanternix::platform {
class Registry;
}

namespace lanternix::app {

inline constexpr const char* kProtocolKey = "rssfeed";
inline constexpr const char* kMenuExtKey = "Software\\Microsoft\\Internet Explorer\\MenuExt";
inline constexpr const char* kToluBarKey = "SOFTWARE\\Tolu\\ToluBar";
inline constexpr const char* kToluCommonKey = "SOFTWARE\\Tolu\\COMMON";
inline constexpr std::int32_t kMenuContexts = 0x22;  // links and images

// The context-menu key below kMenuExtKey: a blank and the menu text (code page).
std::string MenuEntryKey();

enum class DefaultHandlerRule {
  Never,
  // At a normal start: only when the user has no default handler yet, so a
  // handler the user chose is never taken over.
  WhenNoneIsSet,
  // With the register switch, which asks for it explicitly.
  Always,
};

struct ShellRegistration {
  std::filesystem::path programFile;
  // The desktop entry template (resources/shell/rssfeed.desktop); empty: no entry.
  std::string desktopTemplate;
  // When the entry becomes the default handler of rssfeed addresses.
  DefaultHandlerRule defaultHandler = DefaultHandlerRule::Never;
};

void RegisterShell(platform::Registry& registry, const ShellRegistration& shell);
void UnregisterShell(platform::Registry& registry);

// Loads the updater library from the program directory and calls its
// "DllRegisterServer" / "DllUnregisterServer"; a missing library or export is skipped.
void RegisterUpdaterLibrary();
void UnregisterUpdaterLibrary();

}  // namespace lanternix::app
