/*
 * Registers or unregisters a component by calling one of its two exported functions, at once or
 * through a command left for the next log-in. Both immediate paths go through
 * CallRegistrationEntry, whose process-wide mutex covers load, call and unload together.
 */
#include "updater/lib/install/register_server.h"

#include <dlfcn.h>

#include <cstdint>
#include <mutex>

#include "updater/lib/install/restart_entries.h"
#include "updater/lib/install/run_program.h"

namespace yfb {
namespace {

std::mutex& RegistrationMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

bool CallRegistrationEntry(const std::filesystem::path& file, bool doRegister) {
  std::lock_guard lock(RegistrationMutex());
  void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  // RTLD_NOW resolves every undefined function here, so a missing dependency fails the load
  // instead of the later call.
  if (module == nullptr) return false;
  using Entry = std::int32_t (*)();
  auto entry = reinterpret_cast<Entry>(dlsym(module, doRegister ? "DllRegisterServer" : "DllUnregisterServer"));
  const bool registered = entry != nullptr && entry() == 0;
  dlclose(module);
  return registered;
}

bool RegisterServer(const std::filesystem::path& file, bool deferred, bool doRegister) {
  if (!deferred) return CallRegistrationEntry(file, doRegister);
  if (!doRegister) return false;
  // Both words are quoted so that a path with blanks stays one argument.
  const std::string command = QuoteWord(RunnerProgramPath().string()) + " --register " + QuoteWord(file.string());
  return AddRestartCommand(kRegisterSection, command);
}

}  // namespace yfb
