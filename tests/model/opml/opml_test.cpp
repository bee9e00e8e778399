/*
 * Turns a ChannelList into OPML and back, checking the printed text, the tree an import builds and
 * the settings each channel ends up with. Most import tests wrap a few outlines with Opml(), pass
 * them to ReadOpml and compare the tree as the short text Describe() gives. ReadOpml's second
 * argument decides whether the first is the document itself (false) or a file path (true). Imports
 * append under a given parent, and a refused one must leave the target list as it was. The
 * OpmlFileTest cases go through real files.
 */
#include "model/opml.h"

#include <gtest/gtest.h>

#include "../file_bytes.h"
#include "../program_folder.h"
#include "model/channel_list_file.h"

namespace lanternix::model {
namespace {

using testing::ProgramFolderTest;
using testing::WriteBytes;

// The first value becomes a channel's TTU, the second its MaxNewsNum, where the document gives no
// valid setting. Both differ from the 60 and 500 a fresh ChannelInfo is exported with, so a test
// can tell the two sources apart.
constexpr OpmlImportDefaults kDefaults{30, 200};
// 新闻: UTF-8 in the documents, the code page in memory.
constexpr const char* kNewsUtf8 = "新闻";
// The same two characters as two bytes each; an import of a UTF-8 document must turn the form
// above into this one.
constexpr const char* kNewsCp = "\xD0\xC2\xCE\xC5";

// The body goes in as raw bytes without escaping, so callers write their own entities and can
// embed text in another encoding. An empty declaration leaves the document without one.
std::string Opml(const std::string& body,
                 const std::string& declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>") {
  return declaration + "<opml version=\"1.1\"><head/><body>" + body + "</body></opml>";
}

// Writes groups as [label:children] and channels as {name|link}, in tree order: a channel c with
// link u in group h in group g gives "[g:[h:{c|u}]]". An empty group still shows, as "[g:]".
// Intervals and maximums are left out, so tests of those read the records directly.
std::string Describe(const ChannelList& list, NodeId parent = kTopLevel) {
  std::string out;
  for (NodeId node : list.Children(parent)) {
    if (list.IsGroup(node)) {
      out += "[" + list.Label(node) + ":" + Describe(list, node) + "]";
    } else {
      const ChannelInfo& record = list.Record(list.Payload(node));
      out += "{" + record.name + "|" + record.link + "}";
    }
  }
  return out;
}

// The name and link carry "&" to exercise escaping, and the group name needs conversion to UTF-8.
// TTU and MaxNewsNum keep their defaults, which the export prints as 60 and 500; the unread count
// does not appear in the output.
ChannelList OneGroupOneChannel() {
  ChannelList list;
  const NodeId group = list.AddGroup(kNewsCp, false);
  ChannelInfo record;
  record.name = "c&1";
  record.link = "http://a/rss?x=1&y=2";
  record.UnReadNewsNum = 4;
  list.AppendChannel(record, group);
  return list;
}

TEST(WriteOpmlTest, WholeListAsNestedOutlines) {
  const ChannelList list = OneGroupOneChannel();
  EXPECT_EQ(PrintOpml(list, list.Children(kTopLevel)[0], true),
            "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
            "<opml version=\"1.1\" xmlns:lanternix=\"urn:x-lanternix:opml:1\">\n"
            "    <head>\n"
            "        <title>拓鲁羽帆宝阅读器</title>\n"
            "    </head>\n"
            "    <body>\n"
            "        <outline title=\"新闻\">\n"
            "            <outline title=\"c&amp;1\" text=\"c&amp;1\" type=\"rss\" "
            "xmlUrl=\"http://a/rss?x=1&amp;y=2\" lanternix:ttu=\"60\" lanternix:maxSave=\"500\" />\n"
            "        </outline>\n"
            "    </body>\n"
            "</opml>\n");
}

TEST(WriteOpmlTest, StartNodeAloneWithItsSubtree) {
  ChannelList list = OneGroupOneChannel();
  list.AddGroup("second", false);
  const NodeId channel = list.Children(list.Children(kTopLevel)[0])[0];
  ChannelList back;
  // With the channel as start node and false, its parent group and the group "second" stay out, so
  // the channel comes back at the top level.
  ASSERT_TRUE(ReadOpml(PrintOpml(list, channel, false), false, back, kTopLevel, kDefaults));
  EXPECT_EQ(Describe(back), "{c&1|http://a/rss?x=1&y=2}");
  ChannelList whole;
  // kNoNode with true exports all top-level nodes, including the empty group.
  ASSERT_TRUE(ReadOpml(PrintOpml(list, kNoNode, true), false, whole, kTopLevel, kDefaults));
  EXPECT_EQ(Describe(whole), std::string("[") + kNewsCp + ":{c&1|http://a/rss?x=1&y=2}][second:]");
}

TEST(ReadOpmlTest, OutlinesBecomeGroupsAndChannels) {
  // The tree column is in Describe() notation. An outline's xmlUrl attribute, even an empty one,
  // decides that it is a channel; without it the outline is a group. Names are converted according
  // to the declared encoding, with UTF-8 assumed when there is no declaration, while links keep
  // their bytes.
  const struct {
    const char* name;
    std::string document;
    std::string tree;
  } cases[] = {
      {"text when there is no title", Opml("<outline text=\"t\" xmlUrl=\"u\"/>"), "{t|u}"},
      {"title wins over text", Opml("<outline title=\"a\" text=\"b\" xmlUrl=\"u\"/>"), "{a|u}"},
      {"empty title counts as present", Opml("<outline title=\"\" text=\"b\" xmlUrl=\"u\"/>"), "{|u}"},
      {"neither: dropped with its children",
       Opml("<outline><outline title=\"c\" xmlUrl=\"u\"/></outline><outline title=\"k\" xmlUrl=\"v\"/>"), "{k|v}"},
      {"xmlUrl with children is one channel",
       Opml("<outline title=\"a\" xmlUrl=\"u\"><outline title=\"lost\" xmlUrl=\"w\"/></outline>"), "{a|u}"},
      {"empty xmlUrl still makes a channel, type not examined",
       Opml("<outline title=\"a\" type=\"link\" xmlUrl=\"\"/>"), "{a|}"},
      {"groups nest",
       Opml("<outline title=\"g\"><outline title=\"h\"><outline title=\"c\" xmlUrl=\"u\"/>"
            "</outline></outline>"),
       "[g:[h:{c|u}]]"},
      {"other elements skipped", Opml("<x><outline title=\"c\" xmlUrl=\"u\"/></x>"), ""},
      {"UTF-8 declared", Opml(std::string("<outline title=\"") + kNewsUtf8 + "\" xmlUrl=\"u\"/>"),
       std::string("{") + kNewsCp + "|u}"},
      {"UTF-8 in capitals",
       Opml(std::string("<outline title=\"") + kNewsUtf8 + "\" xmlUrl=\"u\"/>",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
       std::string("{") + kNewsCp + "|u}"},
      {"no declaration", Opml(std::string("<outline title=\"") + kNewsUtf8 + "\" xmlUrl=\"u\"/>", ""),
       std::string("{") + kNewsCp + "|u}"},
      {"gb2312 names taken byte for byte",
       Opml(std::string("<outline title=\"") + kNewsCp + "\" xmlUrl=\"http://x/\xD0\xC2\"/>",
            "<?xml version=\"1.0\" encoding=\"gb2312\"?>"),
       std::string("{") + kNewsCp + "|http://x/\xD0\xC2}"},
      {"links are never converted", Opml(std::string("<outline title=\"a\" xmlUrl=\"http://x/") + kNewsUtf8 + "\"/>"),
       std::string("{a|http://x/") + kNewsUtf8 + "}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelList list;
    ASSERT_TRUE(ReadOpml(c.document, false, list, kTopLevel, kDefaults));
    EXPECT_EQ(Describe(list), c.tree);
  }
}

TEST(ReadOpmlTest, ChannelsTakeTheImportSettingsAndAppendAfterExistingChildren) {
  ChannelList list;
  const NodeId group = list.AddGroup("g", false);
  list.AddGroup("existing", false, group);
  // The same outline twice, to show that both copies are added, behind the group that was there
  // before.
  ASSERT_TRUE(ReadOpml(Opml("<outline title=\"c\" xmlUrl=\"u\"/><outline title=\"c\" xmlUrl=\"u\"/>"), false, list,
                       group, kDefaults));
  EXPECT_EQ(Describe(list), "[g:[existing:]{c|u}{c|u}]");  // no duplicate check
  // Groups take no record, so index 0 is the first imported channel although two groups were added
  // earlier.
  const ChannelInfo& record = list.Record(0);
  EXPECT_EQ(record.TTU, 30);
  EXPECT_EQ(record.MaxNewsNum, 200);
  EXPECT_EQ(record.AllNewsNum, 0);
  EXPECT_EQ(record.Selected, 0);
}

// Gives levels - 1 groups around a single channel: 3 yields g, g, c and 1 yields just the channel.
// The channel counts as a level, which the depth limits below depend on.
std::string NestedOutlines(int levels) {
  std::string open, close;
  for (int i = 1; i < levels; ++i) {
    open += "<outline title=\"g\">";
    close += "</outline>";
  }
  return Opml(open + "<outline title=\"c\" xmlUrl=\"u\"/>" + close);
}

TEST(ReadOpmlTest, FailsOnDocumentsThatAreNotOpmlAndKeepsTheTarget) {
  const struct {
    const char* name;
    std::string document;
  } cases[] = {
      {"an RSS feed", "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel/></rss>"},
      {"no body", "<opml><head/></opml>"},
      {"not well-formed", "<opml><body><outline title=\"a\"></body></opml>"},
      // TinyXML ends a document type at its first ">" and parses what follows.
      {"deep outlines inside a quoted document type",
       "<!DOCTYPE x \"...>" + NestedOutlines(20000) + "...\" [ <!ELEMENT x ANY> ]>"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelList list;
    // Puts something in the target so that a failed import that cleared or extended the list would
    // show.
    list.AddGroup("kept", false);
    EXPECT_FALSE(ReadOpml(c.document, false, list, kTopLevel, kDefaults));
    EXPECT_EQ(Describe(list), "[kept:]");
  }
  ChannelList list;
  // A body without outlines is valid OPML, unlike a document with no body at all.
  EXPECT_TRUE(ReadOpml(Opml(""), false, list, kTopLevel, kDefaults));  // no outlines: success
}

// An import may not nest the list deeper than config.xml holds: that list
// could never be saved again.
TEST(ReadOpmlTest, RefusesOutlinesThatWouldNestTheListTooDeeply) {
  // What counts is parentLevel plus outlineLevels against kMaxChannelListDepth. Under a chain of
  // limit - 2 groups, 2 levels land exactly on the limit and 3 go one past it.
  const struct {
    const char* name;
    int parentLevel;  // groups above the target parent's children
    int outlineLevels;
    bool accepted;
  } cases[] = {
      {"the deepest list, imported at the top", 0, kMaxChannelListDepth, true},
      {"one level deeper, imported at the top", 0, kMaxChannelListDepth + 1, false},
      {"beyond the XML limit", 0, 300, false},
      {"20,000 levels", 0, 20000, false},
      {"fits under a deep group", kMaxChannelListDepth - 2, 2, true},
      {"one level too deep under it", kMaxChannelListDepth - 2, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelList list;
    NodeId parent = kTopLevel;
    // With parentLevel 0 the loop does not run and the import goes to the top level.
    for (int i = 0; i < c.parentLevel; ++i) parent = list.AddGroup("p", false, parent);
    EXPECT_EQ(ReadOpml(NestedOutlines(c.outlineLevels), false, list, parent, kDefaults), c.accepted);
    // Each document holds one channel, so 0 records means that the refusal left no part of it in
    // the list.
    EXPECT_EQ(list.RecordCount(), c.accepted ? 1 : 0);
  }
}

TEST(ReadOpmlTest, ChannelSettingsOfOurOwnAreTakenWhenValid) {
  // An interval must be one of certain values, not just lie in a range: 15 and 240 are taken, 45
  // is not. The maximum may run from 10 to 1000, so 9 and 1001 fall back to the defaults. The
  // whole attribute must be a number: "60x", " 100" and an empty value are refused, as is one too
  // large for 32 bits.
  struct Case {
    const char* attributes;
    std::int32_t ttu;
    std::int32_t maxSave;
  } cases[] = {
      {"lanternix:ttu=\"240\" lanternix:maxSave=\"800\"", 240, 800},
      {"lanternix:ttu=\"15\" lanternix:maxSave=\"10\"", 15, 10},
      {"lanternix:ttu=\"1440\" lanternix:maxSave=\"1000\"", 1440, 1000},
      {"", 30, 200},
      {"lanternix:ttu=\"45\" lanternix:maxSave=\"9\"", 30, 200},
      {"lanternix:ttu=\"60x\" lanternix:maxSave=\"1001\"", 30, 200},
      {"lanternix:ttu=\"\" lanternix:maxSave=\"-500\"", 30, 200},
      {"lanternix:ttu=\"99999999999\" lanternix:maxSave=\" 100\"", 30, 200},
      {"ttu=\"120\" maxSave=\"100\"", 30, 200},  // not in our namespace
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    ChannelList list;
    ASSERT_TRUE(ReadOpml(Opml(std::string("<outline title=\"c\" xmlUrl=\"u\" ") + c.attributes + "/>"), false, list,
                         kTopLevel, kDefaults));
    ASSERT_EQ(list.RecordCount(), 1);
    EXPECT_EQ(list.Record(0).TTU, c.ttu);
    EXPECT_EQ(list.Record(0).MaxNewsNum, c.maxSave);
  }
}

TEST(ReadOpmlTest, OurSettingsAreFoundUnderThePrefixBoundToOurNamespace) {
  // Only lx is bound to the namespace here. The prefix the exporter uses is left undeclared, so
  // its attributes on the second outline must be ignored even though their values would be valid.
  const std::string text =
      "<opml version=\"1.1\" xmlns:lx=\"urn:x-lanternix:opml:1\"><body>"
      "<outline title=\"a\" xmlUrl=\"u\" lx:ttu=\"30\" lx:maxSave=\"40\"/>"
      "<outline title=\"b\" xmlUrl=\"v\" lanternix:ttu=\"720\" lanternix:maxSave=\"50\"/></body></opml>";
  ChannelList list;
  // Defaults that differ from the values on both outlines, so each expectation below shows where
  // its number came from.
  ASSERT_TRUE(ReadOpml(text, false, list, kTopLevel, {60, 500}));
  EXPECT_EQ(list.Record(0).TTU, 30);
  EXPECT_EQ(list.Record(0).MaxNewsNum, 40);
  EXPECT_EQ(list.Record(1).TTU, 60);  // that prefix means nothing here
  EXPECT_EQ(list.Record(1).MaxNewsNum, 500);
}

class OpmlFileTest : public ProgramFolderTest {};

TEST_F(OpmlFileTest, RoundTripKeepsEachChannelsIntervalAndMaximum) {
  ChannelList list = OneGroupOneChannel();
  ChannelInfo record;
  record.name = "d";
  record.link = "http://d/";
  record.TTU = 720;
  record.MaxNewsNum = 50;
  list.AppendChannel(record);
  // Record 0 is the grouped channel from OneGroupOneChannel. It comes first in the tree as well,
  // so the indexes match again after the import.
  list.Record(0).TTU = 15;
  list.Record(0).MaxNewsNum = 1000;
  const std::filesystem::path file = folder() / "settings.opml";
  ASSERT_TRUE(WriteOpml(list, kNoNode, true, file));
  ChannelList back;
  ASSERT_TRUE(ReadOpml(file.string(), true, back, kTopLevel, kDefaults));
  ASSERT_EQ(back.RecordCount(), 2);
  EXPECT_EQ(back.Record(0).TTU, 15);
  EXPECT_EQ(back.Record(0).MaxNewsNum, 1000);
  EXPECT_EQ(back.Record(1).TTU, 720);
  EXPECT_EQ(back.Record(1).MaxNewsNum, 50);
}

TEST_F(OpmlFileTest, ExportedFileImportsBack) {
  const std::filesystem::path file = folder() / "list.opml";
  const ChannelList list = OneGroupOneChannel();
  ASSERT_TRUE(WriteOpml(list, kNoNode, true, file));
  ChannelList back;
  ASSERT_TRUE(ReadOpml(file.string(), true, back, kTopLevel, kDefaults));
  // Describe() does not cover the interval and maximum; the round trip above checks those.
  EXPECT_EQ(Describe(back), Describe(list));
  EXPECT_FALSE(ReadOpml((folder() / "absent.opml").string(), true, back, kTopLevel, kDefaults));
  // Cut off before its end tags, so the file exists but does not parse.
  WriteBytes(folder() / "broken.opml", "<opml><body>");
  EXPECT_FALSE(ReadOpml((folder() / "broken.opml").string(), true, back, kTopLevel, kDefaults));
}

TEST_F(OpmlFileTest, ATreeTooDeepToImportIsNotExported) {
  ChannelList list;
  NodeId parent = kTopLevel;
  // The groups hold no channel: depth alone is enough for the export to be refused, and that must
  // happen before a file is created.
  for (int i = 0; i < 300; ++i) parent = list.AddGroup("g", false, parent);
  EXPECT_FALSE(WriteOpml(list, kNoNode, true, folder() / "never.opml"));
  EXPECT_FALSE(std::filesystem::exists(folder() / "never.opml"));
}

}  // namespace
}  // namespace lanternix::model
