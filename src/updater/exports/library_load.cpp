/*
 * Ties the hand-off event to the library's lifetime; a failed allocation leaves the pointer null,
 * so users of the event test it first.
 */
#include <new>

#include "updater/exports/start_handoff.h"

namespace yfb {

StartHandoff& Handoff() {
  static StartHandoff handoff;
  return handoff;
}

namespace {

__attribute__((constructor)) void OnLibraryLoaded() {
  Handoff().taken = new (std::nothrow) lanternix::platform::Event(false, false);
}

__attribute__((destructor)) void OnLibraryUnloaded() {
  delete Handoff().taken;
  Handoff().taken = nullptr;
}

}  // namespace
}  // namespace yfb
