/*
 * Carries an update from the manifest check through the client's consent and the package walk to
 * the commit, and keeps one result code for all of it. In a synchronous run the piece threads call
 * back into the engine while the walk goes on. walkFinished_ and pending_, both under the engine
 * lock, show when the last of them is done. Only then is the result judged, the manifest committed
 * and finally released.
 */
#include "updater/lib/engine/update_engine.h"

#include <chrono>

#include "updater/lib/engine/engine_lock.h"
#include "updater/lib/engine/message_box.h"

namespace yfb {
namespace {

constexpr std::size_t kMaxDescriptionLength = 259;
constexpr const char* kUpdateRestartText = "部分文件因为正在使用没有立即生效，下次重启计算机后将生效";
constexpr const char* kUpdateCaption = "升级提示";

}  // namespace

std::mutex& EngineLock() {
  static std::mutex lock;
  return lock;
}

UpdateEngine::UpdateEngine() = default;
UpdateEngine::~UpdateEngine() = default;

std::uint32_t UpdateEngine::result() const {
  std::lock_guard lock(EngineLock());
  return result_;
}

// A package's failure: the last one wins.
void UpdateEngine::StoreResult(std::uint32_t code) {
  std::lock_guard lock(EngineLock());
  result_ = code;
}

// A failure of the operation itself: code 1 keeps a package's code.
void UpdateEngine::StoreFailure(std::uint32_t code) {
  std::lock_guard lock(EngineLock());
  // After a package stored YFB_DOWNLOAD_FAILED, Fail(YFB_FAILED) for the broken walk changes
  // nothing, while Fail(YFB_COMMIT_FAILED) would replace the code.
  if (code != YFB_FAILED || result_ == YFB_OK) result_ = code;
}

bool UpdateEngine::Fail(std::uint32_t code) {
  StoreFailure(code);
  return false;
}

InstallProgress* UpdateEngine::progress() { return progress_.get(); }

bool UpdateEngine::Update(UpdateCallback* callback, const std::string& installFolder, const std::string& address,
                          bool synchronous) {
  if (manifest_) return Fail(YFB_FAILED);
  StoreResult(YFB_OK);
  callback_ = callback;
  progress_ = callback ? std::make_unique<CallbackProgress>(callback) : nullptr;
  synchronous_ = synchronous;
  restartNeeded_ = false;
  try {
    RunUpdate(installFolder, address);
  } catch (const std::bad_alloc&) {
    // The exception may have left piece threads running, and they still use the manifest released
    // below.
    WaitForPieceThreads();
    StoreFailure(manifest_ ? YFB_FAILED : YFB_NO_RESOURCES);
  } catch (...) {
    WaitForPieceThreads();
    StoreFailure(YFB_FAILED);
  }
  pieceThreads_.reset();
  completion_.reset();
  manifest_.reset();
  return result() == YFB_OK;
}

bool UpdateEngine::RunUpdate(const std::string& installFolder, const std::string& address) {
  manifest_ = std::make_unique<UpdateManifest>(installFolder, address);
  // Every download lands in the area; without one nothing is fetched.
  downloadArea_ = manifest_->DownloadArea();
  if (downloadArea_.empty()) return Fail(YFB_DOWNLOAD_FAILED);
  const bool forceCheck = callback_ ? callback_->forceCheck != 0 : true;
  if (!manifest_->CheckForUpdate(forceCheck)) return Fail(YFB_NOTHING_TO_DO);
  const int state = manifest_->checkState();
  if (callback_ && (state == kAdopted || state == kCameDue)) {
    std::string text = manifest_->GetRootText("description").value_or("");
    if (text.size() > kMaxDescriptionLength) text.resize(kMaxDescriptionLength);
    if (!callback_->OnConfirm(5, text.c_str())) return Fail(YFB_REFUSED);
  }
  if (synchronous_) {
    // Made before pieceThreads_, because WaitForPieceThreads takes the presence of pieceThreads_
    // as proof that the event exists.
    completion_ = std::make_unique<lanternix::platform::Event>(false, false);
    pieceThreads_ = std::make_unique<PieceThreads>();
  }
  {
    std::lock_guard lock(EngineLock());
    // While this is false, a count that drops to 0 between two packages does not signal the end of
    // the run.
    walkFinished_ = false;
    pending_ = 0;
  }
  const bool walked = manifest_->EnumPackages(*this, manifest_->working(), 0);
  OnPackage(nullptr, 2);
  // Threads can store failures until they are joined, so the result is read only after this.
  WaitForPieceThreads();
  if (!walked) return Fail(YFB_FAILED);
  if (result() == YFB_OK && !manifest_->CommitManifest()) return Fail(YFB_COMMIT_FAILED);
  if (restartNeeded_) {
    if (callback_) ShowMessageBox(callback_->GetOwnerWindow(), kUpdateRestartText, kUpdateCaption);
    StoreResult(YFB_RESTART_NEEDED);
    return false;
  }
  return result() == YFB_OK;
}

// Waits until every piece thread of a synchronous run has finished with the
// engine, so that nothing uses the manifest after it is released.
void UpdateEngine::WaitForPieceThreads() {
  if (!pieceThreads_) return;
  for (;;) {
    {
      std::lock_guard lock(EngineLock());
      if (pending_ <= 0) break;
    }
    // The time limit matters when an exception cut the walk short: walkFinished_ then stays false,
    // the event is never set, and only the repeated look at pending_ ends the wait.
    completion_->Wait(std::chrono::milliseconds(200));
  }
  // A count of 0 does not mean the threads have ended; the last one may still be returning from
  // ReleasePending.
  pieceThreads_->Join();
}

bool UpdateEngine::OnPackage(PackageRecord* record, int mode) {
  if (mode == 2) {
    std::lock_guard lock(EngineLock());
    walkFinished_ = true;
    if (pending_ <= 0 && completion_) completion_->Set();
    return false;
  }
  if (!record) return false;
  try {
    if (mode == 1) return RemovePackageFiles(*record);
    return synchronous_ ? ProcessThreaded(*record) : ProcessSequentially(*record);
  } catch (...) {
    // Nothing thrown for a package reaches the walk; it becomes that package's failure and a false
    // answer.
    StoreResult(YFB_FAILED);
    return false;
  }
}

void UpdateEngine::AddPending() {
  std::lock_guard lock(EngineLock());
  ++pending_;
}

void UpdateEngine::ReleasePending() {
  std::lock_guard lock(EngineLock());
  --pending_;
  // Whichever comes last, the end of the walk or the last release, sets the event.
  if (pending_ <= 0 && walkFinished_ && completion_) completion_->Set();
}

void UpdateEngine::SavePackageStatus(const PackageJob& record) { manifest_->SavePackageStatus(record); }

void UpdateEngine::OnDownloadFailed(const PackageJob&) { StoreResult(YFB_DOWNLOAD_FAILED); }

}  // namespace yfb
