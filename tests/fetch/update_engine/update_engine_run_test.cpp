// What a run does with each channel: merge and save, the messages, the
// failures, stopping, a deleted channel's queued job, and marking channels.
#include <algorithm>

#include "engine_test_support.h"
#include "fetch/channel_update_job.h"
#include "model/rss_doc.h"
#include "platform/atomic_file.h"

namespace lanternix::fetch::testing {
namespace {

// Reads the data file from disk again, so the checks see what a job saved and not the counts kept
// in the channel tree. The maximum of 500 is well above the item counts used here.
model::RssDoc StoredDoc(const std::string& link, model::DataFileLocks& lock) {
  model::RssDoc doc;
  doc.LoadDocument(link, 500, lock);
  return doc;
}

// Keeps the lines in the order the sink got them, so callers can check the sequence of reports. No
// prefix may begin with another one in the list, or a matching line would be kept twice.
std::vector<std::string> LinesFor(RecordingSink& sink, const std::vector<std::string>& prefixes) {
  std::vector<std::string> kept;
  for (const auto& line : sink.Lines())
    for (const auto& prefix : prefixes)
      if (line.rfind(prefix, 0) == 0) kept.push_back(line);
  return kept;
}

class UpdateRunTest : public EngineTest {};

TEST_F(UpdateRunTest, RepeatedFeedGivesNoNewItemsButARecountAndANewDate) {
  const std::string link = feeds_.Url("/feed/news");
  const auto node = AddChannel("news", link);
  const std::string n = std::to_string(node);
  // The rows build on one data file, so their order matters: 5 served against an empty store gives
  // 5 new items, the same 5 give none and no popup, then 7 served against 5 stored give 2.
  const struct {
    const char* name;
    int served;
    std::vector<std::string> lines;
  } runs[] = {
      {"first", 5, {"start " + n, "popup " + n + " 5", "shown " + n + " 5", "recount " + n + " 5/5", "end " + n}},
      {"same items", 5, {"start " + n, "recount " + n + " 5/5", "end " + n}},
      {"two more", 7, {"start " + n, "popup " + n + " 2", "shown " + n + " 2", "recount " + n + " 7/7", "end " + n}},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.name);
    feeds_.SetItemCount("news", run.served);
    model::RssDoc before = StoredDoc(link, dataFileLock_);
    // There is nothing stored before the first run. Later runs get an old update time written
    // first, so the check for more than 40000 days passes only if this run stamped a new time; the
    // stamp of the previous run would satisfy it too.
    if (!before.items.empty()) {
      before.SetLastUpdate({0, 1.0});
      ASSERT_EQ(before.SaveDocument(dataFileLock_), "");
    }
    sink_.Clear();
    engine_.UpdateAll();
    ASSERT_TRUE(sink_.FinishRun(engine_, channels_));
    EXPECT_EQ(LinesFor(sink_, {"start", "popup", "shown", "recount", "end", "status"}), run.lines);
    const model::RssDoc after = StoredDoc(link, dataFileLock_);
    EXPECT_EQ(after.TotalCount(), run.served);
    EXPECT_GT(after.lastUpdate.days, 40000.0);
    EXPECT_EQ(RecordOf(node).AllNewsNum, run.served);
  }
}

TEST_F(UpdateRunTest, FailuresReportTheirTextAndLeaveTheFileAlone) {
  // The two rows fail at different stages: here the answer arrives but is not accepted as a feed,
  // while the 404 row fails in the download and carries the HTTP status in its text.
  const std::string notFeed = UpdateFailedText("bad", std::string(model::kResultNotFeed));
  const struct {
    const char* name;
    std::string path;
    std::string status;
  } cases[] = {
      {"not a feed", "/bad", notFeed},
      {"missing", "/missing", DownloadFailedText("bad") + "(HTTP 404)"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // Leaves one channel in the tree per row, so UpdateAll queues a single job and the status list
    // holds exactly one text.
    channels_.Clear();
    const auto node = AddChannel("bad", feeds_.Url(row.path));
    sink_.Clear();
    engine_.UpdateAll();
    ASSERT_TRUE(sink_.FinishRun(engine_, channels_));
    EXPECT_EQ(sink_.StatusTexts(), std::vector<std::string>{row.status});
    EXPECT_EQ(sink_.Count("recount"), 0);
    EXPECT_EQ(sink_.Lines().back(), "run off");
    EXPECT_EQ(sink_.Count("end " + std::to_string(node)), 1);
    // A failed job must not leave even an empty data file behind for an address that had none.
    EXPECT_FALSE(std::filesystem::exists(model::DataFilePath(feeds_.Url(row.path))));
  }
}

// A job can end before UpdateAll returns; the run must still end once, after
// its all-done report, never before it (the window would leave the run while
// the last report is still on its way).
TEST_F(UpdateRunTest, AQuickRunEndsOnceAfterItsAllDone) {
  AddChannel("missing", feeds_.Url("/missing"));
  // Whether the job ends before UpdateAll returns depends on thread timing, so the short 404 job
  // is repeated to give both orders a chance.
  for (int run = 0; run < 40; ++run) {
    SCOPED_TRACE(run);
    sink_.Clear();
    engine_.UpdateAll();
    ASSERT_TRUE(sink_.FinishRun(engine_, channels_));
    const std::vector<std::string> lines = sink_.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "alldone");
    EXPECT_EQ(lines.back(), "run off");
    EXPECT_EQ(sink_.Count("run off"), 1);
  }
}

TEST_F(UpdateRunTest, UnreadableDataFileIsRebuiltFromTheFeed) {
  const std::string link = feeds_.Url("/feed/damaged");
  const auto node = AddChannel("damaged", link);
  ASSERT_TRUE(platform::ReplaceFileContents(model::DataFilePath(link), "not a data file"));
  engine_.UpdateAll();
  ASSERT_TRUE(sink_.FinishRun(engine_, channels_));
  // Nothing could be read from the damaged file, so all 5 items of the feed count as new.
  EXPECT_EQ(sink_.Count("popup " + std::to_string(node) + " 5"), 1);
  const model::RssDoc rebuilt = StoredDoc(link, dataFileLock_);
  EXPECT_EQ(rebuilt.result, "");
  EXPECT_EQ(rebuilt.TotalCount(), 5);
  EXPECT_EQ(rebuilt.address, link);
}

TEST_F(UpdateRunTest, StopDuringARunOfTenChannels) {
  std::vector<std::string> names;
  for (int i = 0; i < 10; ++i) {
    names.push_back("slow" + std::to_string(i));
    AddChannel(names.back(), feeds_.Url("/slow/" + names.back()));
  }
  engine_.UpdateAll();
  ASSERT_TRUE(engine_.CanStop());
  ASSERT_TRUE(engine_.IsIdle() == false);
  // Waits up to 5 seconds (500 times 10 ms) for three workers to take a job. The gate stays closed
  // in this test, so those jobs stay in their downloads and the other seven stay queued.
  for (int waited = 0; sink_.Count("start") < 3 && waited < 500; ++waited) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(sink_.Count("start"), 3);
  engine_.StopUpdating();
  // StopUpdating does not wait for the workers: the run is still on here, and a second stop is
  // refused until it has ended.
  EXPECT_TRUE(engine_.stopping());
  EXPECT_FALSE(engine_.CanStop());
  ASSERT_TRUE(sink_.FinishRun(engine_, channels_, 5s));
  // Still three starts: the seven queued jobs were dropped without any report, and the three
  // running ones each end with a download failure.
  EXPECT_EQ(sink_.Count("start"), 3);
  EXPECT_EQ(sink_.Count("end"), 3);
  EXPECT_EQ(sink_.Count("recount"), 0);
  auto texts = sink_.StatusTexts();
  // The workers fail in any order, so the texts are sorted before they are compared.
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{DownloadFailedText("slow0"), DownloadFailedText("slow1"),
                                             DownloadFailedText("slow2")}));
  EXPECT_EQ(sink_.Lines().back(), "run off");
  EXPECT_FALSE(engine_.updating());
  // The fetches watch this flag and event, so both have to be reset when the run ends; left set,
  // they would cancel the downloads of the next run.
  EXPECT_EQ(stopFlag_.load(), 0);
  EXPECT_FALSE(stopEvent_.IsSet());
}

TEST_F(UpdateRunTest, StopBeforeAnyJobStartedStillEndsTheRun) {
  // The feeds are gated, so a job that did get started cannot complete normally before the stop
  // reaches it.
  for (int i = 0; i < 5; ++i) AddChannel("c" + std::to_string(i), feeds_.Url("/slow/c"));
  engine_.UpdateAll();
  engine_.StopUpdating();
  // Whatever the workers had taken by then, the run ends: at once when they had
  // taken nothing, with the all-done notification otherwise.
  if (engine_.updating()) {
    ASSERT_TRUE(sink_.FinishRun(engine_, channels_, 5s));
  }
  EXPECT_FALSE(engine_.updating());
  EXPECT_TRUE(engine_.CanUpdate());
}

TEST_F(UpdateRunTest, DeletedChannelsQueuedJobStillFetchesAndSaves) {
  // Three gated feeds occupy the three workers, so the fourth channel's job has not started when
  // its channel is deleted.
  for (int i = 0; i < 3; ++i) AddChannel("busy" + std::to_string(i), feeds_.Url("/slow/busy" + std::to_string(i)));
  const std::string link = feeds_.Url("/feed/gone");
  const auto gone = AddChannel("gone", link);
  // Taken before the removal, because the record is looked up by this index after the node has
  // left the tree.
  const int index = channels_.Payload(gone);
  engine_.UpdateAll();
  for (int waited = 0; sink_.Count("start") < 3 && waited < 500; ++waited) std::this_thread::sleep_for(10ms);
  channels_.RemoveSubtree(gone, false, dataFileLock_);
  feeds_.OpenGate();
  ASSERT_TRUE(sink_.FinishRun(engine_, channels_));
  EXPECT_EQ(sink_.Count("recount " + std::to_string(gone) + " 5/5"), 1);
  EXPECT_EQ(StoredDoc(link, dataFileLock_).TotalCount(), 5);
  // The job reports 5/5 and saves 5 items, but the counts are not written to the record of a
  // deleted channel, which stays at 0.
  EXPECT_EQ(channels_.Record(index).AllNewsNum, 0);
  EXPECT_TRUE(channels_.Record(index).Deleted);
}

TEST_F(UpdateRunTest, MarkingChannelsReadOrUnreadRewritesTheirFiles) {
  const auto group = channels_.AddGroup("g", false);
  const auto shown = AddChannel("shown", feeds_.Url("/feed/shown"), 60, group);
  const auto other = AddChannel("other", feeds_.Url("/feed/other"), 60, group);
  engine_.UpdateAll();
  ASSERT_TRUE(sink_.FinishRun(engine_, channels_));
  // The rows run in sequence on the same two files. In the first, the selected channel is left to
  // the callback, which only counts here, so its file keeps 5 unread while the other drops to 0.
  // Without a selection both files are rewritten: to 5 unread, then to 0, and the callback is not
  // called.
  const struct {
    bool read;
    model::NodeId selected;
    int shownMarks;
    int unreadShown, unreadOther;
  } cases[] = {{true, shown, 1, 5, 0}, {false, model::kNoNode, 0, 5, 5}, {true, model::kNoNode, 0, 0, 0}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.read);
    int marks = 0;
    engine_.MarkChannels(group, row.read, row.selected, [&] { ++marks; });
    EXPECT_EQ(marks, row.shownMarks);
    EXPECT_EQ(StoredDoc(RecordOf(shown).link, dataFileLock_).UnreadCount(), row.unreadShown);
    EXPECT_EQ(StoredDoc(RecordOf(other).link, dataFileLock_).UnreadCount(), row.unreadOther);
    // The record's unread count has to follow the file, while the total stays at 5 because marking
    // removes no item.
    EXPECT_EQ(RecordOf(other).UnReadNewsNum, row.unreadOther);
    EXPECT_EQ(RecordOf(other).AllNewsNum, 5);
  }
}

}  // namespace
}  // namespace lanternix::fetch::testing
