// Installing the files of a package from the download area into their folders,
// with every option bit.
#pragma once

#include <atomic>
#include <filesystem>

#include "updater/lib/install/install_progress.h"
#include "updater/lib/install/package_job.h"

namespace yfb {

struct InstallEnvironment {
  InstallProgress* progress = nullptr;  // null: no client
  // True when the manifest's version is newer than 1.2.0.9: a program run after
  // installation gets the file's param, otherwise its description.
  bool argumentsFromParam = false;
  // Set (never cleared) when a file was deferred to the next log-in.
  std::atomic<bool>* restartNeeded = nullptr;
};

// Installs every file of package from sourceFolder, in order: 103; per file 203,
// the move (ReplaceAFile, replace unless kKeepExisting; the destination folder
// is created), then for kRegisterServer without kKeepExisting 204, the
// registration and OnRegistered; the desktop shortcut and start-up entries (their
// results are not checked); kRunAfterInstall runs the file (now, or at the next
// log-in when its move was deferred; the file is made executable first); 903.
// False (code 8) on a cancel, a file name that is not plain, a failed move,
// registration or start. Any thread; several packages may install at once.
bool InstallFiles(const std::filesystem::path& sourceFolder, const PackageJob& package,
                  const InstallEnvironment& environment);

}  // namespace yfb
