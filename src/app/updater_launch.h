// The launch of the updater library at every normal start, before the main
// window exists. The library is a hard requirement: when it is missing the user
// is told to reinstall and the start ends.
#pragma once

#include <string>

#include "app/shared_library.h"

namespace lanternix::platform {
class Registry;
}

namespace lanternix::app {

class MessageBoxes;
struct ServerSettings;

enum class UpdaterLaunch {
  Started,           // StartUpdate was called (whatever it returned)
  LoadedNotStarted,  // the library is loaded; no update address is configured
  OldInstallation,   // a file named like the old-installation marker is beside the program
  PackageManaged,    // an installed copy: its package manager updates it, not the library
  ProgramNotFound,   // failure, nothing shown
  LibraryMissing,    // failure, the missing-file message was shown
};

inline bool UpdaterLaunchSucceeded(UpdaterLaunch launch) {
  return launch != UpdaterLaunch::ProgramNotFound && launch != UpdaterLaunch::LibraryMissing;
}

// The missing-file message (code page) for the library's full path (UTF-8) and
// the program's web site (may be empty: not configured).
std::string MissingLibraryMessage(const std::string& libraryPath, const std::string& webSite);

// Loads the library into `library` (kept loaded for the rest of the run: its
// update thread may still be working when the handle is released) and starts
// the update with no callback. Runs on the GUI thread.
UpdaterLaunch StartUpdater(platform::Registry& registry, const ServerSettings& servers, MessageBoxes& messages,
                           SharedLibrary& library);

}  // namespace lanternix::app
