// Downloads fetched ahead of the jobs: each job still gets its own feed, the
// downloads run ahead in queue order within their bounds, a slow feed holds up
// no other, and a stop leaves nothing downloaded or held for discarded jobs.
#include <algorithm>
#include <map>
#include <set>
#include <thread>

#include "engine_test_support.h"
#include "fetch/channel_update_job.h"
#include "fetch/failure_cause.h"
#include "model/rss_doc.h"

namespace lanternix::fetch::testing {
namespace {

class DownloadAheadTest : public EngineTest {
 protected:
  // Lets held start reports go when the test ends early, so the shutdown ends.
  ~DownloadAheadTest() override {
    sink_.HoldStarts(false);
    feeds_.OpenGate();
  }

  // Waits until the sink has seen `count` lines starting with prefix.
  bool WaitForLines(const std::string& prefix, int count) {
    for (int waited = 0; waited < 1000; ++waited) {
      if (sink_.Count(prefix) >= count) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  // Waits until the downloads ahead are as expected; they settle after the fetches end.
  bool WaitForCounts(int queued, int running, int held) {
    for (int waited = 0; waited < 1000; ++waited) {
      const DownloadAhead::Counts counts = engine_.downloadsAhead();
      if (counts.queued == queued && counts.running == running && counts.held == held) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  // Channels prefix0 .. prefix<count - 1> on /feed/ (or /slow/), in tree order.
  std::vector<model::NodeId> AddFeeds(const std::string& prefix, int count, const std::string& path = "/feed/") {
    std::vector<model::NodeId> nodes;
    for (int i = 0; i < count; ++i) {
      const std::string name = prefix + std::to_string(i);
      nodes.push_back(AddChannel(name, feeds_.Url(path + name)));
    }
    return nodes;
  }

  // One request for each of the first kMaxHeld of AddFeeds(prefix, ..., path).
  static std::map<std::string, int> FirstHeldRequests(const std::string& prefix, const std::string& path) {
    std::map<std::string, int> requests;
    for (int i = 0; i < DownloadAhead::kMaxHeld; ++i) requests[path + prefix + std::to_string(i)] = 1;
    return requests;
  }

  // Starts a run of gated feeds with every worker held at its start report,
  // before any download is done (so no job has taken its download yet), then
  // lets the downloads answer.
  ::testing::AssertionResult UpdateAllWithTheWorkersHeld() {
    sink_.HoldStarts(true);
    engine_.UpdateAll();
    if (!WaitForLines("start", UpdateEngine::kPoolThreads)) return ::testing::AssertionFailure() << "no starts";
    feeds_.OpenGate();
    return ::testing::AssertionSuccess();
  }

  // How many of the sink's lines are exactly this one.
  int Lines(const std::string& line) {
    const std::vector<std::string> lines = sink_.Lines();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }

  static void ExpectNothingLeft(const UpdateEngine& engine) {
    const DownloadAhead::Counts counts = engine.downloadsAhead();
    EXPECT_EQ(counts.queued, 0);
    EXPECT_EQ(counts.running, 0);
    EXPECT_EQ(counts.held, 0);
  }

  // An address on 127.0.0.1 where nothing listens any more.
  static std::string DeadAddress() {
    lanternix::testing::LocalHttpServer closed;
    closed.Start();
    const std::string address = closed.Url("/feed/dead");
    closed.Stop();
    return address;
  }

  // The failure text that fetching the address directly gives.
  std::string DirectFailureText(const std::string& name, const std::string& address) {
    const FetchResult direct = HttpFetcher(stopFlag_, stopEvent_, limits_).Fetch(address);
    EXPECT_FALSE(direct.ok);
    return UpdateFailedText(name, direct.message + FailureCauseText(direct));
  }
};

TEST_F(DownloadAheadTest, EveryJobGetsItsOwnFeedAndTwiceQueuedAddressesAreFetchedTwice) {
  std::map<model::NodeId, int> served;  // node: its feed's item count
  std::vector<int> twice;               // slots queued again during the run
  for (int i = 0; i < 14; ++i) {
    const std::string name = "c" + std::to_string(i);
    feeds_.SetItemCount(name, i + 1);
    served[AddChannel(name, feeds_.Url("/feed/" + name))] = i + 1;
    if (i % 4 == 1) twice.push_back(channels_.Payload(served.rbegin()->first));
  }
  const std::string dead = DeadAddress();
  const auto missing = AddChannel("missing", feeds_.Url("/feed/missing/x"));
  const auto refused = AddChannel("refused", dead);
  twice.push_back(channels_.Payload(missing));
  const std::set<std::string> expectedFailures{DownloadFailedText("missing") + "(HTTP 404)",
                                               DirectFailureText("refused", dead)};

  sink_.HoldStarts(true);  // keeps the first jobs back so that the second queueing lands in the same run
  engine_.UpdateAll();
  engine_.UpdateChannels(twice);
  sink_.HoldStarts(false);
  ASSERT_TRUE(sink_.FinishRun(engine_, channels_));

  for (const auto& [node, count] : served) {
    SCOPED_TRACE(node);
    const bool queuedTwice = std::count(twice.begin(), twice.end(), channels_.Payload(node)) == 1;
    const std::string n = std::to_string(node);
    const std::string c = std::to_string(count);
    EXPECT_EQ(Lines("start " + n), queuedTwice ? 2 : 1);
    EXPECT_EQ(Lines("end " + n), queuedTwice ? 2 : 1);
    // Only one of two jobs finds new items; both find the feed's own count.
    EXPECT_EQ(Lines("popup " + n + " " + c), 1);
    EXPECT_EQ(sink_.Count("popup " + n + " "), 1);
    EXPECT_EQ(Lines("recount " + n + " " + c + "/" + c), queuedTwice ? 2 : 1);
    EXPECT_EQ(sink_.Count("recount " + n + " "), queuedTwice ? 2 : 1);
    EXPECT_EQ(RecordOf(node).AllNewsNum, count);
    EXPECT_EQ(feeds_.Requests()["/feed/" + RecordOf(node).name], queuedTwice ? 2 : 1);
  }
  const std::vector<std::string> texts = sink_.StatusTexts();
  EXPECT_EQ(std::set<std::string>(texts.begin(), texts.end()), expectedFailures);
  EXPECT_EQ(texts.size(), 3u);  // the missing feed twice, the dead port once
  EXPECT_EQ(Lines("end " + std::to_string(missing)), 2);
  EXPECT_EQ(Lines("end " + std::to_string(refused)), 1);
  EXPECT_EQ(sink_.Count("recount " + std::to_string(missing) + " "), 0);
  EXPECT_EQ(sink_.Count("recount " + std::to_string(refused) + " "), 0);
  ExpectNothingLeft(engine_);
}

// With every worker held before it takes its download, the downloads still go
// ahead: the first six in queue order, and no more until a job takes one.
TEST_F(DownloadAheadTest, DownloadsRunAheadOfHeldJobsInQueueOrderUpToTheBound) {
  const std::vector<model::NodeId> nodes = AddFeeds("a", 10, "/slow/");
  ASSERT_TRUE(UpdateAllWithTheWorkersHeld());
  ASSERT_TRUE(feeds_.WaitForRequests(DownloadAhead::kMaxHeld));
  ASSERT_TRUE(WaitForCounts(10 - DownloadAhead::kMaxHeld, 0, DownloadAhead::kMaxHeld));
  EXPECT_EQ(feeds_.Requests(), FirstHeldRequests("a", "/slow/"));
  EXPECT_EQ(sink_.Count("end"), 0);

  sink_.HoldStarts(false);
  ASSERT_TRUE(sink_.FinishRun(engine_, channels_));
  for (const auto node : nodes) {
    SCOPED_TRACE(node);
    EXPECT_EQ(Lines("recount " + std::to_string(node) + " 3/3"), 1);
    EXPECT_EQ(feeds_.Requests()["/slow/" + RecordOf(node).name], 1);
  }
  ExpectNothingLeft(engine_);
}

// Two feeds that answer only when the gate opens keep two workers and two
// connections; the third connection goes on downloading for the third worker.
TEST_F(DownloadAheadTest, SlowFeedsHoldUpNoOtherDownload) {
  const auto slow0 = AddChannel("s0", feeds_.Url("/slow/s0"));
  const auto slow1 = AddChannel("s1", feeds_.Url("/slow/s1"));
  const std::vector<model::NodeId> fast = AddFeeds("f", 8);
  engine_.UpdateAll();
  ASSERT_TRUE(WaitForLines("end", static_cast<int>(fast.size())));
  EXPECT_EQ(Lines("end " + std::to_string(slow0)), 0);
  EXPECT_EQ(Lines("end " + std::to_string(slow1)), 0);
  for (const auto node : fast) EXPECT_EQ(Lines("recount " + std::to_string(node) + " 5/5"), 1);
  feeds_.OpenGate();
  ASSERT_TRUE(sink_.FinishRun(engine_, channels_));
  EXPECT_EQ(Lines("recount " + std::to_string(slow0) + " 3/3"), 1);
  EXPECT_EQ(Lines("recount " + std::to_string(slow1) + " 3/3"), 1);
  ExpectNothingLeft(engine_);
}

// Stopped while the workers are held and six downloads wait for their jobs:
// the discarded jobs' downloads are released, later addresses are never
// requested, and the held workers finish with what they had; the next run
// starts downloading again.
TEST_F(DownloadAheadTest, StopReleasesHeldDownloadsAndRequestsNoQueuedAddress) {
  AddFeeds("q", 12, "/slow/");
  ASSERT_TRUE(UpdateAllWithTheWorkersHeld());
  ASSERT_TRUE(WaitForCounts(12 - DownloadAhead::kMaxHeld, 0, DownloadAhead::kMaxHeld));
  engine_.StopUpdating();
  // Only the three jobs the workers hold keep their downloads.
  EXPECT_TRUE(WaitForCounts(0, 0, UpdateEngine::kPoolThreads));
  sink_.HoldStarts(false);
  ASSERT_TRUE(sink_.FinishRun(engine_, channels_, 5s));
  EXPECT_EQ(sink_.Count("start"), UpdateEngine::kPoolThreads);
  EXPECT_EQ(sink_.Count("end"), UpdateEngine::kPoolThreads);
  EXPECT_EQ(sink_.Count("recount"), UpdateEngine::kPoolThreads);
  EXPECT_EQ(feeds_.Requests(), FirstHeldRequests("q", "/slow/"));
  ExpectNothingLeft(engine_);
  EXPECT_FALSE(engine_.updating());

  // The next run downloads ahead again and updates every channel.
  engine_.UpdateAll();
  ASSERT_TRUE(sink_.FinishRun(engine_, channels_));
  EXPECT_EQ(sink_.Count("recount"), UpdateEngine::kPoolThreads + 12);
  ExpectNothingLeft(engine_);
}

// Stopped while all three connections wait for slow answers: the running jobs
// fail with the network text, nothing queued is requested, nothing stays.
TEST_F(DownloadAheadTest, StopDuringSlowDownloadsFailsTheRunningJobsOnly) {
  for (int i = 0; i < 12; ++i) AddChannel("w" + std::to_string(i), feeds_.Url("/slow/w" + std::to_string(i)));
  engine_.UpdateAll();
  ASSERT_TRUE(WaitForLines("start", UpdateEngine::kPoolThreads));
  ASSERT_TRUE(feeds_.WaitForRequests(UpdateEngine::kPoolThreads));
  engine_.StopUpdating();
  ASSERT_TRUE(sink_.FinishRun(engine_, channels_, 5s));
  const std::vector<std::string> texts = sink_.StatusTexts();
  EXPECT_EQ(std::set<std::string>(texts.begin(), texts.end()),
            (std::set<std::string>{DownloadFailedText("w0"), DownloadFailedText("w1"), DownloadFailedText("w2")}));
  EXPECT_EQ(feeds_.Requests(), (std::map<std::string, int>{{"/slow/w0", 1}, {"/slow/w1", 1}, {"/slow/w2", 1}}));
  ExpectNothingLeft(engine_);
}

}  // namespace
}  // namespace lanternix::fetch::testing
