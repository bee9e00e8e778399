// YFBUpdate.so: the self-updater library of the installed program.
//
// Clients load the library at run time (dlopen) and look up the exports below by
// name (dlsym); the function-pointer types at the end of this header match them.
// Every export has C linkage. Texts are zero-terminated strings in the system's
// code page. The install folder D is the folder of the installed program (with
// or without a trailing separator); the address is that of the update manifest
// on the update server. Each of them is at most 259 characters.
//
// Nothing allocated by the library is handed to the caller, and the library
// keeps nothing between calls except the start hand-off and its process-wide
// locks. Every operation runs on an engine of its own, so several may run at
// once; an update started with StartUpdate keeps running after the call returns,
// and the library must stay loaded until its thread has ended.
#pragma once

#include <pthread.h>

#include <cstdint>

// The result of every operation.
enum ENUMERRORCODE : std::uint32_t {
  YFB_OK = 0,                 // the operation completed
  YFB_FAILED = 1,             // already running on this engine, an unexpected fault, the package walk stopped
  YFB_NO_RESOURCES = 2,       // the manifest object or an event could not be created
  YFB_NOTHING_TO_DO = 3,      // the update check failed or found nothing to do
  YFB_REFUSED = 4,            // the client's OnConfirm answered no
  YFB_COMMIT_FAILED = 5,      // the working manifest could not replace the installed one / no manifest removed
  YFB_DOWNLOAD_FAILED = 6,    // a package could not be downloaded (or failed its sha256 check)
  YFB_EXTRACT_FAILED = 7,     // a cabinet could not be extracted
  YFB_INSTALL_FAILED = 8,     // a file could not be installed, registered or started
  YFB_REMOVAL_CANCELLED = 9,  // the removal was cancelled, or there is no manifest to uninstall
  YFB_NOT_LISTED = 11,        // the file to repair is in no manifest, or its package is being updated
  YFB_RESTART_NEEDED = 12,    // completed; some files take effect (or go) only at the next restart
};

// Progress codes passed to OnProgress.
enum YFBProgressCode : std::uint32_t {
  YFB_DOWNLOAD_BEGIN = 101,
  YFB_PIECE_ARRIVED = 201,
  YFB_DOWNLOAD_DONE = 901,
  YFB_EXTRACT_BEGIN = 102,
  YFB_EXTRACT_FILE = 202,
  YFB_EXTRACT_DONE = 902,
  YFB_INSTALL_BEGIN = 103,
  YFB_INSTALL_FILE = 203,
  YFB_REGISTER_FILE = 204,
  YFB_INSTALL_DONE = 903,
  YFB_REMOVE_BEGIN = 105,
  YFB_REMOVE_FILE = 205,
};

// The client's object through which the library reports and asks. The virtual
// functions are the slots of the table in this order; the data members follow
// the table pointer. The client owns the object and keeps it alive until
// OnFinish; in a synchronous update OnProgress and OnRegistered are called from
// several download threads at once.
class UpdateCallback {
 public:
  // Every step of download, extraction, installation and removal; false cancels it.
  virtual bool OnProgress(const char* label, std::uint32_t total, std::uint32_t current, std::uint32_t code) = 0;
  // Once before work starts (kind is always 5); text is the release's description
  // for an update, null for repair and uninstall. False stops with code 4.
  virtual bool OnConfirm(std::uint32_t kind, const char* text) = 0;
  // Once at the end of every operation that takes a callback.
  virtual void OnFinish(std::uint32_t code) = 0;
  // Before a message box: a non-null window lets the library show it.
  virtual void* GetOwnerWindow() = 0;
  // After a file was registered as a component server; false fails the installation.
  virtual bool OnRegistered(const char* description) = 0;

  // Non-zero: ignore the release's deferral window. Without a callback the
  // library behaves as if it were set.
  std::uint8_t forceCheck = 0;
  // The client's number, matched against a package's client filter; 0 matches all.
  std::uint32_t clientId = 0;

 protected:
  ~UpdateCallback() = default;
};

// An engine object for DeleteAllFile; see YFBCreateEngine.
struct YFBEngine;

extern "C" {

// Starts an update in a background thread and returns once the thread has taken
// its copy of the texts. The result is a joinable thread (0: none could be
// started) owned by the caller, who releases it with pthread_detach or waits for
// it with pthread_join; the thread's return value is its ENUMERRORCODE, cast to
// void* (see YFBThreadResult). Without a callback the update runs without
// confirmation, deferral or message boxes.
pthread_t StartUpdate(UpdateCallback* callback, const char* installFolder, const char* address);

// Runs an update in the calling thread (pieces downloaded in parallel), then OnFinish.
std::uint32_t SynchStartUpdate(UpdateCallback* callback, const char* installFolder, const char* address);

// True when dotted version a is newer than version b.
bool IsNewVersion(const char* a, const char* b);

// Moves source to destination (or deletes source when destination is null):
// 1 done, 0 failed, -1 deferred to the next restart.
int ReplaceAFile(const char* source, const char* destination, std::uint8_t replace);

// Engine objects for DeleteAllFile, which the library exports as a member
// operation of its engine. The caller owns the engine and destroys it.
YFBEngine* YFBCreateEngine();
void YFBDestroyEngine(YFBEngine* engine);
// The ENUMERRORCODE of the engine's last operation.
std::uint32_t YFBEngineResult(const YFBEngine* engine);
// Uninstall on the given engine; true on success, the outcome in YFBEngineResult.
bool DeleteAllFile(YFBEngine* engine, UpdateCallback* callback, const char* installFolder, const char* address);

// Uninstall on a fresh engine, then OnFinish.
std::uint32_t SynchDeleteAllFile(UpdateCallback* callback, const char* installFolder, const char* address);

// Cancels the restart-time work that the library scheduled; true when none of
// its restart sections remains.
bool ReMoveInstallInfo();

// Marks the package of a file for reinstallation by the next update, then OnFinish.
std::uint32_t RepairAFile(UpdateCallback* callback, const char* installFolder, const char* address,
                          const char* fileName);

// Reads the local manifests: kind 0 the installed release's description, 1 its
// version, 2 the package count. At most size bytes (terminator included) are
// written; false when there is nothing to write.
bool GetUpdateInfo(std::int32_t kind, const char* installFolder, const char* address, char* buffer, std::uint32_t size);

// Deletes a file (a path with a ".") or a folder tree.
bool DeleteAFolder(const char* path);

// The component-server entries (HRESULT values: 0 S_OK, 1 S_FALSE, negative errors).
std::int32_t DllCanUnloadNow();
std::int32_t DllGetClassObject(const void* classId, const void* interfaceId, void** object);
std::int32_t DllRegisterServer();
std::int32_t DllUnregisterServer();

}  // extern "C"

inline std::uint32_t YFBThreadResult(void* threadReturn) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(threadReturn));
}

// Types of the exports for dlsym.
using StartUpdateFn = pthread_t (*)(UpdateCallback*, const char*, const char*);
using SynchStartUpdateFn = std::uint32_t (*)(UpdateCallback*, const char*, const char*);
using IsNewVersionFn = bool (*)(const char*, const char*);
using ReplaceAFileFn = int (*)(const char*, const char*, std::uint8_t);
using YFBCreateEngineFn = YFBEngine* (*)();
using YFBDestroyEngineFn = void (*)(YFBEngine*);
using YFBEngineResultFn = std::uint32_t (*)(const YFBEngine*);
using DeleteAllFileFn = bool (*)(YFBEngine*, UpdateCallback*, const char*, const char*);
using SynchDeleteAllFileFn = std::uint32_t (*)(UpdateCallback*, const char*, const char*);
using ReMoveInstallInfoFn = bool (*)();
using RepairAFileFn = std::uint32_t (*)(UpdateCallback*, const char*, const char*, const char*);
using GetUpdateInfoFn = bool (*)(std::int32_t, const char*, const char*, char*, std::uint32_t);
using DeleteAFolderFn = bool (*)(const char*);
using DllEntryFn = std::int32_t (*)();
using DllGetClassObjectFn = std::int32_t (*)(const void*, const void*, void**);
