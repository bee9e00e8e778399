// What a run does when nothing changed and when saving fails: a 304 for a data
// file left as its last merge did costs no parse, no save and no flush, but
// still stamps the time and recounts; a file changed since is merged again; a
// failed save is a failed job; the recount counts what the save kept; saves of
// different channels land side by side and two jobs on one file never
// interleave.
#include <sys/resource.h>
#include <sys/stat.h>
#include <zlib.h>

#include <csignal>
#include <functional>

#include "engine_test_support.h"
#include "fetch/channel_update_job.h"
#include "file_size_limit.h"
#include "gzip_text.h"
#include "model/data_file_key.h"
#include "model/rss_doc.h"
#include "platform/atomic_file.h"

namespace lanternix::fetch::testing {
namespace {

// "更新频道"NAME"失败！保存文件失败！"
std::string SaveFailedText(const std::string& name) {
  return "\xB8\xFC\xD0\xC2\xC6\xB5\xB5\xC0\x22" + name +
         "\x22\xCA\xA7\xB0\xDC\xA3\xA1\xB1\xA3\xB4\xE6\xCE\xC4\xBC\xFE\xCA\xA7\xB0\xDC\xA3\xA1";
}

using lanternix::testing::FileSizeLimit;

// /etag/NAME serves NAME's items with an ETag of their count and answers 304
// to a request that carries it; /same/NAME and /same/NAME/ are two feeds
// whose addresses share one data-file name.
class UnchangedFeedTest : public EngineTest {
 protected:
  void SetUp() override {
    auto& server = server_.server();
    server.Get("/etag/(\\w+)", [this](const httplib::Request& request, httplib::Response& response) {
      const std::string name = request.matches[1];
      const int count = Count(name);
      const std::string etag = "\"" + name + "-" + std::to_string(count) + "\"";
      if (request.get_header_value("If-None-Match") == etag) {
        response.status = 304;
        ++notModified_;
        return;
      }
      response.set_header("ETag", etag);
      response.set_content(RssFeed("http://example.invalid/" + name, count), "text/xml");
    });
    // Both answers leave together, so that both jobs reach their file at once.
    server.Get("/same/(\\w+)(/?)", [this](const httplib::Request& request, httplib::Response& response) {
      {
        std::unique_lock<std::mutex> hold(countLock_);
        ++sameArrived_;
        sameChanged_.notify_all();
        sameChanged_.wait_for(hold, 2s, [&] { return sameArrived_ % 2 == 0; });
      }
      const std::string base =
          "http://example.invalid/" + request.matches[1].str() + (request.matches[2].length() ? "-slash" : "");
      response.set_content(RssFeed(base, 2000), "application/rss+xml");
    });
    // The feed compressed by us, whatever the server library would do.
    server.Get("/gzip", [](const httplib::Request&, httplib::Response& response) {
      response.set_header("Content-Encoding", "gzip");
      response.set_content(Gzip(RssFeed("http://example.invalid/gzip", 40)), "application/rss+xml");
    });
    // An undeclared feed that is not UTF-8, in the charset the answer names,
    // reached through a redirect and with a link relative to where it is.
    server.Get("/moved",
               [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/feeds/big5.xml"); });
    server.Get("/feeds/big5.xml", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(
          "<rss version=\"2.0\"><channel><title>t</title><item><title>\xA4\xA4\xA4\xE5</title>"
          "<link>../post/1</link></item></channel></rss>",
          "text/xml; charset=big5");
    });
    server_.Start();
    EngineTest::SetUp();
  }
  // The workers keep their connections to the server: end them first.
  void TearDown() override { engine_.Shutdown({}); }

  static std::string Gzip(const std::string& data) { return lanternix::testing::Gzip(data); }

  int Count(const std::string& name) {
    std::lock_guard<std::mutex> hold(countLock_);
    const auto found = counts_.find(name);
    return found == counts_.end() ? 5 : found->second;
  }
  void SetCount(const std::string& name, int count) {
    std::lock_guard<std::mutex> hold(countLock_);
    counts_[name] = count;
  }

  // The pool may run dry while the run is still being queued (a deleted
  // channel's job ends at once): the run is over when the pool is idle.
  void Run() {
    sink_.Clear();
    engine_.UpdateAll();
    do {
      ASSERT_TRUE(sink_.FinishRun(engine_, channels_));
    } while (!engine_.IsIdle());
  }
  std::vector<std::string> Reports() {
    std::vector<std::string> kept;
    for (const auto& line : sink_.Lines())
      for (const char* prefix : {"popup", "recount", "status"})
        if (line.rfind(prefix, 0) == 0) kept.push_back(line);
    return kept;
  }
  model::RssDoc Stored(const std::string& link, int maximum = 500) {
    model::RssDoc doc;
    doc.LoadDocument(link, maximum, dataFileLock_);
    return doc;
  }
  static ino_t InodeOf(const std::filesystem::path& file) {
    struct stat info {};
    ::stat(file.c_str(), &info);
    return info.st_ino;
  }

  std::mutex countLock_;
  std::map<std::string, int> counts_;
  std::atomic<int> notModified_{0};
  std::condition_variable sameChanged_;
  int sameArrived_ = 0;
  lanternix::testing::LocalHttpServer server_;
};

TEST_F(UnchangedFeedTest, A304ForAnUnchangedFileStampsTheTimeAndRecountsWithoutASaveOrFlush) {
  const std::string link = server_.Url("/etag/news");
  const std::string n = std::to_string(AddChannel("news", link));
  Run();
  const std::filesystem::path file = model::DataFilePath(link);
  const ino_t inode = InodeOf(file);
  // Time passes: an old last-update time, with the file's stamp kept as the merge left it.
  struct stat merged {};
  ASSERT_EQ(::stat(file.c_str(), &merged), 0);
  ASSERT_TRUE(model::WriteLastUpdateInPlace(file, {0, 1.0}));
  const timespec times[2] = {merged.st_atim, merged.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

  const std::uint64_t flushes = platform::FlushCount();
  Run();
  EXPECT_EQ(notModified_, 1);
  EXPECT_EQ(platform::FlushCount(), flushes) << "nothing new: no fsync";
  EXPECT_EQ(InodeOf(file), inode) << "the file is not rewritten";
  EXPECT_EQ(Reports(), std::vector<std::string>{"recount " + n + " 5/5"});
  const model::RssDoc after = Stored(link);
  EXPECT_GT(after.lastUpdate.days, 40000.0) << "the last-update time advanced";
  EXPECT_EQ(after.TotalCount(), 5);

  // The in-place write was recorded again: the next 304 takes the short way too.
  Run();
  EXPECT_EQ(notModified_, 2);
  EXPECT_EQ(platform::FlushCount(), flushes);
  EXPECT_EQ(InodeOf(file), inode);
}

// A file that changed since its last merge is merged again, even on a 304.
TEST_F(UnchangedFeedTest, A304ForAFileChangedSinceItsLastMergeStillMerges) {
  const struct {
    const char* name;
    std::function<void(const std::string& link, model::DataFileLocks& locks)> change;
    int maximum;
    std::vector<std::string> reports;  // with N for the node
    int stored;
  } cases[] = {
      {"items deleted",
       [](const std::string& link, model::DataFileLocks& locks) {
         model::RssDoc doc;
         doc.LoadDocument(link, 500, locks);
         doc.items.resize(2);
         doc.SaveDocument(locks);
       },
       500,
       {"popup N 3", "recount N 5/5"},
       5},
      {"file replaced by nothing",
       [](const std::string& link, model::DataFileLocks&) { std::filesystem::remove(model::DataFilePath(link)); },
       500,
       {"popup N 5", "recount N 5/5"},
       5},
      {"items marked read in place of the file",
       [](const std::string& link, model::DataFileLocks& locks) {
         model::RssDoc doc;
         doc.LoadDocument(link, 500, locks);
         for (auto& item : doc.items) item.read = 1;
         doc.SaveDocument(locks);
       },
       500,
       {"recount N 5/0"},
       5},
      {"maximum lowered by the user", [](const std::string&, model::DataFileLocks&) {}, 3, {"recount N 3/3"}, 3},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const std::string link = server_.Url("/etag/c" + std::to_string(&row - cases));
    const model::NodeId node = AddChannel(row.name, link);
    Run();
    row.change(link, dataFileLock_);
    channels_.Record(channels_.Payload(node)).MaxNewsNum = row.maximum;
    const int before = notModified_;
    Run();
    EXPECT_EQ(notModified_, before + 1);
    std::vector<std::string> expected;
    for (std::string line : row.reports) expected.push_back(line.replace(line.find('N'), 1, std::to_string(node)));
    std::vector<std::string> reports;
    for (const auto& line : Reports())
      if (line.find(" " + std::to_string(node) + " ") != std::string::npos) reports.push_back(line);
    EXPECT_EQ(reports, expected);
    EXPECT_EQ(Stored(link).TotalCount(), row.stored);
    channels_.Record(channels_.Payload(node)).Deleted = true;
  }
}

TEST_F(UnchangedFeedTest, AVersion10FileAlwaysGetsAFullSave) {
  const std::string link = server_.Url("/etag/old");
  AddChannel("old", link);
  Run();
  const std::filesystem::path file = model::DataFilePath(link);
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(file, bytes));
  // The same document as version 1.0: the header, then no last-update time.
  std::string old = bytes.substr(0, 30) + bytes.substr(42);
  old[29] = '0';
  struct stat merged {};
  ASSERT_EQ(::stat(file.c_str(), &merged), 0);
  ASSERT_TRUE(platform::ReplaceFileContents(file, old));
  ASSERT_EQ(Stored(link).version, "1.0");
  Run();
  EXPECT_EQ(notModified_, 1);
  EXPECT_EQ(Stored(link).version, "1.1");
  EXPECT_EQ(Stored(link).TotalCount(), 5);
}

// A full disk: the job fails with the save's reason, sends no new-item or
// recount report, and the counts stay those of the file.
TEST_F(UnchangedFeedTest, AFailedSaveIsAFailedJobAndTheCountsStay) {
  const std::string link = server_.Url("/etag/full");
  const model::NodeId node = AddChannel("full", link);
  Run();
  ASSERT_EQ(RecordOf(node).AllNewsNum, 5);
  const std::string oldBytes = [&] {
    std::string bytes;
    platform::ReadWholeFile(model::DataFilePath(link), bytes);
    return bytes;
  }();
  SetCount("full", 60);
  {
    FileSizeLimit limit(oldBytes.size() + 200);
    Run();
  }
  EXPECT_EQ(Reports(), std::vector<std::string>{"status"});
  EXPECT_EQ(sink_.StatusTexts(), std::vector<std::string>{SaveFailedText("full")});
  EXPECT_EQ(RecordOf(node).AllNewsNum, 5);
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(model::DataFilePath(link), bytes));
  EXPECT_EQ(bytes, oldBytes);
  // With room again the same items are new, and counted.
  Run();
  EXPECT_EQ(Reports(), (std::vector<std::string>{"popup " + std::to_string(node) + " 55",
                                                 "recount " + std::to_string(node) + " 60/60"}));
}

TEST_F(UnchangedFeedTest, AGzipEncodedFeedIsParsedAndMerged) {
  const std::string link = server_.Url("/gzip");
  const std::string n = std::to_string(AddChannel("gzip", link));
  Run();
  EXPECT_EQ(Reports(), (std::vector<std::string>{"popup " + n + " 40", "recount " + n + " 40/40"}));
  EXPECT_EQ(Stored(link).items.back().link, "http://example.invalid/gzip/39");
}

TEST_F(UnchangedFeedTest, TheAnswersCharsetAndFinalAddressReachTheParser) {
  const std::string link = server_.Url("/moved");
  AddChannel("big5", link);
  Run();
  const model::RssDoc stored = Stored(link);
  ASSERT_EQ(stored.items.size(), 1u);
  EXPECT_EQ(stored.items[0].title, "\xD6\xD0\xCE\xC4");  // 中文 in the code page
  EXPECT_EQ(stored.items[0].link, server_.Url("/post/1"));
}

// Marking a channel read whose file cannot be saved reports the failure and
// leaves its counts.
TEST_F(UnchangedFeedTest, AFailedSaveWhenMarkingReadIsReportedAndTheCountsStay) {
  const std::string link = server_.Url("/etag/marked");
  SetCount("marked", 60);
  const model::NodeId node = AddChannel("marked", link);
  Run();
  ASSERT_EQ(RecordOf(node).UnReadNewsNum, 60);
  sink_.Clear();
  {
    FileSizeLimit limit(1000);
    engine_.MarkChannels(model::kTopLevel, true, model::kNoNode, {});
  }
  EXPECT_EQ(sink_.StatusTexts(), std::vector<std::string>{SaveFailedText("marked")});
  EXPECT_EQ(RecordOf(node).UnReadNewsNum, 60);
  EXPECT_EQ(Stored(link).UnreadCount(), 60);
}

// 8 stored items and 10 new ones with a maximum of 10: the file keeps the
// newest 10, and the recount and the new-item report say so.
TEST_F(UnchangedFeedTest, TheRecountCountsWhatTheSaveKept) {
  const std::string link = server_.Url("/etag/capped");
  const model::NodeId node = AddChannel("capped", link);
  channels_.Record(channels_.Payload(node)).MaxNewsNum = 10;
  model::RssDoc earlier;
  earlier.address = link;
  for (int i = 0; i < 8; ++i) {
    model::RssItem item;
    item.link = "http://earlier.invalid/" + std::to_string(i);
    earlier.items.push_back(item);
  }
  ASSERT_EQ(earlier.SaveDocument(dataFileLock_), "");
  SetCount("capped", 10);
  Run();
  const std::string n = std::to_string(node);
  EXPECT_EQ(Reports(), (std::vector<std::string>{"popup " + n + " 10", "recount " + n + " 10/10"}));
  EXPECT_EQ(RecordOf(node).AllNewsNum, 10);
  EXPECT_EQ(Stored(link).TotalCount(), 10);
}

TEST_F(UnchangedFeedTest, SavesOfDifferentChannelsLandAndJobsOnOneFileNeverInterleave) {
  // Two addresses with one data-file name: each job adds its 2,000 items to
  // what the other saved, which only holds when their load-merge-save never
  // overlaps. Three other channels are saved by the other workers meanwhile.
  const std::string first = server_.Url("/same/one");
  const std::string second = server_.Url("/same/one/");
  ASSERT_EQ(model::DataFileKey(first), model::DataFileKey(second));
  for (const model::NodeId node : {AddChannel("one", first), AddChannel("one again", second)})
    channels_.Record(channels_.Payload(node)).MaxNewsNum = 5000;
  for (const char* name : {"x", "y", "z"}) AddChannel(name, server_.Url(std::string("/etag/") + name));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    for (const char* name : {"x", "y", "z"}) SetCount(name, 5 + round);
    std::filesystem::remove(model::DataFilePath(first));
    Run();
    EXPECT_EQ(Stored(first, 5000).TotalCount(), 4000);
    for (const char* name : {"x", "y", "z"})
      EXPECT_EQ(Stored(server_.Url(std::string("/etag/") + name)).TotalCount(), 5 + round) << name;
  }
}

}  // namespace
}  // namespace lanternix::fetch::testing
