// lanternix-cli update as real processes on one data folder: two at once, one
// against a held folder lock, and runs killed at random points.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "local_http_server.h"
#include "model/channel_list.h"
#include "model/channel_list_file.h"
#include "model/data_file.h"
#include "model/data_file_key.h"
#include "model/rss_doc.h"
#include "platform/atomic_file.h"
#include "platform/folder_lock.h"
#include "run_program.h"
#include "test_folder.h"

namespace lanternix::cli {
namespace {

namespace fs = std::filesystem;
using testing::ErrorOutput;
using testing::ProgramRun;
using testing::RunCli;

constexpr int kChannels = 200;

// Every answer of a channel's feed is new: request k of channel c lists the
// items c/k/0 to c/k/(items - 1), so two runs that both keep their items leave
// twice as many in the file.
class ChangingFeeds {
 public:
  explicit ChangingFeeds(int items) : items_(items) {
    server_.server().Get("/feed/(\\d+)", [this](const httplib::Request& request, httplib::Response& response) {
      const int channel = std::stoi(request.matches[1]);
      int answer = 0;
      {
        std::lock_guard<std::mutex> hold(lock_);
        answer = answers_[channel]++;
      }
      std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>c" +
                         std::to_string(channel) + "</title>";
      for (int i = 0; i < items_; ++i)
        text += "<item><title>条目" + std::to_string(i) + "</title><link>" + Link(channel, answer, i) +
                "</link><description>" + std::string(200, 'd') + "</description></item>";
      // A type the test server does not compress: its brotli would be most of the test's time.
      response.set_content(text + "</channel></rss>", "application/rss+xml");
    });
    // Without it, Nagle and delayed acknowledgements add tens of milliseconds to every answer.
    server_.server().set_tcp_nodelay(true);
    server_.Start();
  }
  static std::string Link(int channel, int answer, int item) {
    return "http://example.invalid/" + std::to_string(channel) + "/" + std::to_string(answer) + "/" +
           std::to_string(item);
  }
  std::string Url(int channel) const { return server_.Url("/feed/" + std::to_string(channel)); }
  int items() const { return items_; }

 private:
  const int items_;
  std::mutex lock_;
  std::map<int, int> answers_;
  testing::LocalHttpServer server_;
};

class CliUpdateProcessesTest : public testing::FolderTest {
 protected:
  void WriteList(const ChangingFeeds& feeds) {
    model::ChannelList list;
    for (int i = 0; i < kChannels; ++i) {
      model::ChannelInfo record;
      record.name = "channel" + std::to_string(i);
      record.link = feeds.Url(i);
      list.AppendChannel(record);
    }
    ASSERT_TRUE(model::SaveChannelList(list, folder_ / "config.xml"));
  }
  std::vector<std::string> Update(bool wait) const {
    std::vector<std::string> args = {"update", "--dir", folder_.string()};
    if (wait) args.push_back("--wait");
    return args;
  }
  fs::path DataFile(const std::string& link) const { return folder_ / "Data" / model::DataFileKey(link); }
};

TEST_F(CliUpdateProcessesTest, TwoUpdatesAtOnceLoseNoItemAndTheCountsMatchTheFiles) {
  ChangingFeeds feeds(3);
  WriteList(feeds);
  ProgramRun runs[2];
  std::thread first([&] { runs[0] = RunCli(Update(true), ErrorOutput::Collect); });
  std::thread second([&] { runs[1] = RunCli(Update(true), ErrorOutput::Collect); });
  first.join();
  second.join();
  ASSERT_EQ(runs[0].status, 0) << runs[0].output;
  ASSERT_EQ(runs[1].status, 0) << runs[1].output;

  model::ChannelList list;
  ASSERT_EQ(model::LoadChannelList(list, folder_ / "config.xml"), model::ListFileState::kRead);
  ASSERT_EQ(list.RecordCount(), kChannels);
  model::DataFileLocks locks;
  for (int index = 0; index < list.RecordCount(); ++index) {
    const model::ChannelInfo& record = list.Record(index);
    const int channel = std::stoi(record.name.substr(7));
    SCOPED_TRACE(record.name);
    model::RssDoc doc;
    ASSERT_EQ(model::ReadDataFile(doc, DataFile(record.link), locks), "");
    std::set<std::string> links;
    for (const model::RssItem& item : doc.items) links.insert(item.link);
    std::set<std::string> expected;
    for (int answer = 0; answer < 2; ++answer)
      for (int i = 0; i < feeds.items(); ++i) expected.insert(ChangingFeeds::Link(channel, answer, i));
    EXPECT_EQ(links, expected);
    EXPECT_EQ(record.AllNewsNum, doc.TotalCount());
    EXPECT_EQ(record.UnReadNewsNum, doc.UnreadCount());
  }
}

TEST_F(CliUpdateProcessesTest, AHeldFolderIsRefusedWithoutWaitAndWaitedForWithIt) {
  ChangingFeeds feeds(1);
  WriteList(feeds);
  platform::FolderLock held;
  ASSERT_EQ(held.Acquire(folder_), platform::FolderLock::Result::Held);

  const ProgramRun refused = RunCli(Update(false), ErrorOutput::Collect);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.output.find("in use by another Lanternix process"), std::string::npos) << refused.output;
  EXPECT_NE(refused.output.find("--wait"), std::string::npos) << refused.output;
  EXPECT_FALSE(fs::exists(DataFile(feeds.Url(0))));

  std::atomic<bool> released{false};
  bool endedAfterRelease = false;
  ProgramRun waited;
  std::thread waiter([&] {
    waited = RunCli(Update(true), ErrorOutput::Collect);
    endedAfterRelease = released.load();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  released = true;
  held.Release();
  waiter.join();
  EXPECT_EQ(waited.status, 0) << waited.output;
  EXPECT_TRUE(endedAfterRelease);
  EXPECT_TRUE(fs::exists(DataFile(feeds.Url(0))));
}

// Starts lanternix-cli with the arguments, its output discarded.
pid_t StartCli(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {std::string(LANTERNIX_BIN_DIR) + "/lanternix-cli"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execv(pointers[0], pointers.data());
    ::_exit(127);
  }
  return pid;
}

// Every data file decodes whole, and the list reads.
void ExpectEveryFileReadable(const fs::path& folder) {
  model::ChannelList list;
  EXPECT_EQ(model::LoadChannelList(list, folder / "config.xml"), model::ListFileState::kRead);
  std::error_code ec;
  int files = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder / "Data", ec)) {
    const std::string name = entry.path().filename().string();
    // Temporary files of a cut save are never read as data files.
    if (name.starts_with(platform::kTemporaryPrefix) || !entry.is_regular_file()) continue;
    SCOPED_TRACE(name);
    std::string bytes;
    ASSERT_TRUE(platform::ReadWholeFile(entry.path(), bytes));
    model::RssDoc doc;
    EXPECT_EQ(model::DecodeDataFile(bytes, doc), "");
    ++files;
  }
  EXPECT_LE(files, kChannels);
}

TEST_F(CliUpdateProcessesTest, KillingUpdatesAtRandomPointsLeavesEveryFileReadable) {
  ChangingFeeds feeds(50);
  WriteList(feeds);
  // How long a whole run takes here: the kills fall within it.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(RunCli(Update(false)).status, 0);
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> at(0, std::max<long>(1, whole.count()));
  for (int trial = 0; trial < 12; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    // Every other trial starts cold, so that first saves are cut as well as rewrites.
    if (trial % 2 == 1) fs::remove_all(folder_ / "Data");
    const pid_t pid = StartCli(Update(false));
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(at(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ExpectEveryFileReadable(folder_);
  }
  // The lock died with its holders: the next run needs no wait.
  const ProgramRun last = RunCli(Update(false), ErrorOutput::Collect);
  EXPECT_EQ(last.status, 0) << last.output;
  ExpectEveryFileReadable(folder_);
}

}  // namespace
}  // namespace lanternix::cli
