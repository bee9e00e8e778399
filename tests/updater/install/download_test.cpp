// Sequential and threaded package downloads against a local server: resumption
// after a failed piece fetches only the missing pieces, in both modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>

#include "install_test_support.h"
#include "piece_server.h"
#include "platform/atomic_file.h"
#include "updater/lib/install/patch_downloader.h"
#include "updater/lib/install/piece_download.h"
#include "updater/lib/install/sequential_download.h"

namespace yfb {
namespace {

using testing::PieceServer;
using testing::ReadFile;
using testing::RecordingProgress;
using testing::TempFolder;
using testing::WriteFile;

// Small pieces keep the packages to a few kilobytes. Sizes in the tests are multiples of this,
// with a remainder where a short last piece is wanted.
constexpr std::uint32_t kPieceSize = 4096;

// Records every saved status (in order) and, as a download sink, the pending
// count and the downloaded package.
class RecordingSink : public DownloadSink {
 public:
  // Copies the two values at the moment of the call, because the download goes on changing the
  // record. The lock is needed since piece threads can report at the same time.
  void SavePackageStatus(const PackageJob& record) override {
    std::lock_guard lock(mutex_);
    saved_.push_back({record.downLoad, record.completeSign});
  }
  bool OnDownloaded(PackageJob& package) override {
    std::lock_guard lock(mutex_);
    // The stored copy is where the threaded tests read the final downLoad and completeSign.
    downloaded_.push_back(package);
    return true;
  }
  void OnDownloadFailed(const PackageJob&) override {
    std::lock_guard lock(mutex_);
    ++failures_;
  }
  void AddPending() override {
    std::lock_guard lock(mutex_);
    ++pending_;
  }
  // The count changes and the waiter is woken under the same lock, so WaitUntilIdle cannot miss
  // the drop to zero between its test and its sleep.
  void ReleasePending() override {
    std::lock_guard lock(mutex_);
    --pending_;
    changed_.notify_all();
  }
  void WaitUntilIdle() {
    std::unique_lock lock(mutex_);
    // The condition is tested before sleeping, so this returns at once when nothing is pending, as
    // after a cancel at the start. Work added later is not waited for.
    changed_.wait(lock, [this] { return pending_ == 0; });
  }

  std::vector<std::pair<std::uint32_t, std::uint32_t>> saved() {
    std::lock_guard lock(mutex_);
    return saved_;
  }
  std::vector<PackageJob> downloaded() {
    std::lock_guard lock(mutex_);
    return downloaded_;
  }
  int failures() {
    std::lock_guard lock(mutex_);
    return failures_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int pending_ = 0;
  int failures_ = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> saved_;
  std::vector<PackageJob> downloaded_;
};

// Each test publishes its bytes as pieces, runs a download into area and compares LocalFile with
// data. The server's request counts show which pieces were really fetched.
class PackageDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    package.name = "rss";
    package.type = "cab";
    package.serverFolder = server.Url("/pkg/");
  }
  // Publishes data as package pieces and fills in the record.
  void Publish(const std::string& bytes) {
    // The whole package is kept for comparison, while the server gets it cut into pieces. The
    // piece count rounds up: 3 * 4096 bytes make three pieces, 100 bytes more make a fourth.
    data = bytes;
    package.size = static_cast<std::uint32_t>(data.size());
    package.patchMaxSize = kPieceSize;
    package.patchCount = testing::PublishPieces(server, "/pkg/", "rss.cab", data, kPieceSize);
  }
  // Piece numbers start at 0 and follow the file name directly, so the third piece is
  // "/pkg/rss.cab2".
  std::string PiecePath(int i) const { return "/pkg/rss.cab" + std::to_string(i); }
  std::filesystem::path LocalFile() const { return LocalPackageFile(area.path(), package); }

  // Downloads in threaded mode and waits for every piece thread.
  bool Threaded(PackageJob& job, RecordingSink& sink) {
    // Both the wait and the join are over before this returns, so callers can read the sink, the
    // files and the request counts as final. The returned value only says whether the download
    // started.
    PieceThreads threads;
    const bool started = StartThreadedDownload(job, area.path(), &progress, sink, threads);
    sink.WaitUntilIdle();
    threads.Join();
    return started;
  }

  PieceServer server;
  TempFolder area;
  PackageJob package;
  RecordingProgress progress;
  std::string data;
};

TEST_F(PackageDownloadTest, SequentialDownloadAssemblesThePackageAndReportsEachPiece) {
  Publish(testing::PatternBytes(3 * kPieceSize, 7));  // an exact multiple: three full pieces
  RecordingSink status;
  ASSERT_TRUE(DownloadSequentially(package, area.path(), &progress, status));
  EXPECT_EQ(ReadFile(LocalFile()), data);
  EXPECT_EQ(package.downLoad, 3u);
  EXPECT_TRUE(package.completeSign & kDownloaded);
  // The 201 calls count the pieces from 1, and the closing 901 carries 4, one more than the total.
  const std::vector<testing::ProgressCall> expected = {{"rss.cab", 3, 0, 101},
                                                       {"rss.cab", 3, 1, 201},
                                                       {"rss.cab", 3, 2, 201},
                                                       {"rss.cab", 3, 3, 201},
                                                       {"rss.cab", 3, 4, 901}};
  EXPECT_EQ(progress.calls(), expected);
  // There is one save per piece, and kDownloaded travels with the third count instead of in a
  // fourth save.
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> saves = {{1, 0}, {2, 0}, {3, kDownloaded}};
  EXPECT_EQ(status.saved(), saves);
}

TEST_F(PackageDownloadTest, SequentialResumeFetchesOnlyTheMissingPieces) {
  Publish(testing::PatternBytes(3 * kPieceSize + 100, 8));
  // Four pieces exist, the last of 100 bytes. Failing index 2 stops the run after pieces 0 and 1,
  // which is why downLoad is 2 below.
  server.FailNext(PiecePath(2));
  RecordingSink status;
  EXPECT_FALSE(DownloadSequentially(package, area.path(), &progress, status));
  EXPECT_EQ(package.downLoad, 2u);
  EXPECT_FALSE(package.completeSign & kDownloaded);

  // The same record goes into the second run, so its downLoad of 2 is the resume point. Clearing
  // the counts leaves only the second run's requests to check.
  server.ResetCounts();
  ASSERT_TRUE(DownloadSequentially(package, area.path(), &progress, status));
  EXPECT_EQ(server.Requests(PiecePath(0)) + server.Requests(PiecePath(1)), 0);
  EXPECT_EQ(server.Requests(PiecePath(2)) + server.Requests(PiecePath(3)), 2);
  EXPECT_EQ(ReadFile(LocalFile()), data);
}

TEST_F(PackageDownloadTest, SequentialStartsAgainWhenTheLocalFileIsGone) {
  Publish(testing::PatternBytes(2 * kPieceSize, 9));
  package.downLoad = 1;
  RecordingSink status;
  ASSERT_TRUE(DownloadSequentially(package, area.path(), &progress, status));
  // The record claims one finished piece but there is no local file, so piece 0 has to be fetched
  // again; resuming at piece 1 would leave a hole.
  EXPECT_EQ(server.Requests(PiecePath(0)), 1);
  EXPECT_EQ(ReadFile(LocalFile()), data);
}

TEST_F(PackageDownloadTest, SequentialFailures) {
  struct Case {
    const char* what;
    std::uint32_t cancelAt;
    std::uint32_t downLoadBefore;
    bool oversizedPiece;
  } cases[] = {
      {"cancel at 101", 101, 0, false},
      {"cancel at 201", 201, 0, false},
      {"cancel at 901", 901, 0, false},
      {"downLoad above patchCount", 0, 9, false},
      {"a piece longer than patchMaxSize", 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Publish(testing::PatternBytes(2 * kPieceSize, 10));
    // One byte over the limit, 4097 instead of 4096, is enough for the piece to be refused.
    if (c.oversizedPiece) server.Publish(PiecePath(0), std::string(kPieceSize + 1, 'x'));
    // No case has a local file. A missing file normally means a fresh start, yet a downLoad of 9
    // with two pieces must still fail instead of being reset.
    std::filesystem::remove(LocalFile());
    PackageJob job = package;
    job.downLoad = c.downLoadBefore;
    RecordingProgress cancelling;
    cancelling.cancelAt = c.cancelAt;
    RecordingSink status;
    EXPECT_FALSE(DownloadSequentially(job, area.path(), &cancelling, status));
    // This matters most for the cancel at 901: the pieces are in by then, but the package must not
    // be marked as downloaded.
    EXPECT_FALSE(job.completeSign & kDownloaded);
  }
}

TEST_F(PackageDownloadTest, ThreadedDownloadAssemblesThePackageAndRemovesThePieceMap) {
  // 5 * 4096 + 17 bytes make six pieces, the last one only 17 bytes long.
  Publish(testing::PatternBytes(5 * kPieceSize + 17, 11));
  RecordingSink sink;
  ASSERT_TRUE(Threaded(package, sink));
  ASSERT_EQ(sink.downloaded().size(), 1u);
  const PackageJob done = sink.downloaded()[0];
  EXPECT_EQ(done.downLoad, 6u);
  EXPECT_TRUE(done.completeSign & kDownloaded);
  EXPECT_EQ(done.owner, package.owner);
  EXPECT_EQ(ReadFile(LocalFile()), data);
  // The map only serves to resume, so it must be gone once the package is complete.
  EXPECT_FALSE(std::filesystem::exists(PieceMapFile(area.path(), package)));
  // The last save carries kDownloaded: no late piece count overwrites it.
  ASSERT_FALSE(sink.saved().empty());
  EXPECT_EQ(sink.saved().back(), std::make_pair(6u, static_cast<std::uint32_t>(kDownloaded)));
  const auto codes = progress.codes();
  EXPECT_EQ(codes.front(), 101u);
  // Threads finish in no fixed order, so the 201 calls are counted instead of compared one by one.
  // Only the first and last codes have a fixed place.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 201u), 6);
  EXPECT_EQ(codes.back(), 901u);
}

TEST_F(PackageDownloadTest, ThreadedResumeFetchesOnlyTheMissingPieces) {
  Publish(testing::PatternBytes(4 * kPieceSize, 12));
  server.FailNext(PiecePath(1));
  RecordingSink first;
  // The result is true although a piece fails, because it only reports that the download started.
  // The failure arrives through OnDownloadFailed.
  EXPECT_TRUE(Threaded(package, first));
  EXPECT_EQ(first.failures(), 1);
  EXPECT_TRUE(first.downloaded().empty());
  // The map has 64 characters, one per piece with '1' for present, padded with '0'. Only index 1
  // failed, so it starts "1011", and its three ones must agree with downLoad on the next run.
  EXPECT_EQ(ReadFile(PieceMapFile(area.path(), package)), "1011" + std::string(60, '0'));

  // The next run starts from what the manifest recorded: three pieces done.
  PackageJob resumed = package;
  resumed.downLoad = 3;
  server.ResetCounts();
  RecordingSink second;
  EXPECT_TRUE(Threaded(resumed, second));
  EXPECT_EQ(server.Requests(PiecePath(1)), 1);
  EXPECT_EQ(server.Requests(PiecePath(0)) + server.Requests(PiecePath(2)) + server.Requests(PiecePath(3)), 0);
  ASSERT_EQ(second.downloaded().size(), 1u);
  EXPECT_EQ(ReadFile(LocalFile()), data);
}

TEST_F(PackageDownloadTest, ThreadedStartsAgainWhenThePieceMapDoesNotMatch) {
  Publish(testing::PatternBytes(3 * kPieceSize, 13));
  struct Case {
    const char* what;
    std::string map;
  } cases[] = {
      {"count differs from downLoad", "110"},
      {"foreign character", "1x0"},
      {"missing map", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The old file has the full size but wrong bytes, so any piece that was wrongly kept would
    // show up as 'z' in the comparison.
    WriteFile(LocalFile(), std::string(data.size(), 'z'));
    const auto map = PieceMapFile(area.path(), package);
    std::filesystem::remove(map);
    if (!c.map.empty()) WriteFile(map, c.map);
    PackageJob job = package;
    job.downLoad = 1;
    server.ResetCounts();
    RecordingSink sink;
    EXPECT_TRUE(Threaded(job, sink));
    // Three requests for three pieces: with an unusable map even the piece counted in downLoad is
    // fetched again.
    EXPECT_EQ(server.Requests(PiecePath(0)) + server.Requests(PiecePath(1)) + server.Requests(PiecePath(2)), 3);
    EXPECT_EQ(ReadFile(LocalFile()), data);
  }
}

TEST_F(PackageDownloadTest, ThreadedMapWithCarriageReturnIsRead) {
  Publish(testing::PatternBytes(3 * kPieceSize, 14));
  // Only the first piece is right on disk. The result matches data only if piece 0 is kept and the
  // other two are written at their own offsets.
  WriteFile(LocalFile(), data.substr(0, kPieceSize) + std::string(2 * kPieceSize, 'z'));
  // The line ending must not count as map characters, and a map shorter than 64 characters is
  // accepted. Its single '1' matches the downLoad of 1.
  WriteFile(PieceMapFile(area.path(), package), "100\r\n");
  PackageJob job = package;
  job.downLoad = 1;
  RecordingSink sink;
  EXPECT_TRUE(Threaded(job, sink));
  EXPECT_EQ(server.Requests(PiecePath(0)), 0);
  EXPECT_EQ(ReadFile(LocalFile()), data);
}

TEST_F(PackageDownloadTest, ThreadedWithNothingMissingFinishesInTheCallingThread) {
  Publish(testing::PatternBytes(2 * kPieceSize, 15));
  WriteFile(LocalFile(), data);
  WriteFile(PieceMapFile(area.path(), package), "11");
  PackageJob job = package;
  job.downLoad = 2;
  RecordingSink sink;
  PieceThreads threads;
  EXPECT_TRUE(StartThreadedDownload(job, area.path(), &progress, sink, threads));
  // There is no wait or join before this check, so it holds only if OnDownloaded ran before
  // StartThreadedDownload returned.
  ASSERT_EQ(sink.downloaded().size(), 1u);
  EXPECT_TRUE(sink.downloaded()[0].completeSign & kDownloaded);
  EXPECT_EQ(server.Requests(PiecePath(0)) + server.Requests(PiecePath(1)), 0);
}

TEST_F(PackageDownloadTest, ThreadedCancelAtTheStartFetchesNothing) {
  Publish(testing::PatternBytes(2 * kPieceSize, 16));
  progress.cancelAt = 101;
  RecordingSink sink;
  EXPECT_FALSE(Threaded(package, sink));
  EXPECT_EQ(server.Requests(PiecePath(0)), 0);
  // The 101 call comes before the local file is created, so a refusal there leaves no trace on
  // disk.
  EXPECT_FALSE(std::filesystem::exists(LocalFile()));
}

}  // namespace
}  // namespace yfb
