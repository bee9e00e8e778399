#include <unistd.h>

#include "updater/lib/engine/update_engine.h"
#include "updater/lib/install/cabinet_extract.h"
#include "updater/lib/install/file_install.h"
#include "updater/lib/install/replace_file.h"
#include "updater/lib/install/sequential_download.h"
#include "updater/lib/manifest/client_filter.h"
#include "updater/lib/manifest/version.h"
#include "updater/lib/signing/manifest_signature.h"

namespace yfb {
namespace {

constexpr std::size_t kMaxVersionLength = 63;

// Set while OnDownloaded reports a failure in this thread, so that a threaded
// start that finished its package at once keeps that package's code.
thread_local bool finishFailedHere = false;

}  // namespace

// The assembled package file must match the package's sha256; a file that does
// not (or a package without one) is discarded and downloaded again next time.
bool UpdateEngine::VerifyPackageFile(PackageJob& job) {
  const std::string expected = manifest_->PackageSha256(job);
  const std::filesystem::path local = LocalPackageFile(downloadArea_, job);
  std::error_code error;
  const auto actual = std::filesystem::is_symlink(local, error) ? std::nullopt : FileSha256Hex(local.string());
  if (!expected.empty() && actual && *actual == expected) return true;
  ::unlink(local.c_str());
  ::unlink(PieceMapFile(downloadArea_, job).c_str());
  job.downLoad = 0;
  job.completeSign &= ~(kDownloaded | kExtracted);
  job.pieceMap.assign(kMaxPieces, '0');
  SavePackageStatus(job);
  return false;
}

// Unpacks, installs and completes a downloaded package; 0 or the package's code.
std::uint32_t UpdateEngine::FinishPackage(PackageJob& job) {
  if (!(job.completeSign & kExtracted)) {
    if (!VerifyPackageFile(job)) return YFB_DOWNLOAD_FAILED;
    if (job.type == "cab" && !ExtractCabinet(downloadArea_, job.FileName(), progress())) return YFB_EXTRACT_FAILED;
    job.completeSign |= kExtracted;
    SavePackageStatus(job);
  }
  if (!(job.completeSign & kInstalled)) {
    std::string version = manifest_->GetRootText("version").value_or("");
    if (version.size() > kMaxVersionLength) version.resize(kMaxVersionLength);
    InstallEnvironment environment;
    environment.progress = progress();
    environment.argumentsFromParam = IsNewVersionText(version.c_str(), "1.2.0.9");
    environment.restartNeeded = &restartNeeded_;
    if (!InstallFiles(downloadArea_, job, environment)) return YFB_INSTALL_FAILED;
    job.completeSign |= kInstalled;
  }
  job.completeSign |= kComplete;
  SavePackageStatus(job);
  return YFB_OK;
}

// What a package leaves in the download area once its processing has ended,
// the same in both kinds of run: a complete package leaves nothing; one that
// failed to install leaves no extracted member (the next run extracts again),
// unless a file of this run waits for the next restart, whose move takes it
// from the area; one whose cabinet failed leaves no package file (the next run
// downloads again).
void UpdateEngine::SettlePackage(PackageJob& job, std::uint32_t code) {
  const std::filesystem::path local = LocalPackageFile(downloadArea_, job);
  if (code == YFB_OK) {
    ReplaceAFile(local, nullptr, false);
    return;
  }
  if (code == YFB_INSTALL_FAILED) {
    if (job.type == "cab" && !restartNeeded_) RemoveCabinetMembers(downloadArea_, job.FileName());
    job.completeSign &= ~kExtracted;
  }
  if (code == YFB_EXTRACT_FAILED) {
    if (job.type == "cab") RemoveCabinetMembers(downloadArea_, job.FileName());
    ReplaceAFile(local, nullptr, false);
    job.completeSign &= ~(kDownloaded | kExtracted);
    job.downLoad = 0;
  }
  SavePackageStatus(job);
  StoreResult(code);
}

bool UpdateEngine::ProcessSequentially(PackageRecord& record) {
  PackageJob& job = record.job;
  const std::optional<std::uint32_t> client =
      callback_ ? std::optional<std::uint32_t>(callback_->clientId) : std::nullopt;
  if ((job.completeSign & kComplete) || !ClientMatches(record.clientFilter, client)) return true;

  const std::uint32_t code =
      DownloadSequentially(job, downloadArea_, progress(), *this) ? FinishPackage(job) : YFB_DOWNLOAD_FAILED;
  SettlePackage(job, code);
  return true;
}

bool UpdateEngine::ProcessThreaded(PackageRecord& record) {
  PackageJob& job = record.job;
  if (job.completeSign & kComplete) return true;
  if (job.completeSign & kDownloaded) return OnDownloaded(job);
  finishFailedHere = false;
  if (StartThreadedDownload(job, downloadArea_, progress(), *this, *pieceThreads_)) return true;
  if (!finishFailedHere) StoreResult(YFB_DOWNLOAD_FAILED);
  return false;
}

bool UpdateEngine::OnDownloaded(PackageJob& package) {
  const std::uint32_t code = FinishPackage(package);
  // A download failure here is the sha256 check, which has settled the package.
  if (code != YFB_DOWNLOAD_FAILED) SettlePackage(package, code);
  if (code == YFB_OK) return true;
  finishFailedHere = true;
  if (code == YFB_DOWNLOAD_FAILED) StoreResult(code);
  return false;
}

}  // namespace yfb
