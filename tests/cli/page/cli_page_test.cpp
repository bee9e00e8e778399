// lanternix-cli page, run as the real program on generated feed and data files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "model/data_file.h"
#include "run_program.h"
#include "test_folder.h"

namespace lanternix::cli {
namespace {

namespace fs = std::filesystem;
using testing::ProgramRun;
using testing::RunCli;

// Each test puts its input under folder_, runs the page command as a real process and judges it by
// exit status and mostly by text in the printed HTML. Feed builds an RSS text and passes it to
// Write, whose returned path goes on the command line; the stored-channel test sends an encoded
// document through Write instead. Count then tells how many item blocks came out, which is how the
// tests see limits and filters at work.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // The search moves on by one character, not by the length of the match, so overlapping hits
  // count too: "aa" is found twice in "aaa".
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

class CliPageTest : public testing::FolderTest {
 protected:
  // Binary mode keeps the bytes as given, which an encoded data file needs. A second call with the
  // same name replaces the file, so a test holds one feed.xml at a time.
  fs::path Write(const std::string& name, const std::string& bytes) {
    const fs::path file = folder_ / name;
    FILE* out = fopen(file.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), out);
    fclose(out);
    return file;
  }
  // A feed of `count` items; the second one's description is deeply nested.
  fs::path Feed(int count, const std::string& title = "Lantern news") {
    std::string items;
    for (int i = 0; i < count; ++i) {
      // The tags are escaped, so they reach the parser as description text and not as feed
      // elements. The nested case sits at index 1, so a feed of one item has only the plain
      // summary.
      const std::string description =
          i == 1 ? Repeat("&lt;div&gt;", 20000) + "deep text" : "&lt;b&gt;summary " + std::to_string(i) + "&lt;/b&gt;";
      items += "<item><title>item " + std::to_string(i) + "</title><link>http://127.0.0.1/" + std::to_string(i) +
               "</link><description>" + description + "</description></item>";
    }
    // The title goes in unescaped, so a caller must pass text that is valid inside an XML element.
    return Write("feed.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>" + title +
                                 "</title>" + items + "</channel></rss>");
  }
};

TEST_F(CliPageTest, PrintsTheChannelPageOfAFeedFile) {
  const ProgramRun run = RunCli({"page", Feed(3).string()});
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string& page = run.output;
  EXPECT_NE(page.find("<title>Lantern news</title>"), std::string::npos);
  EXPECT_EQ(Count(page, "<div id='block'>"), 3u);
  EXPECT_NE(page.find("<b>summary 0</b>"), std::string::npos);
  // The nested description is its plain text; the page script runs under the
  // page's own nonce.
  EXPECT_NE(page.find("deep text"), std::string::npos);
  // Two adjacent opening tags would show that the nesting was copied into the page instead of
  // being reduced to its text.
  EXPECT_EQ(page.find("<div><div>"), std::string::npos);
  std::smatch nonce;
  // The page's policy must carry a nonce of 32 lower-case hex digits. The captured digits are then
  // looked for in the script tag, because a browser runs the script only if both agree.
  ASSERT_TRUE(std::regex_search(page, nonce, std::regex("'nonce-([0-9a-f]{32})'")));
  EXPECT_NE(page.find("<script nonce=\"" + nonce[1].str() + "\">var scrollRead = 0;"), std::string::npos);
  EXPECT_TRUE(page.ends_with("</div></center></body></html>"));
}

TEST_F(CliPageTest, StyleAndMaximumChooseTheTemplateAndTheItems) {
  const fs::path feed = Feed(5);
  const ProgramRun two = RunCli({"page", feed.string(), "--max", "2"});
  ASSERT_EQ(two.status, 0);
  EXPECT_EQ(Count(two.output, "<div id='block'>"), 2u);
  for (int style = 0; style < 10; ++style) {
    SCOPED_TRACE(style);
    const ProgramRun run = RunCli({"page", feed.string(), "--style", std::to_string(style)});
    ASSERT_EQ(run.status, 0);
    // Compares two truths: styles 0 to 6 must lack this script line and styles 7 to 9 must have
    // it.
    EXPECT_EQ(run.output.find("var count = 2;") != std::string::npos, style >= 7);
  }
  const ProgramRun other = RunCli({"page", feed.string(), "--style", "3"});
  EXPECT_NE(other.output, RunCli({"page", feed.string(), "--style", "4"}).output);
}

TEST_F(CliPageTest, ADataFileShowsItsUnreadItems) {
  model::RssDoc doc;
  doc.address = "http://127.0.0.1/feed.xml";
  doc.channel[model::kChannelTitle] = "Stored channel";
  for (int i = 0; i < 4; ++i) {
    model::RssItem item;
    item.title = "stored " + std::to_string(i);
    item.link = "http://127.0.0.1/s" + std::to_string(i);
    // Items 1 and 3 are marked read, 0 and 2 stay unread, hence the two blocks expected below.
    item.read = i % 2 == 1;
    doc.items.push_back(item);
  }
  const ProgramRun run = RunCli({"page", Write("data", model::EncodeDataFile(doc)).string()});
  ASSERT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("<title>Stored channel</title>"), std::string::npos);
  EXPECT_NE(run.output.find("stored 0"), std::string::npos);
  EXPECT_NE(run.output.find("stored 2"), std::string::npos);
  EXPECT_EQ(run.output.find("stored 1"), std::string::npos);
  EXPECT_EQ(Count(run.output, "<div id='block'>"), 2u);
}

// A channel title holding the nonce's placeholder shows it as text.
TEST_F(CliPageTest, ATitleHoldingThePlaceholderRevealsNoNonce) {
  const ProgramRun run = RunCli({"page", Feed(1, "TOLU_RSS_NONCE").string()});
  ASSERT_EQ(run.status, 0);
  // If the nonce were filled in after the title was placed, the title would show the nonce and
  // this text would be gone.
  EXPECT_NE(run.output.find("<title>TOLU_RSS_NONCE</title>"), std::string::npos);
}

TEST_F(CliPageTest, WrongUsageAndUnreadableFiles) {
  const std::string feed = Feed(1).string();
  const struct {
    std::vector<std::string> args;
    // 2 stands for a command line that is refused, 1 for a proper one whose file cannot be read as
    // a feed. Styles end at 9, so 10 is the first one out of range.
    int status;
  } cases[] = {
      {{"page"}, 2},
      {{"page", feed, "--style", "10"}, 2},
      {{"page", feed, "--max", "-1"}, 2},
      {{"page", feed, "--style"}, 2},
      {{"page", (folder_ / "missing.xml").string()}, 1},
      {{"page", folder_.string()}, 1},
      {{"page", Write("junk.xml", "not a feed at all").string()}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    EXPECT_EQ(RunCli(c.args).status, c.status);
  }
}

}  // namespace
}  // namespace lanternix::cli
