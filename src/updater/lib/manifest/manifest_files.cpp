/*
 * Derives an installation's local file names from its folder and the manifest's address. The
 * constructor only computes strings; the download area is prepared anew whenever DownloadArea or
 * FetchedPath is called.
 */
#include "updater/lib/manifest/manifest_files.h"

#include "updater/lib/install/area_files.h"
#include "updater/lib/manifest/path_macros.h"

namespace yfb {

ManifestFiles::ManifestFiles(const std::string& folder, const std::string& address) {
  installFolder = WithSlashes(folder);
  while (installFolder.size() > 1 && installFolder.back() == '/') installFolder.pop_back();
  const std::size_t slash = address.rfind('/');
  manifestName = slash == std::string::npos ? address : address.substr(slash + 1);
  const std::size_t dot = manifestName.rfind('.');
  // The dot is kept: "v1.2.xml" gives "v1.2.tmp". Without a dot both working fields stay empty,
  // and FetchedPath returns before preparing the area.
  if (dot != std::string::npos) workingName = manifestName.substr(0, dot + 1) + "tmp";
  installedPath = installFolder + "/" + manifestName;
  if (!workingName.empty()) workingPath = installFolder + "/" + workingName;
}

std::string ManifestFiles::DownloadArea() const {
  const auto area = PrepareDownloadArea(installFolder);
  return area ? area->string() : std::string();
}

std::string ManifestFiles::FetchedPath() const {
  if (workingName.empty()) return {};
  const std::string area = DownloadArea();
  return area.empty() ? std::string() : area + "/" + workingName;
}

}  // namespace yfb
