/*
 * Feeds menu texts and files to the parser and the two loaders, then reads back the entries and
 * their addresses. An entry that has an address gets a command number, counted up from 32800, and
 * AddressOf turns that number back into the address. A text that cannot be taken gives no menu at
 * all, not a partial one. LoadRecommendedMenuOrDefault differs from LoadRecommendedMenu in that it
 * returns a menu even when the file is missing. Names and addresses are compared as code-page
 * bytes, so expected Chinese text goes through Utf8ToCodePage first.
 */
#include "app/recommended_menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/atomic_file.h"
#include "platform/codepage.h"
#include "test_folder.h"

namespace lanternix::app {
namespace {

TEST(RecommendedMenu, NumbersEntriesWithAddressesInDocumentOrderSubmenusAfterTheirChildren) {
  const auto menu = ParseRecommendedMenu(
      "<?xml version=\"1.0\" encoding=\"gb2312\"?><menu>"
      "<item name=\"A\" url=\"http://a/\" color=\"0000FF\"/>"
      "<block/>"
      "<submenu name=\"S\" url=\"http://s/\"><item name=\"B\" url=\"http://b/\"/><item name=\"none\"/></submenu>"
      "<unknown name=\"skipped\" url=\"http://x/\"/>"
      "<item name=\"C\" url=\"http://c/\"/></menu>");
  // The menu is dereferenced from here on, so a failed parse has to end the test at this point.
  ASSERT_TRUE(menu);
  // The root has five children but only four entries: the unknown element is dropped and uses up
  // no number, or C would be 32804 below.
  ASSERT_EQ(menu->entries.size(), 4u);
  EXPECT_EQ(menu->entries[0].command, 32800);
  EXPECT_EQ(menu->entries[0].color, 0x0000FFu);  // red, as the lowest byte is red
  EXPECT_EQ(menu->entries[1].kind, RecommendedEntry::Kind::Separator);
  // A submenu takes its number after its children, so B gets 32801 and S, which opens before it,
  // gets 32802.
  EXPECT_EQ(menu->entries[2].children[0].command, 32801);
  // An item without a url gets command 0 and does not advance the count, which is why S follows B
  // directly.
  EXPECT_EQ(menu->entries[2].children[1].command, 0);
  EXPECT_EQ(menu->entries[2].command, 32802);
  EXPECT_EQ(menu->entries[3].command, 32803);
  EXPECT_EQ(menu->AddressOf(32802), "http://s/");
  EXPECT_EQ(menu->AddressOf(32804), std::nullopt);
}

TEST(RecommendedMenu, OnlyTheFirst201AddressesCanBeOpened) {
  std::string text = "<menu>";
  for (int i = 0; i < 205; ++i)
    text += "<item name=\"n" + std::to_string(i) + "\" url=\"http://h/" + std::to_string(i) + "\"/>";
  text += "</menu>";
  const auto menu = ParseRecommendedMenu(text);
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->entries.front().command, 32800);
  // Numbering does not stop at the limit: the 205 items run from 32800 to 32800 + 204 = 33004, and
  // only the lookup of an address is cut off.
  EXPECT_EQ(menu->entries.back().command, 33004);
  // Command 33000 is index 200, the 201st address and the last that can be looked up.
  EXPECT_EQ(menu->AddressOf(33000), "http://h/200");
  for (int command = 33001; command <= 33004; ++command) EXPECT_EQ(menu->AddressOf(command), std::nullopt);
}

TEST(RecommendedMenu, NoMenuFromADamagedOrForeignFile) {
  // In turn: no text, a text cut off inside a tag, and a well-formed one whose root is not a menu.
  const char* texts[] = {"", "<menu><item name=\"a\"", "<tree><item name=\"a\" url=\"u\"/></tree>"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseRecommendedMenu(text));
  }
  EXPECT_FALSE(LoadRecommendedMenu("/nonexistent/menu.xml"));
}

// Names and addresses reach the menu as code-page bytes whatever encoding the
// file declares; a code-page file (declared so, or declaring nothing) is
// taken as it stands.
TEST(RecommendedMenu, TheDeclaredEncodingIsHonoured) {
  const std::string name = "新闻 中心";  // UTF-8 in this source file
  const std::string gb = platform::Utf8ToCodePage(name);
  const std::string url = "http://h/新闻";
  struct Case {
    const char* trace;
    std::string text;
  };
  const Case cases[] = {
      {"utf-8", "<?xml version=\"1.0\" encoding=\"utf-8\"?>"},
      {"UTF-8 in capitals", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
      {"byte-order mark", "\xEF\xBB\xBF<?xml version=\"1.0\"?>"},
      {"gb2312", "<?xml version=\"1.0\" encoding=\"gb2312\"?>"},
      {"gbk", "<?xml version=\"1.0\" encoding=\"GBK\"?>"},
      {"no declaration", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    // Decides which bytes the case is written in. The search is case-sensitive, hence both "gb"
    // and "GB"; the byte-order mark case names no encoding yet counts as UTF-8, while the empty
    // declaration counts as code page.
    const bool utf8 =
        c.text.find("gb") == std::string::npos && c.text.find("GB") == std::string::npos && !c.text.empty();
    const std::string& written = utf8 ? name : gb;
    const std::string writtenUrl = utf8 ? url : platform::Utf8ToCodePage(url);
    // The name stands on both the submenu and its item, so conversion is checked at each level.
    // The submenu has no url, which leaves 32800 to the item.
    const auto menu = ParseRecommendedMenu(c.text + "<menu><submenu name=\"" + written + "\"><item name=\"" + written +
                                           "\" url=\"" + writtenUrl + "\"/></submenu></menu>");
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->entries.at(0).name, gb);
    EXPECT_EQ(menu->entries.at(0).children.at(0).name, gb);
    EXPECT_EQ(menu->AddressOf(32800), platform::Utf8ToCodePage(url));
  }
}

// A fresh install has no menu.xml: the built-in menu of about twenty public
// Chinese channels in news, technology and culture takes its place, each
// entry subscribing its feed; a downloaded file replaces it.
class RecommendedMenuFileTest : public lanternix::testing::FolderTest {};

TEST_F(RecommendedMenuFileTest, TheBuiltInMenuStandsInUntilAFileIsThere) {
  const std::filesystem::path file = folder_ / "menu.xml";
  const RecommendedMenu menu = LoadRecommendedMenuOrDefault(file);
  ASSERT_EQ(menu.entries.size(), 3u);
  EXPECT_EQ(menu.entries[0].name, platform::Utf8ToCodePage("新闻资讯"));
  EXPECT_EQ(menu.entries[1].name, platform::Utf8ToCodePage("科技"));
  EXPECT_EQ(menu.entries[2].name, platform::Utf8ToCodePage("文化"));
  EXPECT_GE(menu.addresses.size(), 18u);
  EXPECT_LE(menu.addresses.size(), 24u);
  // The set drops repeats, so equal sizes mean that no address is listed twice.
  std::set<std::string> distinct(menu.addresses.begin(), menu.addresses.end());
  EXPECT_EQ(distinct.size(), menu.addresses.size());
  for (const std::string& address : menu.addresses) {
    SCOPED_TRACE(address);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(address.rfind("rssfeed://", 0), 0u);
    EXPECT_EQ(address.find("127.0.0.1"), std::string::npos);
  }
  for (const RecommendedEntry& group : menu.entries)
    for (const RecommendedEntry& entry : group.children)
      if (entry.kind != RecommendedEntry::Kind::Separator) {
        EXPECT_FALSE(entry.name.empty());
      }

  // One entry left after this shows that the file takes the place of the three built-in groups and
  // is not added to them.
  ASSERT_TRUE(platform::ReplaceFileContents(file, "<menu><item name=\"own\" url=\"http://own/\"/></menu>"));
  const RecommendedMenu downloaded = LoadRecommendedMenuOrDefault(file);
  ASSERT_EQ(downloaded.entries.size(), 1u);
  EXPECT_EQ(downloaded.entries[0].name, "own");
}

// The menu comes over http: nesting hidden behind a document type, which
// TinyXML ends at its first ">", is refused before TinyXML recurses into it.
TEST(RecommendedMenu, NoMenuFromDeepNestingBehindADocumentType) {
  std::string deep = "<menu>";
  for (int i = 0; i < 20000; ++i) deep += "<submenu name=\"s\">";
  for (int i = 0; i < 20000; ++i) deep += "</submenu>";
  deep += "</menu>";
  // In the first text the nested menu sits inside a quoted literal, in the second inside the
  // bracketed subset after an entity declaration. Both put a ">" ahead of it, so a parser that
  // ends the document type there would meet 20,000 open submenus as markup.
  const std::string texts[] = {
      "<!DOCTYPE x \"...>" + deep + "...\" [ <!ELEMENT x ANY> ]>",
      "<!DOCTYPE menu [ <!ENTITY e \"v\">" + deep + " ]>",
  };
  for (const std::string& text : texts) EXPECT_FALSE(ParseRecommendedMenu(text));
}

}  // namespace
}  // namespace lanternix::app
