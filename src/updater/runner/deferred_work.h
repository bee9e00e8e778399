// The work the library left for the next log-in, carried out by
// yfbupdate-runner: pending renames and deletions, the library's RunOnceEx
// sections and the RunOnce programs (restart_entries.h). What was done is
// cleared; a rename the system still refuses (EBUSY, ETXTBSY, EACCES, EPERM)
// stays for the next log-in. When nothing is left, the runner's own autostart
// entry is removed. Single-threaded.
#pragma once

namespace yfb::runner {

// True when nothing is left afterwards.
bool CarryOutDeferredWork();

}  // namespace yfb::runner
