// The library's file mover: moves a file into place, or deletes it, now or,
// when the system will not let us now, at the next log-in.
#pragma once

#include <filesystem>

namespace yfb {

enum ReplaceResult : int { kReplaceDeferred = -1, kReplaceFailed = 0, kReplaceDone = 1 };

// destination null: deletes source. Otherwise moves source to destination:
// with replace, an existing destination is replaced; without, an existing
// destination is kept and source deleted (still kReplaceDone). The new file
// appears whole or not at all (moved or copied to a temporary file and renamed).
// When the deletion, replacement or creation is refused with EBUSY, ETXTBSY,
// EACCES or EPERM, the move is recorded as a pending rename (restart_entries.h),
// the runner's autostart entry is installed, and the result is kReplaceDeferred.
// Any thread.
ReplaceResult ReplaceAFile(const std::filesystem::path& source, const std::filesystem::path* destination, bool replace);

}  // namespace yfb
