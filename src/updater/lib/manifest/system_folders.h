// The folders that manifests name through macros and special-folder numbers.
//
// The system folder (where shared system components live) and the operating
// system's own folder default to /usr/lib and /usr; a machine-wide setting
// under Software\Tolu\YFBUpdate ("SystemFolder", "WindowsFolder") moves them,
// which installations with another layout (and tests) use. Special folders by
// number are the platform's folders of the same purpose: the XDG user folders.
// All functions read the settings store on each call and are thread-safe.
#pragma once

#include <optional>
#include <string>

namespace yfb {

inline constexpr const char* kUpdaterSettingsKey = "Software\\Tolu\\YFBUpdate";

std::string SystemFolder();   // without trailing "/"
std::string WindowsFolder();  // without trailing "/"

// The special folder with the given number (0 and 16 desktop, 7 start-up,
// 26 configuration, 28 local data, 32 cache, 36 the OS folder, 37 the system
// folder, 38 program files, 40 home, ...); nullopt for numbers without one.
std::optional<std::string> SpecialFolder(int number);

}  // namespace yfb
