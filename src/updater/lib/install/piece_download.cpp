/*
 * Fetches package pieces over HTTP and writes each at its own place in the local file.
 * DownloadPiece derives address, offset and length limit from the package record and hands them to
 * DownloadToFile, whose callbacks do the work: the answer is checked and the file opened first,
 * then each body block is written behind the previous one. Calls share nothing but the file, so
 * pieces may arrive in any order.
 */
#include "updater/lib/install/piece_download.h"

#include <unistd.h>

#include <cerrno>
#include <limits>
#include <string_view>

#include "platform/http_client.h"
#include "updater/lib/install/area_files.h"

namespace yfb {
namespace {

// Opens the local file for one download: created anew for a whole-file
// download, otherwise opened for update (created when missing), so that every
// piece lands at its own offset. Links are never followed (see area_files.h).
int OpenTarget(const std::filesystem::path& localFile, std::uint32_t pieceSize) {
  return pieceSize == 0 ? CreateAreaFile(localFile) : OpenOrCreateAreaFile(localFile);
}

// pwrite may take only part of a block, so the loop goes on with the remainder at the advanced
// offset. The descriptor's own position is not used.
bool WriteAt(int fd, std::string_view block, std::uint64_t offset) {
  while (!block.empty()) {
    const ssize_t put = ::pwrite(fd, block.data(), block.size(), static_cast<off_t>(offset));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    block.remove_prefix(static_cast<std::size_t>(put));
    offset += static_cast<std::uint64_t>(put);
  }
  return true;
}

}  // namespace

std::uint64_t DownloadToFile(const std::string& address, const std::filesystem::path& localFile,
                             const std::string& agent, std::uint32_t pieceSize, std::uint32_t pieceNumber,
                             std::uint64_t mostBytes) {
  lanternix::platform::HttpRequest request;
  request.url = address;
  request.userAgent = agent.empty() ? kDefaultAgent : agent;
  request.headers.clear();
  request.pieceSize = 1024;
  // The HTTP layer ends the transfer as soon as the body passes the bound.
  request.maxBodyBytes = mostBytes;

  // Widened before multiplying: 1,000,000 x 5,000 is 5,000,000,000, which 32 bits cannot hold.
  const std::uint64_t offset = static_cast<std::uint64_t>(pieceSize) * pieceNumber;
  const auto largestOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  // Written as a subtraction because offset + mostBytes could wrap; the first test keeps the
  // subtraction from going below zero.
  if (mostBytes > largestOffset || offset > largestOffset - mostBytes) return 0;
  int fd = -1;
  std::uint64_t expected = 0;
  std::uint64_t written = 0;
  bool writeFailed = false;

  lanternix::platform::HttpCallbacks callbacks;
  callbacks.onAnswer = [&](const lanternix::platform::HttpAnswer& answer) {
    if (answer.status != 200 || !answer.contentLength) return false;
    expected = *answer.contentLength;
    // A body longer than pieceSize would run into the range of the next piece.
    if (expected > mostBytes || (pieceSize != 0 && expected > pieceSize)) return false;
    fd = OpenTarget(localFile, pieceSize);
    return fd >= 0;
  };
  callbacks.onBody = [&](std::string_view block) {
    if (block.empty()) return true;
    if (written + block.size() > expected) return false;
    if (!WriteAt(fd, block, offset + written)) {
      writeFailed = true;
      return false;
    }
    written += block.size();
    return true;
  };
  lanternix::platform::PerformHttpGet(request, callbacks);
  // fd is still -1 when no file was opened. close can be the first call to report a failed write,
  // so its result counts too.
  if (fd >= 0 && ::close(fd) != 0) writeFailed = true;
  // A block that did not reach the disk makes the piece unusable.
  return writeFailed ? 0 : written;
}

bool IsSplit(const PackageJob& package) { return package.patchMaxSize < package.size && package.patchCount > 1; }

std::string PieceAddress(const PackageJob& package, std::uint32_t piece) {
  std::string address = package.serverFolder + package.FileName();
  // Pieces are numbered from 0: the third piece of "a.cab" is "a.cab2".
  if (IsSplit(package)) address += std::to_string(piece);
  return address;
}

std::uint64_t PieceLength(const PackageJob& package, std::uint32_t piece) {
  if (!IsSplit(package)) return package.size;
  if (piece + 1 < package.patchCount) return package.patchMaxSize;
  // With size 2500, patchMaxSize 1000 and patchCount 3, before is 2000 and the last piece is 500
  // long.
  const std::uint64_t before = static_cast<std::uint64_t>(package.patchCount - 1) * package.patchMaxSize;
  // The unsigned difference would wrap if the earlier pieces already covered size.
  return before >= package.size ? 0 : package.size - before;
}

bool DownloadPiece(const PackageJob& package, const std::filesystem::path& localFile, std::uint32_t piece) {
  const std::uint64_t arrived = DownloadToFile(PieceAddress(package, piece), localFile, kPackageAgent,
                                               package.patchMaxSize, piece, PieceLength(package, piece));
  return arrived == PieceLength(package, piece);
}

}  // namespace yfb
