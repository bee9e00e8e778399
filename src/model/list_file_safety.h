// Keeping the reader's list files (config.xml, favorite.xml) whole:
// - a file that exists but cannot be read is never written over: loading says
//   so, and the caller keeps it under a time-stamped name before anything else
//   is written;
// - each save keeps the file it replaces as <file>.bak (a hard link, no extra
//   write), which can be copied back when the file is found damaged;
// - a list whose printed text equals the file's bytes is not rewritten.
//
// Plain functions over files; call them on the thread that owns the list (the
// GUI thread, or the command-line tool's one thread). Errors: false or an empty
// path, with the file left as it was.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "model/node_tree.h"

namespace lanternix::model {

// How a list file was found at load.
enum class ListFileState {
  kRead,     // read into the list
  kAbsent,   // no file: the list starts with its defaults
  kDamaged,  // the file exists but could not be read or parsed: the list is empty
};

// True when the bytes hold a list of the file's kind that loading would read.
using ListTextCheck = std::function<bool(std::string_view text)>;

// <file>.bak: the file as it was before the last save that changed it.
std::filesystem::path BackupPathOf(const std::filesystem::path& file);

// Reads the file's bytes: kAbsent when there is no file, kDamaged when it
// exists but cannot be read or the check refuses them.
ListFileState ReadListFile(const std::filesystem::path& file, const ListTextCheck& readable, std::string& bytes);

// Writes the printed list over the file. Nothing is written when the file
// already holds exactly these bytes. Refused, leaving the file as it is, when
// the file exists and is damaged (keep it with KeepDamagedFile first, then
// move it aside with SetDamagedFileAside). Otherwise the file is replaced
// safely and its old version kept as the backup.
bool SaveListText(const std::filesystem::path& file, std::string_view printed, const ListTextCheck& readable,
                  std::string* error = nullptr);

// Keeps the file under "<file>.damaged-YYYYMMDD-HHMMSS" (local time; "-2", "-3"
// ... when that name is taken) as a hard link, or as a copy where links cannot
// be made. Returns the kept name, or an empty path when it could not be kept.
std::filesystem::path KeepDamagedFile(const std::filesystem::path& file);
// Removes the file's name once `kept` holds the same bytes, so that the list can
// be saved afresh. False (nothing removed) when the kept copy differs.
bool SetDamagedFileAside(const std::filesystem::path& file, const std::filesystem::path& kept);
// True when the file has a backup that the check accepts.
bool HasReadableBackup(const std::filesystem::path& file, const ListTextCheck& readable);
// Copies a readable backup over the file (safe replace, the backup stays).
bool RestoreBackup(const std::filesystem::path& file, const ListTextCheck& readable);

// Deepest level of the tree's nodes: 1 for top-level nodes, 0 for an empty
// tree. Walks without recursion.
int TreeDepth(const NodeTree& tree);

}  // namespace lanternix::model
