// Carries the install engine's progress reports to the client's UpdateCallback.
// Holds the callback without owning it; callable from any thread (the client
// must allow calls from several download threads at once).
#pragma once

#include "updater/lib/install/install_progress.h"
#include "yfbupdate.h"

namespace yfb {

class CallbackProgress : public InstallProgress {
 public:
  explicit CallbackProgress(UpdateCallback* callback) : callback_(callback) {}
  bool OnProgress(const std::string& label, std::uint32_t total, std::uint32_t current, std::uint32_t code) override {
    return callback_->OnProgress(label.c_str(), total, current, code);
  }
  bool OnRegistered(const std::string& description) override { return callback_->OnRegistered(description.c_str()); }

 private:
  UpdateCallback* callback_;
};

}  // namespace yfb
