/*
 * Removes what an installation put on the machine, driven by its own manifests. DeleteAllFile
 * resets the state of the operation, runs RunUninstall and turns exceptions into codes; the stored
 * result, not RunUninstall's return value, decides the outcome. The walks in mode 1 come back
 * through OnPackage to RemovePackageFiles, which raises restartNeeded_ when a deletion has to
 * wait. The manifests go last, because they list what is to be removed.
 */
#include <unistd.h>

#include <filesystem>

#include "platform/registry.h"
#include "updater/lib/engine/message_box.h"
#include "updater/lib/engine/update_engine.h"
#include "updater/lib/install/desktop_entries.h"
#include "updater/lib/install/file_names.h"
#include "updater/lib/install/register_server.h"
#include "updater/lib/install/replace_file.h"

namespace yfb {
namespace {

using lanternix::platform::Hive;

constexpr const char* kUninstallRestartText = "部分文件因为正在使用，没有被立即删除，在下次重启计算机后才会被删除";
constexpr const char* kUninstallCaption = "卸载提示";

// Removes the folder and then each parent in turn, up to the first that is not empty.
void RemoveEmptyFolders(std::filesystem::path folder) {
  // rmdir refuses a folder with entries, so a kept file ends the climb, as does any other failure.
  // With one file left in /a, the call for /a/b/c removes c and b and leaves /a.
  while (!folder.empty() && folder != folder.root_path()) {
    if (::rmdir(folder.c_str()) != 0) return;
    folder = folder.parent_path();
  }
}

}  // namespace

bool UpdateEngine::DeleteAllFile(UpdateCallback* callback, const std::string& installFolder,
                                 const std::string& address) {
  if (manifest_) return Fail(YFB_FAILED);
  StoreResult(YFB_OK);
  callback_ = callback;
  progress_ = callback ? std::make_unique<CallbackProgress>(callback) : nullptr;
  synchronous_ = false;
  restartNeeded_ = false;
  try {
    RunUninstall(installFolder, address);
  } catch (const std::bad_alloc&) {
    // Without a manifest the memory ran out while it was being made; later on, YFB_FAILED leaves a
    // package's own code in place.
    StoreFailure(manifest_ ? YFB_FAILED : YFB_NO_RESOURCES);
  } catch (...) {
    StoreFailure(YFB_FAILED);
  }
  manifest_.reset();
  return result() == YFB_OK;
}

bool UpdateEngine::RunUninstall(const std::string& installFolder, const std::string& address) {
  manifest_ = std::make_unique<UpdateManifest>(installFolder, address);
  if (callback_ && !callback_->OnConfirm(5, nullptr)) return Fail(YFB_REFUSED);
  manifest_->LoadWorking();
  // Two statements rather than one condition, so that the working manifest is walked even when the
  // first walk fails.
  const bool installedWalked = manifest_->installed() && manifest_->EnumPackages(*this, manifest_->installed(), 1);
  const bool workingWalked = manifest_->working() && manifest_->EnumPackages(*this, manifest_->working(), 1);
  OnPackage(nullptr, 2);
  if (!installedWalked && !workingWalked) return Fail(YFB_REMOVAL_CANCELLED);
  if (!manifest_->RemoveManifests()) return Fail(YFB_COMMIT_FAILED);
  if (restartNeeded_) {
    if (callback_) ShowMessageBox(callback_->GetOwnerWindow(), kUninstallRestartText, kUninstallCaption);
    StoreResult(YFB_RESTART_NEEDED);
    return false;
  }
  return true;
}

// Files in the system folder and files marked KeepOnUninstall stay; so does a
// file whose name would reach outside its folder.
bool UpdateEngine::RemovePackageFiles(PackageRecord& record) {
  const PackageJob& job = record.job;
  const auto count = static_cast<std::uint32_t>(job.files.size());
  if (!Report(progress(), job.name, count, 0, YFB_REMOVE_BEGIN)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    const FileJob& file = job.files[i];
    // Kept files are skipped before the report but still count: of three files with the second
    // kept, indexes 0 and 2 are reported.
    if (IsSystemPath(file.folder) || (file.option & kKeepOnUninstall)) continue;
    if (!Report(progress(), job.name, count, i, YFB_REMOVE_FILE)) return false;
    if (!IsPlainFileName(file.name)) continue;
    const std::filesystem::path folder = NativeFolder(file.folder);
    const std::filesystem::path target = folder / file.name;
    // Whatever refers to the file goes before the file; these results are not used, so a missing
    // entry does not stop the deletion.
    if (file.option & kRunAtLogonUser) SetStartupEntry(Hive::CurrentUser, target, file.description, false);
    if (file.option & kRunAtLogonAllUsers) SetStartupEntry(Hive::LocalMachine, target, file.description, false);
    if (file.option & kDesktopShortcut) RemoveDesktopShortcut(file.description);
    if (file.option & kRegisterServer) RegisterServer(target, false, false);
    if (ReplaceAFile(target, nullptr, false) == kReplaceDeferred) restartNeeded_ = true;
    RemoveEmptyFolders(folder);
  }
  return Report(progress(), job.name, count, count, YFB_INSTALL_DONE);
}

}  // namespace yfb
