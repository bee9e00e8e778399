// The download of one address into a local file, whole or as one piece of a
// package, and the addresses and lengths of a package's pieces.
//
// DownloadToFile: any thread; each call uses its own file handle, so several
// pieces of one file may be written at once. Errors come back as 0 bytes (or the
// bytes written so far).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "updater/lib/install/package_job.h"

namespace yfb {

// Agent of the manifest fetch (and of any download that names none).
inline constexpr const char* kDefaultAgent = "ToluUpdateCenter";
// Agent of package downloads.
inline constexpr const char* kPackageAgent = "Tolu Brozo Download Dll";

// GETs address and writes its body into localFile; the answer must have status
// 200 and a content length N. pieceSize 0: the file is created anew and the whole
// body written. Otherwise N above pieceSize fails, and the body is written at
// offset pieceSize x pieceNumber of the existing file (created when missing).
// The body is read in blocks of 1024 bytes and reading stops before a block that
// would bring the total above N. Every download is bounded: an answer that
// declares more than mostBytes is refused before the file is touched, and the
// transfer ends as soon as the body passes it. The file is opened without
// following links (see area_files.h). Returns the number of bytes written.
std::uint64_t DownloadToFile(const std::string& address, const std::filesystem::path& localFile,
                             const std::string& agent, std::uint32_t pieceSize, std::uint32_t pieceNumber,
                             std::uint64_t mostBytes);

// True when the package is published in pieces (patchMaxSize < size, patchCount > 1).
bool IsSplit(const PackageJob& package);
// "U name.type i" for a split package, "U name.type" otherwise.
std::string PieceAddress(const PackageJob& package, std::uint32_t piece);
// patchMaxSize for every piece but the last, the rest of size for the last;
// size for a package that is not split.
std::uint64_t PieceLength(const PackageJob& package, std::uint32_t piece);

// Downloads one piece of the package into L, at most PieceLength bytes; true
// when exactly PieceLength bytes arrived.
bool DownloadPiece(const PackageJob& package, const std::filesystem::path& localFile, std::uint32_t piece);

}  // namespace yfb
