/*
 * Runs the update, uninstall, repair, info and cancel-restart commands through functions exported
 * by YFBUpdate.so. Each command checks its words before the library is loaded, then looks its
 * function up by name and turns the result into the exit status. A library or export that cannot
 * be found is reported on stderr and gives kLibraryMissing. Where a PrintingCallback is passed, it
 * lives on the command's stack, so the command must not return while the library may still call
 * it.
 */
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/registry.h"
#include "updater/lib/manifest/system_folders.h"
#include "updater/tool/printing_callback.h"
#include "updater/tool/tool_commands.h"
#include "yfbupdate.h"

namespace yfb::tool {
namespace {

constexpr int kLibraryMissing = 125;

// YFBUpdate.so from the tool's own folder, loaded for the life of the process.
// The library keeps a settings store of its own, whose notices the tool cannot
// take; the tool opens the same store first, so that a damaged store is moved
// aside by the tool's copy and said on stderr when the command ends.
void* Library() {
  // The lambda runs once. A failed load is remembered as null, so it is neither tried nor reported
  // a second time.
  static void* library = [] {
    (void)lanternix::platform::Registry::User().KeyExists(lanternix::platform::Hive::LocalMachine, kUpdaterSettingsKey);
    const std::string path = lanternix::platform::ProgramLibraryDirectory() + "YFBUpdate.so";
    // RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL
    // keeps the library's symbols from serving libraries loaded later.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) std::fprintf(stderr, "yfbtool: cannot load %s: %s\n", path.c_str(), dlerror());
    return handle;
  }();
  return library;
}

// Function must be the export's exact pointer type, because dlsym yields a bare address and
// nothing checks the signature. A null result has already been reported, so callers only return
// their status.
template <typename Function>
Function Export(const char* name) {
  void* library = Library();
  void* symbol = library ? dlsym(library, name) : nullptr;
  if (library && !symbol) std::fprintf(stderr, "yfbtool: YFBUpdate.so lacks %s\n", name);
  return reinterpret_cast<Function>(symbol);
}

int Usage(const char* text) {
  std::fprintf(stderr, "usage: yfbtool %s\n", text);
  return 2;
}

}  // namespace

int Update(const Arguments& args) {
  if (args.size() < 2) return Usage("update DIR ADDRESS [--sync] [--client N] [--force]");
  PrintingCallback callback;
  bool synchronous = false;
  // The options follow the two fixed words in any order. "--client" as the last word has no number
  // after it and ends in the usage message.
  for (std::size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--sync") {
      synchronous = true;
    } else if (args[i] == "--force") {
      callback.forceCheck = 1;
    } else if (args[i] == "--client" && i + 1 < args.size()) {
      // The increment consumes the number, so the loop does not take it for an option.
      callback.clientId = static_cast<std::uint32_t>(std::strtoul(args[++i].c_str(), nullptr, 10));
    } else {
      return Usage("update DIR ADDRESS [--sync] [--client N] [--force]");
    }
  }
  if (synchronous) {
    const auto run = Export<SynchStartUpdateFn>("SynchStartUpdate");
    return run ? static_cast<int>(run(&callback, args[0].c_str(), args[1].c_str())) : kLibraryMissing;
  }
  const auto start = Export<StartUpdateFn>("StartUpdate");
  if (!start) return kLibraryMissing;
  const pthread_t thread = start(&callback, args[0].c_str(), args[1].c_str());
  if (!thread) {
    std::fprintf(stderr, "yfbtool: the update thread could not be started\n");
    return YFB_FAILED;
  }
  void* threadResult = nullptr;
  // The thread uses the callback on this stack, so it has to end before the function returns.
  pthread_join(thread, &threadResult);
  return static_cast<int>(YFBThreadResult(threadResult));
}

int Uninstall(const Arguments& args) {
  if (args.size() != 2) return Usage("uninstall DIR ADDRESS");
  // Its OnConfirm returns true, so a confirmation asked for by the library is granted without a
  // question at the terminal.
  PrintingCallback callback;
  const auto run = Export<SynchDeleteAllFileFn>("SynchDeleteAllFile");
  return run ? static_cast<int>(run(&callback, args[0].c_str(), args[1].c_str())) : kLibraryMissing;
}

int Repair(const Arguments& args) {
  if (args.size() != 3) return Usage("repair DIR ADDRESS FILE");
  PrintingCallback callback;
  const auto run = Export<RepairAFileFn>("RepairAFile");
  return run ? static_cast<int>(run(&callback, args[0].c_str(), args[1].c_str(), args[2].c_str())) : kLibraryMissing;
}

int Info(const Arguments& args) {
  if (args.size() != 3) return Usage("info KIND DIR ADDRESS");
  const auto query = Export<GetUpdateInfoFn>("GetUpdateInfo");
  if (!query) return kLibraryMissing;
  std::vector<char> buffer(1024);
  // strtol gives 0 for text that is not a number, so such a KIND asks for the description.
  const auto kind = static_cast<std::int32_t>(std::strtol(args[0].c_str(), nullptr, 10));
  if (!query(kind, args[1].c_str(), args[2].c_str(), buffer.data(), static_cast<std::uint32_t>(buffer.size())))
    return 1;
  std::printf("%s\n", buffer.data());
  return 0;
}

int CancelRestart(const Arguments& args) {
  if (!args.empty()) return Usage("cancel-restart");
  const auto cancel = Export<ReMoveInstallInfoFn>("ReMoveInstallInfo");
  if (!cancel) return kLibraryMissing;
  return cancel() ? 0 : 1;
}

}  // namespace yfb::tool
