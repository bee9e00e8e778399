// The progress interface of the install engine; the library maps it onto the
// client's UpdateCallback. A null InstallProgress* means "no client": nothing is
// reported and every step goes ahead.
//
// Threads: in a threaded download OnProgress and OnRegistered are called from
// several piece threads at once; no engine lock is held during the calls.
#pragma once

#include <cstdint>
#include <string>

namespace yfb {

class InstallProgress {
 public:
  virtual ~InstallProgress() = default;
  // A step of download, extraction or installation with its code (101, 201, 901,
  // 102, 202, 902, 103, 203, 204, 903); false cancels the step (the answers to
  // 202 and to the 901 of a threaded download are not used).
  virtual bool OnProgress(const std::string& label, std::uint32_t total, std::uint32_t current, std::uint32_t code) = 0;
  // A file was registered as a component server; false fails the installation.
  virtual bool OnRegistered(const std::string& description) = 0;
};

// Reports when there is a client; true (go ahead) without one.
inline bool Report(InstallProgress* progress, const std::string& label, std::uint32_t total, std::uint32_t current,
                   std::uint32_t code) {
  return progress == nullptr || progress->OnProgress(label, total, current, code);
}

}  // namespace yfb
