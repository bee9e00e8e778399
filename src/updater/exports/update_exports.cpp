/*
 * Turns C calls into runs of the update engine, in a new thread, in the caller's thread or on an
 * engine the client holds. StartUpdate puts its texts into the shared hand-off buffers and waits
 * while UpdateThread copies them into strings of its own. The synchronous forms build an engine on
 * the stack for one run. There and in the thread, the result is read once the run has ended and
 * OnFinish comes last.
 */
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "updater/exports/export.h"
#include "updater/exports/start_handoff.h"
#include "updater/lib/engine/update_engine.h"
#include "updater/lib/install/replace_file.h"
#include "updater/lib/manifest/version.h"
#include "yfbupdate.h"

struct YFBEngine {
  yfb::UpdateEngine engine;
};

namespace {

std::string Text(const char* text) { return text ? text : ""; }

void CopyToBuffer(char* buffer, const char* text) {
  // strncpy writes no terminator when the text fills the count, so the last byte is set
  // separately; a text of 300 characters is cut to 259.
  std::strncpy(buffer, text ? text : "", yfb::kHandoffBufferSize - 1);
  buffer[yfb::kHandoffBufferSize - 1] = '\0';
}

void* UpdateThread(void* argument) {
  auto* callback = static_cast<UpdateCallback*>(argument);
  yfb::StartHandoff& handoff = yfb::Handoff();
  // Both copies must come before the event is set, because the next StartUpdate may overwrite the
  // buffers once the waiting one returns.
  const std::string installFolder = handoff.installFolder;
  const std::string address = handoff.address;
  if (handoff.taken) handoff.taken->Set();
  std::uint32_t code = YFB_FAILED;
  {
    // The inner block destroys the engine before OnFinish, after which the client may free the
    // callback.
    auto engine = std::make_unique<yfb::UpdateEngine>();
    engine->Update(callback, installFolder, address, false);
    code = engine->result();
  }
  if (callback) callback->OnFinish(code);
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(code));
}

}  // namespace

extern "C" {

YFB_EXPORT pthread_t StartUpdate(UpdateCallback* callback, const char* installFolder, const char* address) {
  yfb::StartHandoff& handoff = yfb::Handoff();
  std::lock_guard lock(handoff.callers);
  CopyToBuffer(handoff.installFolder, installFolder);
  CopyToBuffer(handoff.address, address);
  pthread_t thread{};
  if (pthread_create(&thread, nullptr, &UpdateThread, callback) != 0) return pthread_t{};
  if (handoff.taken) handoff.taken->Wait();
  return thread;
}

YFB_EXPORT std::uint32_t SynchStartUpdate(UpdateCallback* callback, const char* installFolder, const char* address) {
  // This code stands when an exception of whatever kind ends the run before the result is read.
  std::uint32_t code = YFB_NO_RESOURCES;
  try {
    yfb::UpdateEngine engine;
    engine.Update(callback, Text(installFolder), Text(address), true);
    code = engine.result();
  } catch (...) {
  }
  if (callback) callback->OnFinish(code);
  return code;
}

YFB_EXPORT bool IsNewVersion(const char* a, const char* b) { return yfb::IsNewVersionText(a, b); }

YFB_EXPORT int ReplaceAFile(const char* source, const char* destination, std::uint8_t replace) {
  if (!source) return yfb::kReplaceFailed;
  if (!destination) return yfb::ReplaceAFile(source, nullptr, replace != 0);
  const std::filesystem::path target(destination);
  return yfb::ReplaceAFile(source, &target, replace != 0);
}

YFB_EXPORT YFBEngine* YFBCreateEngine() { return new (std::nothrow) YFBEngine; }

YFB_EXPORT void YFBDestroyEngine(YFBEngine* engine) { delete engine; }

YFB_EXPORT std::uint32_t YFBEngineResult(const YFBEngine* engine) {
  return engine ? engine->engine.result() : YFB_FAILED;
}

YFB_EXPORT bool DeleteAllFile(YFBEngine* engine, UpdateCallback* callback, const char* installFolder,
                              const char* address) {
  return engine && engine->engine.DeleteAllFile(callback, Text(installFolder), Text(address));
}

YFB_EXPORT std::uint32_t SynchDeleteAllFile(UpdateCallback* callback, const char* installFolder, const char* address) {
  std::uint32_t code = YFB_NO_RESOURCES;
  try {
    yfb::UpdateEngine engine;
    engine.DeleteAllFile(callback, Text(installFolder), Text(address));
    code = engine.result();
  } catch (...) {
  }
  if (callback) callback->OnFinish(code);
  return code;
}

}  // extern "C"
