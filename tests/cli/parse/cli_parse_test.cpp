// lanternix-cli parse and date, run as the real program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/data_file.h"
#include "model/data_file_key.h"
#include "run_program.h"
#include "test_folder.h"

namespace lanternix::cli {
namespace {

namespace fs = std::filesystem;
using testing::ProgramRun;
using testing::RunCli;

// Runs the parse and date commands as real processes and checks their exit status and what they
// print or save. Feeds come from fixture files in the source tree or from a short text that
// WriteFeed puts into folder_. Printed documents are read back as JSON, while saved ones are read
// with the model's own data file code, under the name DataFileKey makes from the address.
std::string FeedFixture(const std::string& name) {
  return std::string(LANTERNIX_SOURCE_DIR) + "/tests/fetch/parser/fixtures/" + name;
}

class CliParseTest : public testing::FolderTest {
 protected:
  // Uses one fixed name, so a second call in the same test replaces the first feed.
  fs::path WriteFeed(const std::string& text) {
    const fs::path file = folder_ / "feed.xml";
    FILE* out = fopen(file.c_str(), "wb");
    fwrite(text.data(), 1, text.size(), out);
    fclose(out);
    return file;
  }
};

TEST_F(CliParseTest, PrintsTheParsedDocumentAsJson) {
  // The address holds a non-ASCII character, so the run also shows that an argument reaches the
  // JSON unchanged.
  const ProgramRun run =
      RunCli({"parse", FeedFixture("rss2_gb2312.xml"), "--max", "1", "--address", "http://news/新.xml"});
  ASSERT_EQ(run.status, 0);
  const auto json = nlohmann::json::parse(run.output);
  // An empty result means success; a refused feed has its message here.
  EXPECT_EQ(json["result"], "");
  EXPECT_EQ(json["address"], "http://news/新.xml");
  EXPECT_EQ(json["channel"][0], "灯笼新闻");
  // ASSERT, because the lines below index the array, and on a const json an index past the end is
  // undefined behaviour.
  ASSERT_EQ(json["items"].size(), 1u);
  EXPECT_EQ(json["items"][0]["title"], "头条：春节");
  EXPECT_EQ(json["items"][0]["link"], "http://news.example.cn/a/1.html");
}

TEST_F(CliParseTest, SavesTheDocumentAsTheDataFileOfTheAddress) {
  const std::string address = "http://news.example.cn/rss.xml";
  const ProgramRun run =
      RunCli({"parse", FeedFixture("rss2_utf8.xml"), "--address", address, "--save", folder_.string()});
  ASSERT_EQ(run.status, 0);
  model::RssDoc saved;
  lanternix::model::DataFileLocks lock;
  // --save names the data folder's parent: the file lands in Data below it, under the key of the
  // address.
  const fs::path file = folder_ / "Data" / model::DataFileKey(address);
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(model::ReadDataFile(saved, file, lock), "");
  EXPECT_EQ(saved.address, address);
  ASSERT_EQ(saved.items.size(), 2u);
  EXPECT_EQ(saved.items[1].link, "http://news.example.cn/a/2.html");
  EXPECT_EQ(saved.channel[model::kChannelTtl], "30");
}

TEST_F(CliParseTest, ReportsAnInvalidFeedAndSavesNothing) {
  const fs::path feed = WriteFeed("<rss><channel></channel></rss>");
  // Without --save the refusal is itself the result to print, so the status is 0 and the message
  // is in the JSON. With --save, as below, the same feed gives status 1.
  const ProgramRun shown = RunCli({"parse", feed.string()});
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(nlohmann::json::parse(shown.output)["result"], "不是有效RSS文件格式。");

  const ProgramRun saved = RunCli({"parse", feed.string(), "--address", "http://a/b", "--save", folder_.string()});
  EXPECT_EQ(saved.status, 1);
  EXPECT_FALSE(fs::exists(folder_ / "Data" / model::DataFileKey("http://a/b")));
}

TEST_F(CliParseTest, TakesTheCharsetAnHttpAnswerWouldName) {
  const std::string feed = FeedFixture("real_world/big5_undeclared.xml");
  // Undeclared and not UTF-8: Big5 when the answer says so, else the code page.
  const ProgramRun big5 = RunCli({"parse", feed, "--charset", "big5"});
  ASSERT_EQ(big5.status, 0);
  EXPECT_EQ(nlohmann::json::parse(big5.output)["channel"][0], "中文頻道");
  const ProgramRun plain = RunCli({"parse", feed});
  ASSERT_EQ(plain.status, 0);
  // Which wrong text the code page yields is left open. That it differs is enough to show that the
  // option made the title above right.
  EXPECT_NE(nlohmann::json::parse(plain.output)["channel"][0], "中文頻道");
  EXPECT_EQ(RunCli({"parse", feed, "--charset"}).status, 2);
}

TEST_F(CliParseTest, RefusesWrongUsageAndMissingFiles) {
  const std::string feed = FeedFixture("atom.xml");
  const struct {
    std::vector<std::string> args;
    // --save without --address counts as wrong usage, since the file's name comes from the
    // address.
    int status;
  } cases[] = {
      {{"parse"}, 2},
      {{"parse", feed, "--max"}, 2},
      {{"parse", feed, "--max", "ten"}, 2},
      {{"parse", feed, "--save", folder_.string()}, 2},
      {{"parse", feed, "--bogus"}, 2},
      {{"parse", feed, feed}, 2},
      {{"parse", (folder_ / "missing.xml").string()}, 1},
      {{"parse", folder_.string()}, 1},
      {{"date"}, 2},
  };
  for (const auto& row : cases) {
    // Prints the whole argument list, because the last argument alone would not tell the rows
    // apart.
    SCOPED_TRACE(::testing::PrintToString(row.args));
    EXPECT_EQ(RunCli(row.args).status, row.status);
  }
}

TEST(CliDateTest, PrintsTheDisplayFormInTheLocalZone) {
  // The test main runs at UTC+8; the program inherits the zone.
  const struct {
    std::vector<std::string> args;
    // The expected text includes the newline. 12:30 EST is 17:30 UTC, so 01:30 on the next day at
    // UTC+8; the same date works as one argument or as several words. A time without a zone stays
    // as it is, and an unreadable date comes back without its last word.
    const char* out;
  } cases[] = {
      {{"date", "Wed, 01 Jun 2005 12:30:00 GMT"}, "2005/06/01 20:30\n"},
      {{"date", "Wed,", "01", "Jun", "2005", "12:30:00", "EST"}, "2005/06/02 01:30\n"},
      {{"date", "2005-06-01t12:30"}, "2005/06/01 12:30\n"},
      {{"date", "星期三 2005"}, "星期三\n"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.out);
    const ProgramRun run = RunCli(row.args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, row.out);
  }
}

}  // namespace
}  // namespace lanternix::cli
