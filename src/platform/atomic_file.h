// Safe replacement of a file: the new content goes to a temporary file in the
// same folder, is flushed to disk and renamed over the old file, so a crash or a
// full disk never leaves a half-written file; the old file stays whole until the
// new one is complete. A read-only old file is made writable first.
//
// Temporary files have a short name of their own (kTemporaryPrefix and six
// random characters), whatever the length of the target's name, so that a
// target whose name has the longest length a folder allows can still be
// written. Temporary files left by a crash are removed at the next start by
// RemoveStaleTemporaryFiles.
//
// Durability: by default the file is flushed before the rename and its folder
// after it. Batches of saves (the update run) defer the folder flush to one
// FlushDeferredFolders at the end of the batch; data that is cheap to lose (the
// HTTP cache) is written without any flush. Every function here is safe to call
// from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace lanternix::platform {

inline constexpr std::string_view kTemporaryPrefix = ".lanternix-tmp-";

enum class Durability {
  Flushed,              // file and folder flushed before returning
  FolderFlushDeferred,  // file flushed; the folder at the next FlushDeferredFolders
  Unflushed,            // nothing flushed: a crash may lose the new contents, never tear them
};

// True on success; on failure the old file is unchanged and error (when given)
// holds a short reason.
bool ReplaceFileContents(const std::filesystem::path& file, std::string_view contents, std::string* error = nullptr,
                         Durability durability = Durability::Flushed);

// The whole replacement with its flush on a background thread: writes the
// temporary file now (false and the error when it cannot; whenDone is then
// never called), then flushes it and puts it in place there, leaving the
// folder's flush to the end of the batch, and calls whenDone(placed) on that
// thread. When it is not placed, the old file is unchanged.
bool ReplaceFileContentsInBackground(const std::filesystem::path& file, std::string_view contents,
                                     std::function<void(bool)> whenDone, std::string* error = nullptr);

// Flushes, once each, the folders whose flush was deferred since the last call.
void FlushDeferredFolders();

// The number of fsync calls made by this process through this file's functions;
// lets tests and benchmarks see which saves reach the disk.
std::uint64_t FlushCount();

// The same, first keeping the current file (when there is one) as `backup`
// through a hard link, the previous good copy: it costs no extra write or
// flush, since the folder is flushed after the rename anyway. A backup that
// cannot be linked does not stop the replace.
bool ReplaceFileKeepingBackup(const std::filesystem::path& file, const std::filesystem::path& backup,
                              std::string_view contents, std::string* error = nullptr);

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::filesystem::path& file, std::string& contents);

// Removes from the folder (not below it) the regular files, older than maxAge,
// that only this program's safe replacement makes: kTemporaryPrefix names, and
// the ".NAME.XXXXXX" names that earlier versions used for the program's own
// files (config.xml, favorite.xml, menu.xml and data-file keys). Returns how
// many were removed. Symbolic links and everything else are left alone.
int RemoveStaleTemporaryFiles(const std::filesystem::path& folder,
                              std::chrono::seconds maxAge = std::chrono::minutes(10));

// The name a damaged file is kept under: "<file>.damaged-<local time
// %Y%m%d-%H%M%S>"; callers add "-n" while that name is taken.
std::string DamagedFileName(const std::filesystem::path& file);

}  // namespace lanternix::platform
