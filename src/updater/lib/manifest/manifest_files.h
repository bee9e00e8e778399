// The local files of an installation, derived from the install folder D and the
// manifest name M (the address after its last "/"): the installed manifest D/M,
// the working manifest D/T (M with the text after its last "." replaced by
// "tmp"), and the download area D/yfbtmp.
#pragma once

#include <string>

namespace yfb {

struct ManifestFiles {
  ManifestFiles(const std::string& installFolder, const std::string& address);

  std::string installFolder;  // D without trailing separator
  std::string manifestName;   // M
  std::string workingName;    // T; empty when M has no "."
  std::string installedPath;  // D/M
  std::string workingPath;    // D/T; empty when T is

  // D/yfbtmp, created 0700 with its parents when missing; empty when it cannot
  // be made or is refused (see area_files.h). Never a shared folder.
  std::string DownloadArea() const;
  // The fetched manifest in the download area; empty when T or the area is.
  std::string FetchedPath() const;
};

}  // namespace yfb
