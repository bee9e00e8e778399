// Safe replacement of a file: the new content goes to a temporary file in the
// same folder, is flushed to disk and renamed over the old file, so a crash or a
// full disk never leaves a half-written file; the old file stays whole until the
// new one is complete. A read-only old file is made writable first.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace lanternix::platform {

// True on success; on failure the old file is unchanged and error (when given)
// holds a short reason.
bool ReplaceFileContents(const std::filesystem::path& file, std::string_view contents,
                         std::string* error = nullptr);

// The same, first keeping the current file (when there is one) as `backup`
// through a hard link, the previous good copy: it costs no extra write or
// flush, since the folder is flushed after the rename anyway. A backup that
// cannot be linked does not stop the replace.
bool ReplaceFileKeepingBackup(const std::filesystem::path& file,
                              const std::filesystem::path& backup, std::string_view contents,
                              std::string* error = nullptr);

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::filesystem::path& file, std::string& contents);

}  // namespace lanternix::platform
