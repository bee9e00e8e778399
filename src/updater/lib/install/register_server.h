// Registration of an installed component server: a shared library with the
// exports DllRegisterServer and DllUnregisterServer (int32_t (), 0 = success).
#pragma once

#include <filesystem>

namespace yfb {

// deferred: registering adds the command "<runner> --register <file>" to the
// restart section YFBRestartRun0001 (the result is that of adding it);
// unregistering later is not possible (false). Otherwise loads the file with
// dlopen, calls the entry and unloads it, as one step that no other
// registration in the process interleaves with; true when the entry returned 0.
// Loading the file runs its code: call it only for files of a verified package.
bool RegisterServer(const std::filesystem::path& file, bool deferred, bool doRegister);

// The immediate form (no deferral); what the runner's --register does.
bool CallRegistrationEntry(const std::filesystem::path& file, bool doRegister);

}  // namespace yfb
