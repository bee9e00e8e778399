// The download area (D/yfbtmp) and the opening of files inside it.
//
// The area holds files under fixed names (the fetched manifest, its signature,
// package files, piece maps, cabinet members), so it must belong to the user
// alone: it is made 0700, and an existing one is refused when it is a symbolic
// link, not a folder, or owned by someone else. Every file in it is opened
// without following a symbolic link, and new files are created exclusively, so
// a link planted at a fixed name never redirects a write.
//
// Any thread. Errors: -1 / false / nullopt, with errno from the failing call.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace yfb {

// folder/yfbtmp, made (with the missing parents of folder) when missing; nullopt
// when it cannot be made or is refused. There is no fallback folder.
std::optional<std::filesystem::path> PrepareDownloadArea(const std::filesystem::path& folder);

// Removes whatever is at the name (a link itself, never its target) and creates
// a new regular file 0600 for writing. A descriptor, or -1.
int CreateAreaFile(const std::filesystem::path& file);

// Opens the regular file for reading and writing, creating it when it is
// missing; a link or a file of another kind is refused. A descriptor, or -1.
int OpenOrCreateAreaFile(const std::filesystem::path& file);

// Opens the regular file for reading; a link or another kind is refused.
int OpenAreaFileForReading(const std::filesystem::path& file);

// Cuts the regular file back to size bytes (what earlier pieces brought);
// size 0 removes it. A link is removed, never followed.
void CutAreaFile(const std::filesystem::path& file, std::uint64_t size);

// True when a regular file (not a link to one) is at the name.
bool IsAreaFile(const std::filesystem::path& file);

// Reads the whole regular file when it holds at most mostBytes; false when it
// is larger, missing, a link, or cannot be read. The size is checked before
// anything is read.
bool ReadAreaFile(const std::filesystem::path& file, std::uint64_t mostBytes, std::string& contents);

}  // namespace yfb
