#include "updater/lib/install/piece_download.h"

#include <cstdio>
#include <limits>
#include <memory>

#include "platform/http_client.h"

namespace yfb {
namespace {

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Opens the local file for one download: created anew for a whole-file
// download, otherwise opened for update (created when missing) and positioned
// at the piece's offset, so that every piece lands where it belongs.
FilePtr OpenTarget(const std::filesystem::path& localFile, std::uint32_t pieceSize,
                   std::uint32_t pieceNumber) {
  if (pieceSize == 0) return FilePtr(std::fopen(localFile.c_str(), "w+b"), &std::fclose);
  FilePtr file(std::fopen(localFile.c_str(), "r+b"), &std::fclose);
  if (!file) file.reset(std::fopen(localFile.c_str(), "w+b"));
  if (!file) return file;
  const auto offset = static_cast<std::uint64_t>(pieceSize) * pieceNumber;
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) ||
      fseeko(file.get(), static_cast<off_t>(offset), SEEK_SET) != 0) {
    file.reset();
  }
  return file;
}

}  // namespace

std::uint64_t DownloadToFile(const std::string& address, const std::filesystem::path& localFile,
                             const std::string& agent, std::uint32_t pieceSize,
                             std::uint32_t pieceNumber) {
  lanternix::platform::HttpRequest request;
  request.url = address;
  request.userAgent = agent.empty() ? kDefaultAgent : agent;
  request.headers.clear();
  request.pieceSize = 1024;
  request.maxBodyBytes = std::numeric_limits<std::uint64_t>::max();

  FilePtr file(nullptr, &std::fclose);
  std::uint64_t expected = 0;
  std::uint64_t written = 0;
  bool writeFailed = false;

  lanternix::platform::HttpCallbacks callbacks;
  callbacks.onAnswer = [&](const lanternix::platform::HttpAnswer& answer) {
    if (answer.status != 200 || !answer.contentLength) return false;
    expected = *answer.contentLength;
    if (pieceSize != 0 && expected > pieceSize) return false;
    file = OpenTarget(localFile, pieceSize, pieceNumber);
    return file != nullptr;
  };
  callbacks.onBody = [&](std::string_view block) {
    if (block.empty()) return true;
    if (written + block.size() > expected) return false;
    if (std::fwrite(block.data(), 1, block.size(), file.get()) != block.size()) {
      writeFailed = true;
      return false;
    }
    written += block.size();
    return true;
  };
  lanternix::platform::PerformHttpGet(request, callbacks);
  if (file && std::fclose(file.release()) != 0) writeFailed = true;
  // A block that did not reach the disk makes the piece unusable.
  return writeFailed ? 0 : written;
}

bool IsSplit(const PackageJob& package) {
  return package.patchMaxSize < package.size && package.patchCount > 1;
}

std::string PieceAddress(const PackageJob& package, std::uint32_t piece) {
  std::string address = package.serverFolder + package.FileName();
  if (IsSplit(package)) address += std::to_string(piece);
  return address;
}

std::uint64_t PieceLength(const PackageJob& package, std::uint32_t piece) {
  if (!IsSplit(package)) return package.size;
  if (piece + 1 < package.patchCount) return package.patchMaxSize;
  const std::uint64_t before = static_cast<std::uint64_t>(package.patchCount - 1) * package.patchMaxSize;
  return before >= package.size ? 0 : package.size - before;
}

bool DownloadPiece(const PackageJob& package, const std::filesystem::path& localFile,
                   std::uint32_t piece) {
  const std::uint64_t arrived =
      DownloadToFile(PieceAddress(package, piece), localFile, kPackageAgent, package.patchMaxSize, piece);
  return arrived == PieceLength(package, piece);
}

}  // namespace yfb
