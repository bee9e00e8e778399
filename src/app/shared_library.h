// A shared library loaded at run time (dlopen) and released with the object.
//
// The updater library is loaded this way, never linked, so that the reader
// starts (and reports) when it is missing. Not thread-safe; owned by one user.
#pragma once

#include <filesystem>
#include <string>

namespace lanternix::app {

class SharedLibrary {
 public:
  SharedLibrary() = default;
  ~SharedLibrary();
  SharedLibrary(SharedLibrary&& other) noexcept;
  SharedLibrary& operator=(SharedLibrary&& other) noexcept;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // False when the file is missing or cannot be loaded (error() says why).
  // keepMapped: the code stays in memory after Release, for libraries whose
  // threads may still be running when the handle is given back.
  bool Open(const std::filesystem::path& file, bool keepMapped = false);
  void Release();
  bool IsOpen() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }

  // The address of an export, or null when the library lacks it.
  template <typename Function>
  Function Find(const char* name) const {
    return reinterpret_cast<Function>(FindSymbol(name));
  }

 private:
  void* FindSymbol(const char* name) const;

  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace lanternix::app
