/*
 * Checks how a channel list turns into XML text and back, first with strings alone and then
 * through config.xml on disk. Parse loads text into a fresh list, and PrintChannelList writes a
 * list out, so what a load understood is mostly judged by what would be saved again. Names are
 * held in memory as code-page bytes and printed as UTF-8, while links have to come back byte for
 * byte. The on-disk cases use the fixture's folder, and a second, empty list plays the part of the
 * next run.
 */
#include "model/channel_list_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <mutex>

#include "../file_bytes.h"
#include "../program_folder.h"

namespace lanternix::model {
namespace {

using testing::FileBytes;
using testing::ProgramFolderTest;
using testing::WriteBytes;

// 科技 and 新闻 in the code page and in UTF-8.
constexpr const char* kTechCp = "\xBF\xC6\xBC\xBC";
constexpr const char* kNewsCp = "\xD0\xC2\xCE\xC5";

// The outcome of the load is not looked at here, so text that cannot be read shows up only as an
// empty list.
ChannelList Parse(const std::string& xml) {
  ChannelList list;
  LoadChannelListText(list, xml);
  return list;
}

// The nodes go in as raw markup with nothing escaped, so a caller has to write entities itself.
std::string InTree(const std::string& nodes) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<config><tree>" + nodes + "</tree></config>";
}

TEST(ChannelListFileTest, SavesWithTinyXmlStandardPrintingUtf8NamesAndEscapedLinks) {
  ChannelList list;
  const NodeId group = list.AddGroup(kTechCp, false);
  // A new group starts collapsed; this call is what gives open="1" below, while the group "empty"
  // keeps open="0".
  list.SetOpen(group, true);
  ChannelInfo record;
  record.name = kNewsCp;
  record.link = "http://a/rss?x=1&y=2";
  record.AllNewsNum = 20;
  record.UnReadNewsNum = 3;
  record.Selected = 1;
  record.TTU = 15;
  record.MaxNewsNum = 100;
  list.AppendChannel(record, group);
  list.AddGroup("empty", false);

  // The comparison is exact, so four blanks per level, the order of the seven channel elements,
  // the self-closed empty folder and the final line break are all part of the format.
  EXPECT_EQ(PrintChannelList(list),
            "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
            "<config>\n"
            "    <tree>\n"
            "        <folder name=\"科技\" open=\"1\">\n"
            "            <channel>\n"
            "                <name>新闻</name>\n"
            "                <link>http://a/rss?x=1&amp;y=2</link>\n"
            "                <AllNewsNum>20</AllNewsNum>\n"
            "                <UnReadNewsNum>3</UnReadNewsNum>\n"
            "                <Selected>1</Selected>\n"
            "                <TTU>15</TTU>\n"
            "                <MaxNewsNum>100</MaxNewsNum>\n"
            "            </channel>\n"
            "        </folder>\n"
            "        <folder name=\"empty\" open=\"0\" />\n"
            "    </tree>\n"
            "</config>\n");

  // Reading must undo both conversions, UTF-8 to code page and &amp; to &. Printing once more
  // covers the counts and the open flag, which are not compared one by one.
  const ChannelList back = Parse(PrintChannelList(list));
  ASSERT_EQ(back.RecordCount(), 1);
  EXPECT_EQ(back.Record(0).name, kNewsCp);
  EXPECT_EQ(back.Record(0).link, "http://a/rss?x=1&y=2");
  EXPECT_EQ(PrintChannelList(back), PrintChannelList(list));
}

TEST(ChannelListFileTest, ReadsTolerantly) {
  const struct {
    const char* name;
    std::string xml;
    std::string printedTree;  // the tree element's content once saved again, without blanks
  } cases[] = {
      {"channel without children takes the defaults", InTree("<channel/>"),
       "<channel><name></name><link></link><AllNewsNum>0</AllNewsNum><UnReadNewsNum>0</UnReadNewsNum>"
       "<Selected>0</Selected><TTU>60</TTU><MaxNewsNum>500</MaxNewsNum></channel>"},
      {"folder without open is collapsed", InTree("<folder name=\"g\"/>"), "<foldername=\"g\"open=\"0\"/>"},
      {"folder without name, non-numeric open", InTree("<folder open=\"yes\"/>"), "<foldername=\"\"open=\"0\"/>"},
      {"unknown elements skipped with their contents",
       InTree("<x><channel/></x><folder name=\"g\" open=\"1\" extra=\"e\"><y/></folder>"),
       "<foldername=\"g\"open=\"1\"/>"},
      {"numbers: blanks, sign, trailing text, garbage, order free",
       InTree("<channel><MaxNewsNum>abc</MaxNewsNum><TTU>  +30min</TTU><name>n</name>"
              "<AllNewsNum>-7</AllNewsNum><UnReadNewsNum></UnReadNewsNum><extra/></channel>"),
       "<channel><name>n</name><link></link><AllNewsNum>-7</AllNewsNum><UnReadNewsNum>0</UnReadNewsNum>"
       "<Selected>0</Selected><TTU>30</TTU><MaxNewsNum>0</MaxNewsNum></channel>"},
      {"byte-order mark before the declaration", "\xEF\xBB\xBF" + InTree("<folder name=\"g\"/>"),
       "<foldername=\"g\"open=\"0\"/>"},
      {"not well-formed", "<config><tree><channel></tree>", ""},
      {"no config", "<tree><channel/></tree>", ""},
      {"no tree", "<config><channel/></config>", ""},
      {"empty text", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Saving the parsed list makes the defaults visible: a missing MaxNewsNum is printed as 500,
    // but one that is present and holds "abc" as 0.
    std::string printed = PrintChannelList(Parse(c.xml));
    // This also removes the blanks inside tags, hence "<foldername=" in the expected strings.
    std::erase_if(printed, [](char ch) { return ch == ' ' || ch == '\n'; });
    const std::string open = "<tree>", close = "</tree>";
    const auto from = printed.find(open);
    const auto to = printed.find(close);
    // Text without an opening "<tree>" counts as empty content. Otherwise the content starts six
    // characters after from, and its length is to - from - 6.
    const std::string tree =
        from == std::string::npos ? "" : printed.substr(from + open.size(), to - from - open.size());
    EXPECT_EQ(tree, c.printedTree);
  }
}

// Links are stored as the code-page bytes held in memory, which need not be
// UTF-8; reading the file must not let such a byte swallow the markup after it.
TEST(ChannelListFileTest, LinksWithCodePageBytesSurviveSaveAndLoad) {
  ChannelList list;
  // The first three links end in bytes that UTF-8 reads as the start of a longer sequence:
  // \xE9\xA3 lacks one byte, \xF0\xA1 two and \xC0 one. A reader going by the lead byte would take
  // the "<" of the closing tag as the rest.
  const std::string links[] = {"http://x/\xE9\xA3", "http://x/\xF0\xA1", "http://x/\xD0\xC2&a=\xC0", "http://plain/"};
  for (const auto& link : links) {
    ChannelInfo record;
    record.name = kNewsCp;
    record.link = link;
    list.AppendChannel(record);
  }
  const ChannelList back = Parse(PrintChannelList(list));
  ASSERT_EQ(back.RecordCount(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back.Record(i).link, links[i]);
    EXPECT_EQ(back.Record(i).name, kNewsCp);
  }
}

TEST(ChannelListFileTest, DuplicateGroupNamesSurviveAndBoldFollowsTheStoredUnreadCount) {
  // Loading must keep the second "A" as it is and not number it "A(1)", as adding a group with a
  // unique name would.
  const ChannelList list =
      Parse(InTree("<folder name=\"A\" open=\"0\"/><folder name=\"A\" open=\"0\"/>"
                   "<channel><name>u</name><UnReadNewsNum>2</UnReadNewsNum></channel>"
                   "<channel><name>r</name><UnReadNewsNum>0</UnReadNewsNum><AllNewsNum>5</AllNewsNum></channel>"));
  const auto& top = list.Children(kTopLevel);
  ASSERT_EQ(top.size(), 4u);
  EXPECT_EQ(list.Label(top[0]), "A");
  EXPECT_EQ(list.Label(top[1]), "A");
  // Two unread make the third node bold; the fourth has five items but none unread, so the total
  // plays no part.
  EXPECT_TRUE(list.IsBold(top[2]));
  EXPECT_FALSE(list.IsBold(top[3]));
  // The node id comes from one parsed list and is used in another, which works because loading the
  // same text twice hands out the same ids.
  EXPECT_EQ(Parse(PrintChannelList(list)).Label(Parse(PrintChannelList(list)).Children(kTopLevel)[1]), "A");
}

TEST(ChannelListFileTest, ChannelsGetIndicesInDocumentOrderDepthFirst) {
  // Each channel is named after the index it should get. Channel 2 lies two folders deep, yet
  // comes before 3 because its element starts earlier in the text.
  const ChannelList list =
      Parse(InTree("<channel><name>0</name></channel>"
                   "<folder name=\"g\"><channel><name>1</name></channel>"
                   "<folder name=\"h\"><channel><name>2</name></channel></folder></folder>"
                   "<channel><name>3</name></channel>"));
  ASSERT_EQ(list.RecordCount(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list.Record(i).name, std::to_string(i));
}

class ChannelListFileOnDiskTest : public ProgramFolderTest {
 protected:
  // RemoveSubtree takes the locks even when it is told to leave the data files alone.
  lanternix::model::DataFileLocks lock_;
};

TEST_F(ChannelListFileOnDiskTest, AfterDeletingAndRestartingIndicesAreConsecutive) {
  ChannelList list;
  for (const char* name : {"a", "b", "c", "d"}) {
    ChannelInfo record;
    record.name = name;
    list.AppendChannel(record);
  }
  // Record 1 is "b". Its slot stays in this list, marked as deleted, so the save has to leave it
  // out.
  list.RemoveSubtree(list.Record(1).item, false, lock_);
  ASSERT_TRUE(SaveChannelList(list));
  EXPECT_TRUE(std::filesystem::exists(folder() / "config.xml"));

  ChannelList restarted;
  LoadChannelList(restarted);
  ASSERT_EQ(restarted.RecordCount(), 3);
  const char* names[] = {"a", "c", "d"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(restarted.Record(i).name, names[i]);
    // A channel's payload is its record index, so "c" goes from 2 to 1 and "d" from 3 to 2 once
    // the list is loaded again.
    EXPECT_EQ(restarted.Payload(restarted.Children(kTopLevel)[static_cast<std::size_t>(i)]), i);
  }
}

TEST_F(ChannelListFileOnDiskTest, ReadOnlyFileIsReplacedAndMissingFileGivesEmptyList) {
  ChannelList none;
  // A missing file has a state of its own and leaves a list that can be used.
  EXPECT_EQ(LoadChannelList(none), ListFileState::kAbsent);
  EXPECT_TRUE(none.Children(kTopLevel).empty());

  ChannelList old;
  old.AddGroup("old", false);
  WriteBytes(folder() / "config.xml", PrintChannelList(old));
  // With no write permission left, an ordinary user cannot open the file for writing, so a save
  // that only wrote into it would fail.
  chmod((folder() / "config.xml").c_str(), 0444);
  ChannelList list;
  list.AddGroup("g", false);
  ASSERT_TRUE(SaveChannelList(list));
  EXPECT_EQ(FileBytes(folder() / "config.xml"), PrintChannelList(list));
  struct stat info {};
  ASSERT_EQ(stat((folder() / "config.xml").c_str(), &info), 0);
  // The read-only mode must not carry over to the new file.
  EXPECT_TRUE(info.st_mode & S_IWUSR);
}

}  // namespace
}  // namespace lanternix::model
