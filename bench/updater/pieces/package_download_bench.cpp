// A 20 MB package in 8 pieces from a local server: the background run's
// sequential download against the synchronous run's one thread per piece.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>

#include "local_http_server.h"
#include "updater/lib/install/patch_downloader.h"
#include "updater/lib/install/sequential_download.h"

namespace {

// Serves a generated package from a local server and times two ways of fetching it. The fixture
// cuts the data into pieces, gives each its own address and describes the whole as a package job.
// The sequential download reports through its return value, while the threaded one reports to a
// sink, which counts open work and wakes the waiting benchmark when none is left. Both benchmarks
// use the same server and download folder.
constexpr std::uint32_t kSize = 20 * 1024 * 1024;
constexpr std::uint32_t kPieces = 8;
// Comes to 2,621,440 bytes with no remainder; the size must stay divisible by the piece count, or
// the served pieces would not add up to kSize.
constexpr std::uint32_t kPieceSize = kSize / kPieces;

class Fixture {
 public:
  Fixture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "yfb-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    area_ = pattern;
    // The fixed seed gives the same bytes in every run.
    std::mt19937 generator(1);
    std::string data(kSize, '\0');
    for (auto& byte : data) byte = static_cast<char>(generator());
    for (std::uint32_t i = 0; i < kPieces; ++i) {
      // Piece 1 starts at byte 2,621,440. The handler captures its piece by value because this
      // variable ends with each pass.
      const std::string piece = data.substr(std::size_t{i} * kPieceSize, kPieceSize);
      // The addresses end in big.bin0 to big.bin7, which fits the folder, name and type that
      // Package() fills in.
      server_.server().Get("/pkg/big.bin" + std::to_string(i),
                           [piece](const httplib::Request&, httplib::Response& response) {
                             response.set_content(piece, "application/octet-stream");
                           });
    }
    server_.Start();
  }
  ~Fixture() {
    server_.Stop();
    std::filesystem::remove_all(area_);
  }
  yfb::PackageJob Package() const {
    yfb::PackageJob package;
    package.name = "big";
    package.type = "bin";
    package.serverFolder = server_.Url("/pkg/");
    package.size = kSize;
    package.patchCount = kPieces;
    package.patchMaxSize = kPieceSize;
    return package;
  }
  const std::filesystem::path& area() const { return area_; }

 private:
  lanternix::testing::LocalHttpServer server_;
  std::filesystem::path area_;
};

// Built once on first use, so the 20 MB are generated a single time for both benchmarks.
Fixture& SharedFixture() {
  static Fixture fixture;
  return fixture;
}

// Locks its mutex around the count and the result, because the piece threads report here while the
// benchmark's thread waits.
class Sink : public yfb::DownloadSink {
 public:
  void SavePackageStatus(const yfb::PackageJob&) override {}
  bool OnDownloaded(yfb::PackageJob&) override {
    std::lock_guard lock(mutex_);
    downloaded_ = true;
    return true;
  }
  void OnDownloadFailed(const yfb::PackageJob&) override {}
  void AddPending() override {
    std::lock_guard lock(mutex_);
    ++pending_;
  }
  void ReleasePending() override {
    std::lock_guard lock(mutex_);
    --pending_;
    idle_.notify_all();
  }
  bool WaitAndReport() {
    std::unique_lock lock(mutex_);
    // Returns at once if the count is already zero, so work must be added before
    // StartThreadedDownload returns.
    idle_.wait(lock, [this] { return pending_ == 0; });
    return downloaded_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  int pending_ = 0;
  bool downloaded_ = false;
};

void BM_SequentialDownload(benchmark::State& state) {
  Fixture& fixture = SharedFixture();
  for (auto _ : state) {
    yfb::PackageJob package = fixture.Package();
    Sink sink;
    if (!yfb::DownloadSequentially(package, fixture.area(), nullptr, sink)) state.SkipWithError("download failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSize);
}

void BM_ThreadedDownload(benchmark::State& state) {
  Fixture& fixture = SharedFixture();
  for (auto _ : state) {
    Sink sink;
    yfb::PieceThreads threads;
    const bool started = yfb::StartThreadedDownload(fixture.Package(), fixture.area(), nullptr, sink, threads);
    const bool downloaded = sink.WaitAndReport();
    // Joined in every pass, so no thread is still using the sink when it is destroyed.
    threads.Join();
    if (!started || !downloaded) state.SkipWithError("download failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSize);
}

// Real time, because in the threaded case this thread mostly waits and its CPU time would leave
// out the piece threads' work.
BENCHMARK(BM_SequentialDownload)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThreadedDownload)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
