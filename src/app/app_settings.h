// The user's program settings: section "Config" of the settings root
// Software\Tolu\Lanternix of the current user.
//
// Owned by the application object for the whole run; read when the main window
// is created, changed in memory during the run and written back at shut-down.
// Texts are code-page bytes. Not thread-safe: the GUI thread owns it; workers
// receive copies of what they need.
#pragma once

#include <cstdint>
#include <string>

namespace lanternix::platform {
class Registry;
}

namespace lanternix::app {

inline constexpr const char* kSettingsRoot = "Software\\Tolu\\Lanternix";
inline constexpr const char* kConfigSection = "Software\\Tolu\\Lanternix\\Config";

struct AppSettings {
  std::int32_t TTU = 60;
  std::int32_t MaxSave = 500;
  std::int32_t NewsTime = 3;
  std::int32_t ShowNews = 1;
  std::int32_t ListColumn = 0;  // 0 until the first load (ResetSettings keeps it)
  std::int32_t ListAsc = 0;
  std::int32_t UpdateAll = 1;
  std::int32_t UnReadBold = 0;
  std::int32_t ReadType = 0;
  std::int32_t LeaveRead = 0;
  std::int32_t bReadTimer = 1;
  std::int32_t nReadTimer = 1;
  std::int32_t bShowMemo = 1;
  std::int32_t nShowMemo = 100;
  std::int32_t CssStyle = 0;
  std::int32_t NewViewAtBack = 1;
  std::int32_t ProxyType = 0;
  // Mark a newspaper page's item read once it has scrolled out of view upward.
  std::int32_t ScrollRead = 0;
  std::string ProxySvr;
  std::string ProxyPort;
  std::string ProxyUsr;
  std::string ProxyPwd;  // plain in memory; protected in the store
};

// Every field back to its default except ListColumn and ListAsc.
void ResetSettings(AppSettings& settings);
// Reads every field (missing or unreadable values give their defaults).
void LoadSettings(AppSettings& settings, platform::Registry& registry);
// Writes every field; ProxyPwd only in protected form. Failures are not reported.
void SaveSettings(const AppSettings& settings, platform::Registry& registry);

}  // namespace lanternix::app
