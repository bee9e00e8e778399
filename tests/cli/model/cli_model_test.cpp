/*
 * Runs the real command line program and checks its key and dump commands against the model code.
 * For key, it compares the printed data file name; for dump, it writes a document with
 * WriteDataFile, lets the program read it back and parses the JSON it prints. Text is in the code
 * page within the model and in UTF-8 on the command line and in the output, so both directions of
 * the conversion are covered.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "../../model/file_bytes.h"
#include "../../model/program_folder.h"
#include "model/data_file.h"
#include "run_program.h"

namespace lanternix::model {
namespace {

using lanternix::testing::ProgramRun;
using lanternix::testing::RunCli;
using testing::ProgramFolderTest;
using testing::WriteBytes;

TEST(CliKeyTest, PrintsTheDataFileNameOfAnAddress) {
  const struct {
    std::string address;
    std::string key;
  } cases[] = {
      {"http://news/feed.xml", "newsfeed\n"},
      {"http://photo/a.xml", "otoa\n"},
      {"http://x/新", "x%D0%C2\n"},  // UTF-8 argument, key from the code-page bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const ProgramRun run = RunCli({"key", c.address});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, c.key);
  }
  EXPECT_EQ(RunCli({"key"}).status, 2);
}

class CliDumpTest : public ProgramFolderTest {};

TEST_F(CliDumpTest, PrintsTheDocumentAsJsonInUtf8) {
  RssDoc doc;
  doc.address = "http://x/\xD0\xC2";
  doc.channel[kChannelTitle] = "\xD0\xC2\xCE\xC5";  // 新闻
  doc.channel[kChannelImageHeight] = "31";
  // Half a day is exact in binary floating point, so the number can be compared for equality after
  // its way through file and JSON.
  doc.lastUpdate = {0, 45292.5};
  RssItem item;
  item.title = "\xD0\xC2";
  item.link = "http://x/1";
  item.linkHash = LinkHash(item.link);
  item.read = 1;
  item.pubDate = "2024/01/02 03:04";
  doc.items = {item};
  lanternix::model::DataFileLocks lock;
  const std::filesystem::path file = folder() / "doc";
  ASSERT_EQ(WriteDataFile(doc, file, lock), "");

  const ProgramRun run = RunCli({"dump", file.string()});
  // Must hold before parsing, because parse throws on output that is not JSON.
  ASSERT_EQ(run.status, 0);
  const auto json = nlohmann::json::parse(run.output);
  EXPECT_EQ(json["result"], "");
  EXPECT_EQ(json["version"], "1.1");
  EXPECT_EQ(json["address"], "http://x/新");
  // The channel is printed as a plain array, so position is its only key: the title comes at 0 and
  // the image height at 15, the last of 16.
  ASSERT_EQ(json["channel"].size(), 16u);
  EXPECT_EQ(json["channel"][0], "新闻");
  EXPECT_EQ(json["channel"][15], "31");
  EXPECT_EQ(json["lastUpdate"], (nlohmann::json{{"status", 0}, {"days", 45292.5}}));
  ASSERT_EQ(json["items"].size(), 1u);
  // Compares the whole object, so a field too many fails just as a missing one does.
  EXPECT_EQ(json["items"][0], (nlohmann::json{{"author", ""},
                                              {"category", ""},
                                              {"description", ""},
                                              {"link", "http://x/1"},
                                              {"comments", ""},
                                              {"pubDate", "2024/01/02 03:04"},
                                              {"subject", ""},
                                              {"title", "新"},
                                              {"read", 1},
                                              {"linkHash", item.linkHash}}));
  // The keys come in the order of the shared shape.
  EXPECT_LT(run.output.find("\"result\""), run.output.find("\"version\""));
  // Looks at positions in the raw text, because nlohmann::json sorts the keys of an object and the
  // parsed value no longer shows their order.
  EXPECT_LT(run.output.find("\"address\""), run.output.find("\"channel\""));
  EXPECT_LT(run.output.find("\"lastUpdate\""), run.output.find("\"items\""));
}

TEST_F(CliDumpTest, DamagedFileStillExitsZeroWithTheResultText) {
  // The first byte, 0x1D, is 29, the length of the version text after it. The header is thus
  // intact, and the file breaks off two bytes later.
  WriteBytes(folder() / "damaged", "\x1DTolu Lanternix RssDoc Ver:1.1\x01\x02");
  const ProgramRun damaged = RunCli({"dump", (folder() / "damaged").string()});
  EXPECT_EQ(damaged.status, 0);
  EXPECT_EQ(nlohmann::json::parse(damaged.output)["result"], "读取文件失败！");

  // A path that cannot be read as a file, absent or a folder, gives 1, and a missing argument
  // gives 2. Damaged content gives 0, so callers have to look at the result field.
  EXPECT_EQ(RunCli({"dump", (folder() / "absent").string()}).status, 1);
  EXPECT_EQ(RunCli({"dump", folder().string()}).status, 1);
  EXPECT_EQ(RunCli({"dump"}).status, 2);
}

}  // namespace
}  // namespace lanternix::model
