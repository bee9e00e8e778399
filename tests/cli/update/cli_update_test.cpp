// lanternix-cli update, run as the real program against a local feed server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "local_http_server.h"
#include "model/channel_list.h"
#include "model/channel_list_file.h"
#include "model/data_file.h"
#include "model/data_file_key.h"
#include "model/rss_doc.h"
#include "platform/registry.h"
#include "run_program.h"
#include "test_folder.h"
#include "whole_files.h"

namespace lanternix::cli {
namespace {

namespace fs = std::filesystem;
using testing::ErrorOutput;
using testing::ProgramRun;
using testing::RunCli;

// Runs the update command against an HTTP server inside the test process, then checks the exit
// status, the printed lines and the files left in folder_. WriteList saves a channel list whose
// links point at that server, the program fetches them, and LoadList and ReadDataFile read back
// what it stored. ItemsOf ties both ends together: the server answers with that many items and the
// tests expect that many. The routes are set and the server started in SetUp, before a test writes
// its list.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops the newline and adds no empty line after the last one, so the tests can compare
  // exact line counts. Empty output gives no lines.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Channel N's feed has N % 7 + 1 items.
int ItemsOf(int channel) { return channel % 7 + 1; }

// The links depend only on the channel and the item's index. Repeated requests therefore get the
// same items, which is why a second update must find nothing new.
std::string Feed(int channel, int items) {
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>频道" +
                     std::to_string(channel) + "</title>";
  for (int i = 0; i < items; ++i)
    text += "<item><title>条目" + std::to_string(i) + "</title><link>http://example.invalid/" +
            std::to_string(channel) + "/" + std::to_string(i) + "</link></item>";
  return text + "</channel></rss>";
}

class CliUpdateTest : public testing::FolderTest {
 protected:
  void SetUp() override {
    // The override hides the base class's SetUp, so it has to be called here.
    FolderTest::SetUp();
    server_.server().Get("/feed/(\\d+)", [](const httplib::Request& request, httplib::Response& response) {
      // The route matches digits only, so stoi has a number to read.
      const int channel = std::stoi(request.matches[1]);
      response.set_content(Feed(channel, ItemsOf(channel)), "text/xml");
    });
    // A feed whose data file is far larger than the others'.
    server_.server().Get("/big", [](const httplib::Request&, httplib::Response& response) {
      std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>big</title>";
      // 300 titles of 100 characters are 30,000 bytes of title text, against the 16,384 bytes that
      // the save failure test allows a file.
      for (int i = 0; i < 300; ++i)
        text += "<item><title>" + std::string(100, 'b') + "</title><link>http://example.invalid/big/" +
                std::to_string(i) + "</link></item>";
      response.set_content(text + "</channel></rss>", "text/xml");
    });
    server_.Start();
  }

  // count channels, spread over the top level and two nested groups.
  void WriteList(int count, const std::vector<std::string>& extraLinks = {}) {
    model::ChannelList list;
    const auto group = list.AddGroup("group", false);
    const auto inner = list.AddGroup("inner", false, group);
    for (int i = 0; i < count; ++i) {
      model::ChannelInfo record;
      record.name = "channel" + std::to_string(i);
      record.link = Link(i);
      // Remainder 0 goes to the top level, 1 to group and 2 to inner. With two channels, channel0
      // is at the top level and channel1 in group, so inner stays empty.
      list.AppendChannel(record, i % 3 == 0 ? model::kTopLevel : i % 3 == 1 ? group : inner);
    }
    // Appended last and at the top level, so after two ordinary channels the extra one is record
    // 2.
    for (const auto& link : extraLinks) {
      model::ChannelInfo record;
      record.name = "broken";
      record.link = link;
      list.AppendChannel(record);
    }
    // A failed ASSERT in a helper returns from the helper only; the test that called it goes on.
    ASSERT_TRUE(model::SaveChannelList(list, folder_ / "config.xml"));
  }
  std::string Link(int i) const { return server_.Url("/feed/" + std::to_string(i)); }

  // The load state is not passed on, so callers check RecordCount before they use a record.
  model::ChannelList LoadList() {
    model::ChannelList list;
    model::LoadChannelList(list, folder_ / "config.xml");
    return list;
  }

  testing::LocalHttpServer server_;
};

TEST_F(CliUpdateTest, UpdatesTwoHundredChannelsAndSavesFilesAndCounts) {
  constexpr int kChannels = 200;
  WriteList(kChannels);
  int expectedNew = 0;
  // 196 channels make 28 rounds of 1 to 7 items, 784 in all; the last four add 1 + 2 + 3 + 4, so
  // 794 are expected.
  for (int i = 0; i < kChannels; ++i) expectedNew += ItemsOf(i);

  const ProgramRun first = RunCli({"update", "--dir", folder_.string()}, ErrorOutput::Collect);
  ASSERT_EQ(first.status, 0) << first.output;
  const auto lines = Lines(first.output);
  // One line for each channel and the summary.
  ASSERT_EQ(lines.size(), kChannels + 1u);
  EXPECT_EQ(lines.back(), "200 of 200 channels updated, " + std::to_string(expectedNew) + " new items, 0 failed");

  const model::ChannelList list = LoadList();
  ASSERT_EQ(list.RecordCount(), kChannels);
  lanternix::model::DataFileLocks lock;
  for (int index = 0; index < list.RecordCount(); ++index) {
    const model::ChannelInfo& record = list.Record(index);
    // Cuts off "channel" to get the number: "channel12" gives 12. The index will not do, because
    // records come in tree order and not in the order they were added.
    const int channel = std::stoi(record.name.substr(7));
    SCOPED_TRACE(record.name);
    // The counts kept in the list are checked here and those of the data file below, because the
    // two are stored apart and must agree.
    EXPECT_EQ(record.AllNewsNum, ItemsOf(channel));
    EXPECT_EQ(record.UnReadNewsNum, ItemsOf(channel));
    model::RssDoc doc;
    ASSERT_EQ(model::ReadDataFile(doc, folder_ / "Data" / model::DataFileKey(record.link), lock), "");
    EXPECT_EQ(doc.address, record.link);
    EXPECT_EQ(doc.TotalCount(), ItemsOf(channel));
    EXPECT_EQ(doc.UnreadCount(), ItemsOf(channel));
  }

  const ProgramRun second = RunCli({"update", "--dir", folder_.string()}, ErrorOutput::Collect);
  ASSERT_EQ(second.status, 0) << second.output;
  const auto again = Lines(second.output);
  ASSERT_EQ(again.size(), kChannels + 1u);
  EXPECT_EQ(again.back(), "200 of 200 channels updated, 0 new items, 0 failed");
  // The bound leaves out the summary line, and adding to i instead of subtracting from size()
  // avoids wrapping on an empty list.
  for (std::size_t i = 0; i + 1 < again.size(); ++i) EXPECT_TRUE(again[i].ends_with(": 0 new items")) << again[i];
}

TEST_F(CliUpdateTest, FailingChannelsAreNamedAndLeaveTheirCounts) {
  // No route serves /missing, so the server answers 404.
  WriteList(2, {server_.Url("/missing")});
  const ProgramRun run = RunCli({"update", "--dir", folder_.string()}, ErrorOutput::Collect);
  // One failed channel is enough for status 1, although the other two were updated and saved.
  EXPECT_EQ(run.status, 1);
  const auto lines = Lines(run.output);
  ASSERT_EQ(lines.size(), 4u) << run.output;
  // Tree order: group { inner { }, channel1 }, channel0, broken.
  EXPECT_EQ(lines[0], "channel1: 2 new items");
  // A single item is printed in the singular.
  EXPECT_EQ(lines[1], "channel0: 1 new item");
  EXPECT_EQ(lines[2], "broken: 更新频道\"broken\"失败！请查看网络连接稍后再试。(HTTP 404)");
  EXPECT_EQ(lines[3], "2 of 3 channels updated, 3 new items, 1 failed");
  const model::ChannelList list = LoadList();
  ASSERT_EQ(list.RecordCount(), 3);
  EXPECT_EQ(list.Record(2).name, "broken");
  // The list is saved in spite of the failure: the failed channel keeps its 0 while channel0,
  // which is record 1, has its new count.
  EXPECT_EQ(list.Record(2).AllNewsNum, 0);
  EXPECT_EQ(list.Record(1).AllNewsNum, 1);
}

// A disk that fills up (a file-size limit that the small files pass): the
// channel whose data file cannot be written is a failure, and its count stays.
TEST_F(CliUpdateTest, AChannelWhoseSaveFailsIsCountedAsFailed) {
  WriteList(2, {server_.Url("/big")});
  // A write past the limit normally kills the process with SIGXFSZ. The shell ignores the signal,
  // and an ignored signal stays ignored across exec, so the write fails with an error the program
  // can report. exec also makes the status seen here the program's own.
  const std::string command = "trap '' XFSZ; exec prlimit --fsize=16384 " + std::string(LANTERNIX_BIN_DIR) +
                              "/lanternix-cli update --dir " + testing::ShellQuote(folder_.string());
  const ProgramRun run = testing::RunProgram({"sh", "-c", command}, ErrorOutput::Collect);
  EXPECT_EQ(run.status, 1);
  // The limit also stops the settings store's writes, which lanternix-cli reports
  // on lines of its own.
  std::vector<std::string> lines;
  // rfind with position 0 tests for a prefix. Only the channel lines and the summary remain to be
  // counted.
  for (const std::string& line : Lines(run.output))
    if (line.rfind("lanternix-cli: ", 0) != 0) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u) << run.output;
  // The download worked, so the message names the save and not an HTTP status.
  EXPECT_EQ(lines[2], "broken: 更新频道\"broken\"失败！保存文件失败！");
  EXPECT_EQ(lines[3], "2 of 3 channels updated, 3 new items, 1 failed");
  const model::ChannelList list = LoadList();
  ASSERT_EQ(list.RecordCount(), 3);
  EXPECT_EQ(list.Record(2).AllNewsNum, 0);
  EXPECT_EQ(list.Record(1).AllNewsNum, 1);
  // A failed save must not leave a cut file under the data file's name.
  EXPECT_FALSE(fs::exists(folder_ / "Data" / model::DataFileKey(server_.Url("/big"))));
}

TEST_F(CliUpdateTest, DownloadsGoThroughTheProxyOfTheSettings) {
  testing::LocalHttpServer proxy;
  // The handler runs on the server's threads while the test reads seen on its own, so both sides
  // take this lock.
  std::mutex seenLock;
  std::vector<std::string> seen;
  proxy.server().Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard<std::mutex> hold(seenLock);
    // A client that uses an HTTP proxy puts the whole URL in the request line, so target starts
    // with the feed server's address and not with a path. The proxy answers by itself and forwards
    // nothing.
    seen.push_back(request.target);
    response.set_content(Feed(0, 2), "text/xml");
  });
  proxy.Start();
  platform::Registry& registry = platform::Registry::User();
  const char* config = "Software\\Tolu\\Lanternix\\Config";
  // The program is another process and learns of the proxy only through the stored settings, so
  // they are written before it starts.
  ASSERT_TRUE(registry.WriteNumber(platform::Hive::CurrentUser, config, "ProxyType", 2));
  ASSERT_TRUE(registry.WriteString(platform::Hive::CurrentUser, config, "ProxySvr", "127.0.0.1"));
  ASSERT_TRUE(registry.WriteString(platform::Hive::CurrentUser, config, "ProxyPort", std::to_string(proxy.port())));
  WriteList(3);
  const ProgramRun run = RunCli({"update", "--dir", folder_.string()}, ErrorOutput::Collect);
  // Deleted before the checks, so that a failed ASSERT below cannot leave the proxy set for later
  // tests.
  registry.DeleteKey(platform::Hive::CurrentUser, config);
  EXPECT_EQ(run.status, 0) << run.output;
  std::lock_guard<std::mutex> hold(seenLock);
  ASSERT_EQ(seen.size(), 3u);
  for (const auto& target : seen) EXPECT_EQ(target.rfind(server_.Url("/feed/"), 0), 0u) << target;
}

// Updating an empty list in place of a damaged one would save it over the
// user's channels.
TEST_F(CliUpdateTest, ADamagedListFailsWithAMessageAndWritesNothing) {
  WriteList(3);
  const std::string good = testing::FileBytes(folder_ / "config.xml");
  std::string wrongEndTag = good;
  // 10 is the length of the end tag. If the saved list held no such tag, replace would throw, so
  // the case cannot silently run on an undamaged file.
  wrongEndTag.replace(wrongEndTag.find("</channel>"), 10, "</chanel>");
  std::string deep = "<config><tree>";
  for (int i = 0; i < 300; ++i) deep += "<folder>";
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"cut short", good.substr(0, good.size() / 2)},
      {"wrong end tag", wrongEndTag},
      {"nested too deep", deep},
  };
  // Sorted, because the order of a directory walk is unspecified and two listings could differ
  // without any change in the folder.
  const auto listing = [this] {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder_)) names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::WriteBytes(folder_ / "config.xml", c.bytes);
    // Taken after the damaged list is written, so that only what the program does can make a
    // difference.
    const auto before = listing();

    // Run twice: with the error stream discarded, to show that standard output stays empty, then
    // with it collected, to find the message.
    const ProgramRun quiet = RunCli({"update", "--dir", folder_.string()}, ErrorOutput::Discard);
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.output, "");  // nothing on standard output
    const ProgramRun run = RunCli({"update", "--dir", folder_.string()}, ErrorOutput::Collect);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("config.xml is damaged"), std::string::npos) << run.output;

    // The damaged bytes must survive both runs, and the equal listing shows that no data file or
    // temporary file was left behind.
    EXPECT_EQ(testing::FileBytes(folder_ / "config.xml"), c.bytes);
    EXPECT_EQ(listing(), before);
  }
}

TEST_F(CliUpdateTest, MissingListOrWrongUsageFails) {
  // A folder without a list is a failed run, status 1; an unknown option is wrong usage, status 2.
  EXPECT_EQ(RunCli({"update", "--dir", (folder_ / "nowhere").string()}, ErrorOutput::Collect).status, 1);
  EXPECT_EQ(RunCli({"update", "--bogus"}, ErrorOutput::Collect).status, 2);
}

}  // namespace
}  // namespace lanternix::cli
