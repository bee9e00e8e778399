// UpdateEngine: one library operation at a time on one installation.
//
// Update runs the update check, asks the client to confirm and then processes
// the packages of the working manifest: in a background run one after the
// other in the calling thread; in a synchronous run all missing pieces of each
// package at once on piece threads, each package being unpacked and installed
// by the thread that completes it, while Update waits for all of them.
// DeleteAllFile removes what the manifests installed.
//
// Ownership: the engine holds its UpdateManifest and the piece threads only
// while an operation runs; the callback belongs to the client. Threads: one
// operation's thread calls Update / DeleteAllFile; the DownloadSink members
// are called by piece threads. result(), restartNeeded and the pending count
// are guarded by the process-wide engine lock. Errors: the operation's
// ENUMERRORCODE in result().
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/sync.h"
#include "updater/lib/engine/callback_progress.h"
#include "updater/lib/install/patch_downloader.h"
#include "updater/lib/manifest/update_manifest.h"
#include "yfbupdate.h"

namespace yfb {

class UpdateEngine : public PackageHandler, public DownloadSink {
 public:
  UpdateEngine();
  ~UpdateEngine() override;
  UpdateEngine(const UpdateEngine&) = delete;
  UpdateEngine& operator=(const UpdateEngine&) = delete;

  // True when the update completed with code 0.
  bool Update(UpdateCallback* callback, const std::string& installFolder, const std::string& address, bool synchronous);
  // The uninstall; true when it completed with code 0.
  bool DeleteAllFile(UpdateCallback* callback, const std::string& installFolder, const std::string& address);

  std::uint32_t result() const;

  // PackageHandler: mode 0 install, 1 removal, 2 the walk has ended.
  bool OnPackage(PackageRecord* record, int mode) override;

  // DownloadSink, for the piece threads of a synchronous run.
  bool OnDownloaded(PackageJob& package) override;
  void OnDownloadFailed(const PackageJob& package) override;
  void AddPending() override;
  void ReleasePending() override;
  void SavePackageStatus(const PackageJob& record) override;

 private:
  bool RunUpdate(const std::string& installFolder, const std::string& address);
  bool RunUninstall(const std::string& installFolder, const std::string& address);
  bool ProcessSequentially(PackageRecord& record);
  bool ProcessThreaded(PackageRecord& record);
  std::uint32_t FinishPackage(PackageJob& job);
  bool VerifyPackageFile(PackageJob& job);
  void SettlePackage(PackageJob& job, std::uint32_t code);
  bool RemovePackageFiles(PackageRecord& record);
  void WaitForPieceThreads();
  void StoreResult(std::uint32_t code);
  void StoreFailure(std::uint32_t code);
  bool Fail(std::uint32_t code);
  InstallProgress* progress();

  std::unique_ptr<UpdateManifest> manifest_;
  UpdateCallback* callback_ = nullptr;
  std::unique_ptr<CallbackProgress> progress_;
  std::atomic<bool> restartNeeded_{false};
  std::unique_ptr<lanternix::platform::Event> completion_;
  bool walkFinished_ = false;
  int pending_ = 0;
  std::uint32_t result_ = YFB_OK;
  bool synchronous_ = false;
  std::string downloadArea_;
  std::unique_ptr<PieceThreads> pieceThreads_;
};

}  // namespace yfb
