// Folders of the program and of the user.
//
// The per-user folders follow the XDG base-directory rules ($XDG_CONFIG_HOME,
// $XDG_CACHE_HOME, $XDG_RUNTIME_DIR, $XDG_DESKTOP_DIR / xdg-user-dirs, each with
// its standard fallback under $HOME). Tests point them all at a temporary
// folder by setting the environment, or with OverrideUserFoldersForTesting.
#pragma once

#include <filesystem>
#include <string>

namespace lanternix::platform {

// Folder of the running program (/proc/self/exe) with a trailing "/".
std::string ProgramDirectory();
// Lets tests run the program's file logic against another folder ("" undoes).
void OverrideProgramDirectoryForTesting(const std::string& folder);

// Where an installed copy finds the marker its install step lays down, relative
// to its program folder (<prefix>/bin/): <prefix>/share/lanternix/installed.
inline constexpr const char* kInstalledMarker = "../share/lanternix/installed";
// True for a copy laid out by the install step. Every other copy (the build
// tree, one unpacked by hand, one the updater maintains) is portable.
bool IsInstalledCopy();
// The one answer to "where does the reader keep its data" (config.xml,
// favorite.xml, menu.xml, Data/), with a trailing "/": an installed copy uses
// DataHomeFolder()/Tolu/Lanternix/ (created on demand), a portable copy its
// program folder.
std::string ReaderDataFolder();
// Folder of the program's private files (YFBUpdate.so, yfbupdate-runner), with
// a trailing "/": <prefix>/lib/lanternix/ for an installed copy, otherwise the
// program folder.
std::string ProgramLibraryDirectory();

std::filesystem::path TempFolder();       // $TMPDIR or /tmp
std::filesystem::path ConfigFolder();     // $XDG_CONFIG_HOME or ~/.config
std::filesystem::path CacheFolder();      // $XDG_CACHE_HOME or ~/.cache
std::filesystem::path RuntimeFolder();    // $XDG_RUNTIME_DIR or a private folder under TempFolder()
std::filesystem::path DesktopFolder();    // $XDG_DESKTOP_DIR, xdg-user-dirs, or ~/Desktop
std::filesystem::path AutostartFolder();  // ConfigFolder()/autostart
std::filesystem::path DataHomeFolder();   // $XDG_DATA_HOME or ~/.local/share
// The company folders: ConfigFolder()/Tolu and CacheFolder()/Tolu.
std::filesystem::path ToluConfigFolder();
std::filesystem::path ToluCacheFolder();

// Sets the environment so that every per-user folder above lies under root.
void OverrideUserFoldersForTesting(const std::filesystem::path& root);

}  // namespace lanternix::platform
