// The start hand-off of StartUpdate: two buffers of 260 bytes for the install
// folder and the address, and an auto-reset event through which the new thread
// says it has taken its copies. Created when the library is loaded and closed
// when it is unloaded.
#pragma once

#include <mutex>

#include "platform/sync.h"

namespace yfb {

inline constexpr std::size_t kHandoffBufferSize = 260;

struct StartHandoff {
  char installFolder[kHandoffBufferSize] = {};
  char address[kHandoffBufferSize] = {};
  lanternix::platform::Event* taken = nullptr;  // null when it could not be created
  std::mutex callers;                           // one StartUpdate at a time uses the buffers
};

StartHandoff& Handoff();

}  // namespace yfb
