/*
 * Turns C calls for repair, manifest queries, cancelling restart work and deleting folders into
 * calls on the library's C++ code. Repair and the queries build a manifest object for the one
 * call, so it carries nothing over to the next. They and the cancelling catch exceptions and
 * answer with a code or false, because a C caller cannot handle them.
 */
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "updater/exports/export.h"
#include "updater/lib/install/restart_entries.h"
#include "updater/lib/manifest/update_manifest.h"
#include "updater/lib/removal/delete_folder.h"
#include "yfbupdate.h"

namespace {

std::string Text(const char* text) { return text ? text : ""; }

// OnConfirm, then the mark; the code of the repair.
std::uint32_t Repair(UpdateCallback* callback, const char* installFolder, const char* address, const char* fileName) {
  try {
    yfb::UpdateManifest manifest(Text(installFolder), Text(address));
    // Asked before the mark is made, so a refusal marks nothing; without a callback the repair
    // goes ahead.
    if (callback && !callback->OnConfirm(5, nullptr)) return YFB_REFUSED;
    return manifest.MarkForRepair(Text(fileName)) ? YFB_OK : YFB_NOT_LISTED;
  } catch (const std::bad_alloc&) {
    return YFB_NO_RESOURCES;
  } catch (...) {
    return YFB_FAILED;
  }
}

std::optional<std::string> UpdateInfo(std::int32_t kind, const char* installFolder, const char* address) {
  yfb::UpdateManifest manifest(Text(installFolder), Text(address));
  switch (kind) {
    case 0:
      return manifest.GetRootText("description");
    case 1:
      return manifest.GetRootText("version");
    case 2: {
      const std::uint32_t count = manifest.PackageCount();
      // Zero packages count as no answer, so the caller gets false instead of the text "0".
      if (count == 0) return std::nullopt;
      return std::to_string(count);
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

extern "C" {

YFB_EXPORT std::uint32_t RepairAFile(UpdateCallback* callback, const char* installFolder, const char* address,
                                     const char* fileName) {
  const std::uint32_t code = Repair(callback, installFolder, address, fileName);
  if (callback) callback->OnFinish(code);
  return code;
}

YFB_EXPORT bool GetUpdateInfo(std::int32_t kind, const char* installFolder, const char* address, char* buffer,
                              std::uint32_t size) {
  if (!buffer || size == 0) return false;
  try {
    const auto text = UpdateInfo(kind, installFolder, address);
    if (!text) return false;
    std::snprintf(buffer, size, "%s", text->c_str());
    return true;
  } catch (...) {
    return false;
  }
}

YFB_EXPORT bool ReMoveInstallInfo() {
  try {
    return yfb::CancelRestartWork();
  } catch (...) {
    return false;
  }
}

YFB_EXPORT bool DeleteAFolder(const char* path) { return path && *path && yfb::DeleteAFolderTree(path); }

}  // extern "C"
