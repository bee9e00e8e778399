#include "updater/lib/install/sequential_download.h"

#include <system_error>

#include "updater/lib/install/piece_download.h"

namespace yfb {

bool DownloadSequentially(PackageJob& package, const std::filesystem::path& downloadArea,
                          InstallProgress* progress, PackageStatusSink& status) {
  if (package.completeSign & kDownloaded) return true;
  if (package.patchCount < package.downLoad) return false;
  const std::string label = package.FileName();
  if (!Report(progress, label, package.patchCount, 0, 101)) return false;
  const auto localFile = LocalPackageFile(downloadArea, package);
  std::error_code error;
  if (package.downLoad > 0 && !std::filesystem::exists(localFile, error)) package.downLoad = 0;
  while (package.downLoad != package.patchCount) {
    if (!DownloadPiece(package, localFile, package.downLoad)) return false;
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
