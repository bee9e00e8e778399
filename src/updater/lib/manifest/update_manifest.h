// UpdateManifest: the installed and working manifests of one installation for
// the length of one library operation (update, uninstall, repair, query).
//
// It derives the local file names from the install folder and the address,
// runs the update check (fetch, signature check, adoption, deferral), walks the
// packages for the engine, records each package's progress in the working
// manifest and finally turns the working manifest into the installed one.
//
// Ownership: the object owns both documents; package records and the elements
// they point to are valid while it lives. Threads: the operation's thread uses
// it; SavePackageStatus and PackageSha256 may also be called from download
// threads, serialised by one process-wide manifest lock.
#pragma once

#include <tinyxml.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "updater/lib/manifest/manifest_files.h"
#include "updater/lib/manifest/package_record.h"
#include "updater/lib/manifest/path_macros.h"

namespace yfb {

enum CheckState : int {
  kNothingToDo = 0,
  kAdopted = 1,        // a newer release became the working manifest
  kResume = 2,         // the earlier working manifest is unfinished
  kCameDue = 3,        // a deferred release came due in this run
  kCameDueEarlier = 4  // a deferred release came due in an earlier run
};

class UpdateManifest {
 public:
  // Loads the installed manifest (a damaged one is deleted); nothing is fetched.
  UpdateManifest(const std::string& installFolder, const std::string& address);
  ~UpdateManifest();
  UpdateManifest(const UpdateManifest&) = delete;
  UpdateManifest& operator=(const UpdateManifest&) = delete;

  // Fetches the server's manifest and decides whether there is work; true when
  // checkState() is not 0 afterwards.
  bool CheckForUpdate(bool forceCheck);
  int checkState() const { return checkState_; }

  // "description" or "version" of the root that applies now (see the .cpp).
  std::optional<std::string> GetRootText(std::string_view name) const;

  // Loads D/T into the working document when the file exists.
  bool LoadWorking();

  // Walks the packages of document (mode 0 update, 1 removal) for handler.
  bool EnumPackages(PackageHandler& handler, TiXmlDocument* document, int mode);

  // Writes the job's downLoad and completeSign (and a non-empty version) to its
  // package element and saves the working manifest; only after a check.
  void SavePackageStatus(const PackageJob& job, const char* version = nullptr);
  // The package's sha256 attribute (lower case); empty when absent.
  std::string PackageSha256(const PackageJob& job) const;

  bool CommitManifest();
  bool RemoveManifests();
  // Packages of the working manifest (loaded from disk when present), else the installed.
  std::uint32_t PackageCount();
  // Marks the package that names fileName for reinstallation by the next update.
  bool MarkForRepair(const std::string& fileName);

  TiXmlDocument* installed() const { return installed_.get(); }
  TiXmlDocument* working() const { return working_.get(); }
  const ManifestFiles& files() const { return files_; }
  const PathMacros& macros() const { return macros_; }
  std::string DownloadArea() const { return files_.DownloadArea(); }

  // True when P (a package of the working manifest) needs installing.
  bool NeedsUpdate(const TiXmlElement* package) const;

 private:
  bool FetchAndVerify(const std::string& fetchedPath);
  bool Adopt(const std::string& fetchedPath);
  int ApplyDeferral();
  bool ReadPackage(TiXmlElement* package, const TiXmlElement* addFile, PackageRecord& record);
  void SaveStatusUnlocked(TiXmlElement* element, std::uint32_t downLoad, std::uint32_t completeSign,
                          const char* version);

  ManifestFiles files_;
  PathMacros macros_;
  int checkState_ = kNothingToDo;
  std::unique_ptr<TiXmlDocument> installed_;
  std::unique_ptr<TiXmlDocument> working_;
  std::string address_;
};

// The process-wide due time of deferred releases: the first one computed in the
// process is used by every later computation. For tests of the deferral rule.
std::uint32_t DeferredDueTime(std::uint32_t proposed);

}  // namespace yfb
