// The threaded download of a package (synchronous runs): one thread per
// missing piece, a piece map file beside the package file that records which
// pieces are done, so that a later run fetches only the missing ones.
//
// Piece map file: LocalPackageFile + "~", exactly 64 characters "0"/"1" (one
// per possible piece), no line end; rewritten after every piece, deleted when
// the package is complete.
//
// Ownership and threads: StartThreadedDownload copies the package; the copy is
// shared by its piece threads and released by the last one. The threads belong
// to the PieceThreads object the caller passes, which joins them when Join is
// called or when it is destroyed; keep it alive (and the sink and progress) until
// the run has waited for its pending count to reach 0.
#pragma once

#include <filesystem>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "updater/lib/install/install_progress.h"
#include "updater/lib/install/package_job.h"

namespace yfb {

// What the piece threads report to the engine. Called from piece threads.
class DownloadSink : public PackageStatusSink {
 public:
  // The thread that completes the package calls this after kDownloaded has been
  // set and saved: extract and install it. The answer is that thread's result.
  virtual bool OnDownloaded(PackageJob& package) = 0;
  // A piece failed (wrong length, HTTP failure, cancel): record code 6. The
  // package keeps its piece map and resumes in the next run.
  virtual void OnDownloadFailed(const PackageJob& package) = 0;
  // One more piece thread is running (called before it starts).
  virtual void AddPending() = 0;
  // A piece thread has finished (last thing it does with the sink).
  virtual void ReleasePending() = 0;
};

// The piece threads of one run.
class PieceThreads {
 public:
  PieceThreads() = default;
  PieceThreads(const PieceThreads&) = delete;
  PieceThreads& operator=(const PieceThreads&) = delete;
  ~PieceThreads() { Join(); }

  // Starts a thread; throws std::system_error when none can be started.
  template <typename Function>
  void Start(Function&& function) {
    std::lock_guard lock(mutex_);
    threads_.emplace_back(std::forward<Function>(function));
  }
  // Waits for every thread started so far.
  void Join();

 private:
  std::mutex mutex_;
  std::vector<std::thread> threads_;
};

// Starts the threaded download of package (reports 101 first; a cancel there
// is false). With downLoad above 0 and the local file present, the piece map
// file tells which pieces are done (an unreadable map, or one whose count of
// "1" differs from downLoad, starts again from nothing); otherwise the local
// file is created with size zero bytes. Each missing piece gets a thread with
// AddPending. When no piece is missing, the package is finished in the calling
// thread (901, kDownloaded, OnDownloaded) and the result is OnDownloaded's.
// False when the local file cannot be prepared, a thread cannot be started or
// the cancel at 101; threads started before such a failure go on.
bool StartThreadedDownload(const PackageJob& package, const std::filesystem::path& downloadArea,
                           InstallProgress* progress, DownloadSink& sink, PieceThreads& threads);

// The piece map file of a package.
std::filesystem::path PieceMapFile(const std::filesystem::path& downloadArea, const PackageJob& package);

}  // namespace yfb
