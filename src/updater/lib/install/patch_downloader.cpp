#include "updater/lib/install/patch_downloader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <system_error>

#include "platform/atomic_file.h"
#include "updater/lib/install/area_files.h"
#include "updater/lib/install/piece_download.h"

namespace yfb {
namespace {

// A map holds 64 characters and perhaps a line end; a larger file is not one.
constexpr std::uint64_t kMostMapBytes = 1024;

// Guards the piece count, the piece map and the piece map file of every
// download in the process. Never held while the client or the sink is called.
std::mutex& DownloaderMutex() {
  static std::mutex mutex;
  return mutex;
}

// The package shared by the piece threads of one download.
class PatchDownloader {
 public:
  PatchDownloader(const PackageJob& package, std::filesystem::path downloadArea, InstallProgress* progress,
                  DownloadSink& sink)
      : package_(package),
        downloadArea_(std::move(downloadArea)),
        localFile_(LocalPackageFile(downloadArea_, package_)),
        mapFile_(PieceMapFile(downloadArea_, package_)),
        progress_(progress),
        sink_(sink) {}
  // The last piece thread is done: a download that brought no piece leaves no
  // file behind (one that brought some keeps them for the next run).
  ~PatchDownloader() {
    if ((package_.completeSign & kDownloaded) || package_.downLoad > 0) return;
    std::error_code error;
    std::filesystem::remove(localFile_, error);
    std::filesystem::remove(mapFile_, error);
  }
  PatchDownloader(const PatchDownloader&) = delete;
  PatchDownloader& operator=(const PatchDownloader&) = delete;

  bool Prepare();
  std::vector<std::uint32_t> MissingPieces() const;
  bool Finish();
  void RunPiece(std::uint32_t piece);
  DownloadSink& sink() { return sink_; }

 private:
  bool ReadPieceMap();
  bool CreateLocalFile() const;
  void SaveInOrder(const PackageJob& snapshot, std::uint64_t sequence);

  PackageJob package_;
  const std::filesystem::path downloadArea_;
  const std::filesystem::path localFile_;
  const std::filesystem::path mapFile_;
  InstallProgress* const progress_;
  DownloadSink& sink_;
  // Saves of piece counts leave the downloader lock in any order; a save older
  // than one already written is dropped, so a late piece thread never writes a
  // smaller count (or a state without kDownloaded) over a newer one.
  std::uint64_t sequence_ = 0;  // under DownloaderMutex
  std::mutex saveMutex_;
  std::uint64_t lastSaved_ = 0;  // under saveMutex_
};

void PatchDownloader::SaveInOrder(const PackageJob& snapshot, std::uint64_t sequence) {
  std::lock_guard lock(saveMutex_);
  if (sequence < lastSaved_) return;
  lastSaved_ = sequence;
  sink_.SavePackageStatus(snapshot);
}

// Reads the map file: at most 64 characters up to CR, LF or the end, "0" and
// "1" only, as many "1" as downLoad says.
bool PatchDownloader::ReadPieceMap() {
  std::string text;
  if (!ReadAreaFile(mapFile_, kMostMapBytes, text)) return false;
  text = text.substr(0, std::min(text.find_first_of("\r\n"), std::size_t{kMaxPieces}));
  if (text.find_first_not_of("01") != std::string::npos) return false;
  if (static_cast<std::uint32_t>(std::count(text.begin(), text.end(), '1')) != package_.downLoad) return false;
  package_.pieceMap = text + std::string(kMaxPieces - text.size(), '0');
  return true;
}

bool PatchDownloader::CreateLocalFile() const {
  const int file = CreateAreaFile(localFile_);
  if (file < 0) return false;
  const bool sized = ::ftruncate(file, static_cast<off_t>(package_.size)) == 0;
  return ::close(file) == 0 && sized;
}

bool PatchDownloader::Prepare() {
  std::error_code error;
  // Anything but our own regular file (a planted link) starts the download again.
  if (package_.downLoad > 0 && (!IsAreaFile(localFile_) || !ReadPieceMap())) {
    package_.downLoad = 0;
  }
  if (package_.downLoad == 0) {
    package_.pieceMap.assign(kMaxPieces, '0');
    if (!CreateLocalFile()) return false;
    if (package_.patchCount == 0) std::filesystem::remove(localFile_, error);
  }
  return true;
}

std::vector<std::uint32_t> PatchDownloader::MissingPieces() const {
  std::vector<std::uint32_t> missing;
  for (std::uint32_t piece = 0; piece < package_.patchCount; ++piece) {
    if (package_.pieceMap[piece] == '0') missing.push_back(piece);
  }
  return missing;
}

// Called by the one thread that saw the count complete.
bool PatchDownloader::Finish() {
  const std::string label = package_.FileName();
  bool result = Report(progress_, label, package_.patchCount, package_.patchCount + 1, 901);
  std::uint64_t sequence = 0;
  {
    std::lock_guard lock(DownloaderMutex());
    package_.completeSign |= kDownloaded;
    sequence = ++sequence_;
  }
  SaveInOrder(package_, sequence);
  std::error_code error;
  std::filesystem::remove(mapFile_, error);
  return sink_.OnDownloaded(package_) && result;
}

void PatchDownloader::RunPiece(std::uint32_t piece) {
  const std::string label = package_.FileName();
  bool ok = DownloadPiece(package_, localFile_, piece);
  if (ok) {
    std::uint32_t done = 0;
    {
      std::lock_guard lock(DownloaderMutex());
      done = package_.downLoad;
    }
    ok = Report(progress_, label, package_.patchCount, done + 1, 201);
  }
  if (!ok) {
    PackageJob snapshot;
    {
      std::lock_guard lock(DownloaderMutex());
      snapshot = package_;
    }
    sink_.OnDownloadFailed(snapshot);
    return;
  }
  PackageJob snapshot;
  bool complete = false;
  std::uint64_t sequence = 0;
  {
    std::lock_guard lock(DownloaderMutex());
    package_.downLoad += 1;
    package_.pieceMap[piece] = '1';
    lanternix::platform::ReplaceFileContents(mapFile_, package_.pieceMap);
    complete = package_.downLoad == package_.patchCount;
    sequence = ++sequence_;
    if (!complete) snapshot = package_;
  }
  if (complete) {
    // Every other piece thread has left the lock for good: from here on only
    // this thread touches package_.
    Finish();
  } else {
    SaveInOrder(snapshot, sequence);
  }
}

}  // namespace

void PieceThreads::Join() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    threads.swap(threads_);
  }
  for (auto& thread : threads) {
    if (thread.joinable()) thread.join();
  }
}

std::filesystem::path PieceMapFile(const std::filesystem::path& downloadArea, const PackageJob& package) {
  auto file = LocalPackageFile(downloadArea, package);
  file += "~";
  return file;
}

bool StartThreadedDownload(const PackageJob& package, const std::filesystem::path& downloadArea,
                           InstallProgress* progress, DownloadSink& sink, PieceThreads& threads) {
  if (package.downLoad > package.patchCount) return false;
  if (!Report(progress, package.FileName(), package.patchCount, 0, 101)) return false;
  auto downloader = std::make_shared<PatchDownloader>(package, downloadArea, progress, sink);
  if (!downloader->Prepare()) return false;
  const auto missing = downloader->MissingPieces();
  // Nothing left to fetch (every piece was done before, or there are none):
  // the package is finished here, so it is never left half done.
  if (missing.empty()) return downloader->Finish();
  for (std::uint32_t piece : missing) {
    sink.AddPending();
    try {
      threads.Start([downloader, piece] {
        downloader->RunPiece(piece);
        DownloadSink& pieceSink = downloader->sink();
        pieceSink.ReleasePending();
      });
    } catch (const std::system_error&) {
      sink.ReleasePending();
      return false;
    }
  }
  return true;
}

}  // namespace yfb
