/*
 * Wraps a dlopen handle that has a single owner: a move leaves the source null, and Release,
 * shared by the destructor, Open and move assignment, nulls the handle so that it is closed once.
 */
#include "app/shared_library.h"

#include <dlfcn.h>

#include <utility>

namespace lanternix::app {

SharedLibrary::~SharedLibrary() { Release(); }

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), error_(std::move(other.error_)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
  if (this != &other) {
    // Closes the handle held so far, which would leak if it were just overwritten.
    Release();
    handle_ = std::exchange(other.handle_, nullptr);
    error_ = std::move(other.error_);
  }
  return *this;
}

bool SharedLibrary::Open(const std::filesystem::path& file, bool keepMapped) {
  Release();
  // RTLD_NOW makes an unresolved function fail here instead of at its first call.
  int flags = RTLD_NOW | RTLD_LOCAL;
  if (keepMapped) flags |= RTLD_NODELETE;
  handle_ = dlopen(file.c_str(), flags);
  if (!handle_) {
    // Read once and kept, since dlerror clears its message when called.
    const char* reason = dlerror();
    error_ = reason ? reason : "cannot load library";
    return false;
  }
  error_.clear();
  return true;
}

void SharedLibrary::Release() {
  if (handle_) {
    dlclose(handle_);
    handle_ = nullptr;
  }
}

void* SharedLibrary::FindSymbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

}  // namespace lanternix::app
