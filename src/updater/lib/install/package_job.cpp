/*
 * Builds the path of a package file inside the download area.
 */
#include "updater/lib/install/package_job.h"

namespace yfb {

std::filesystem::path LocalPackageFile(const std::filesystem::path& downloadArea, const PackageJob& package) {
  return downloadArea / package.FileName();
}

}  // namespace yfb
