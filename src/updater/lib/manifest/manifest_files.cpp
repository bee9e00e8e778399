#include "updater/lib/manifest/manifest_files.h"

#include <filesystem>
#include <system_error>

#include "platform/paths.h"
#include "updater/lib/manifest/path_macros.h"

namespace yfb {

ManifestFiles::ManifestFiles(const std::string& folder, const std::string& address) {
  installFolder = WithSlashes(folder);
  while (installFolder.size() > 1 && installFolder.back() == '/') installFolder.pop_back();
  const std::size_t slash = address.rfind('/');
  manifestName = slash == std::string::npos ? address : address.substr(slash + 1);
  const std::size_t dot = manifestName.rfind('.');
  if (dot != std::string::npos) workingName = manifestName.substr(0, dot + 1) + "tmp";
  installedPath = installFolder + "/" + manifestName;
  if (!workingName.empty()) workingPath = installFolder + "/" + workingName;
}

std::string ManifestFiles::DownloadArea() const {
  const std::filesystem::path area = std::filesystem::path(installFolder) / "yfbtmp";
  std::error_code error;
  std::filesystem::create_directories(area, error);
  if (std::filesystem::is_directory(area, error)) return area.string();
  std::string temp = lanternix::platform::TempFolder().string();
  while (temp.size() > 1 && temp.back() == '/') temp.pop_back();
  return temp;
}

std::string ManifestFiles::FetchedPath() const {
  return workingName.empty() ? std::string() : DownloadArea() + "/" + workingName;
}

}  // namespace yfb
