// The engine lock: one process-wide lock shared by every UpdateEngine, guarding
// each engine's result, restart flag and pending count.
#pragma once

#include <mutex>

namespace yfb {

std::mutex& EngineLock();

}  // namespace yfb
