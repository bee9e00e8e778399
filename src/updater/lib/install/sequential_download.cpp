#include "updater/lib/install/sequential_download.h"

#include <unistd.h>

#include "updater/lib/install/area_files.h"
#include "updater/lib/install/piece_download.h"

namespace yfb {

bool DownloadSequentially(PackageJob& package, const std::filesystem::path& downloadArea, InstallProgress* progress,
                          PackageStatusSink& status) {
  if (package.completeSign & kDownloaded) return true;
  if (package.patchCount < package.downLoad) return false;
  const std::string label = package.FileName();
  if (!Report(progress, label, package.patchCount, 0, 101)) return false;
  const auto localFile = LocalPackageFile(downloadArea, package);
  // Anything but our own regular file (a planted link) starts the download again.
  if (package.downLoad > 0 && !IsAreaFile(localFile)) package.downLoad = 0;
  if (package.downLoad == 0) {
    // A download from the start begins with a new file of our own.
    const int fd = CreateAreaFile(localFile);
    if (fd < 0) return false;
    ::close(fd);
  }
  while (package.downLoad != package.patchCount) {
    if (!DownloadPiece(package, localFile, package.downLoad)) {
      // Only the pieces already counted stay, for the next run to resume.
      CutAreaFile(localFile, static_cast<std::uint64_t>(package.downLoad) * package.patchMaxSize);
      return false;
    }
    if (!Report(progress, label, package.patchCount, package.downLoad + 1, 201)) return false;
    package.downLoad += 1;
    if (package.downLoad != package.patchCount) status.SavePackageStatus(package);
  }
  if (!Report(progress, label, package.patchCount, package.patchCount + 1, 901)) return false;
  package.completeSign |= kDownloaded;
  status.SavePackageStatus(package);
  return true;
}

}  // namespace yfb
