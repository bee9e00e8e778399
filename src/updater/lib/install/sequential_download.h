// The download of a package's pieces one after the other (background runs).
#pragma once

#include <filesystem>

#include "updater/lib/install/install_progress.h"
#include "updater/lib/install/package_job.h"

namespace yfb {

// Downloads the missing pieces of package, from piece downLoad on, into
// LocalPackageFile(downloadArea, package), reporting 101, 201 per piece and 901.
// downLoad is counted up in package and saved through status after each piece
// but the last; at the end kDownloaded is set and saved. A package that already
// has kDownloaded is left as it is. A downLoad above 0 without the local file
// starts again from piece 0.
// False on a wrong length, an HTTP failure or a cancel; the pieces done stay
// recorded. Runs in the calling thread.
bool DownloadSequentially(PackageJob& package, const std::filesystem::path& downloadArea, InstallProgress* progress,
                          PackageStatusSink& status);

}  // namespace yfb
