// The tool's UpdateCallback: prints every call on a line of its own (calls may
// come from several download threads, so each line is written whole), agrees
// to every step and gives no owner window.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "yfbupdate.h"

namespace yfb::tool {

class PrintingCallback final : public UpdateCallback {
 public:
  bool OnProgress(const char* label, std::uint32_t total, std::uint32_t current, std::uint32_t code) override {
    Print("OnProgress label=%s total=%u current=%u code=%u\n", label ? label : "", total, current, code);
    return true;
  }
  bool OnConfirm(std::uint32_t kind, const char* text) override {
    Print("OnConfirm kind=%u text=%s\n", kind, text ? text : "(none)");
    return true;
  }
  void OnFinish(std::uint32_t code) override { Print("OnFinish code=%u\n", code); }
  void* GetOwnerWindow() override {
    Print("GetOwnerWindow\n");
    return nullptr;
  }
  bool OnRegistered(const char* description) override {
    Print("OnRegistered description=%s\n", description ? description : "");
    return true;
  }

 private:
  // Checked like printf at every call (the format is always a literal).
  [[gnu::format(printf, 2, 3)]] void Print(const char* format, ...) {
    std::lock_guard lock(mutex_);
    va_list values;
    va_start(values, format);
    std::vprintf(format, values);
    va_end(values);
    std::fflush(stdout);
  }
  std::mutex mutex_;
};

}  // namespace yfb::tool
