#include "app/recommended_menu.h"

#include <gtest/gtest.h>

#include <string>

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
  ASSERT_TRUE(menu);
  ASSERT_EQ(menu->entries.size(), 4u);
  EXPECT_EQ(menu->entries[0].command, 32800);
  EXPECT_EQ(menu->entries[0].color, 0x0000FFu);  // red, as the lowest byte is red
  EXPECT_EQ(menu->entries[1].kind, RecommendedEntry::Kind::Separator);
  EXPECT_EQ(menu->entries[2].children[0].command, 32801);
  EXPECT_EQ(menu->entries[2].children[1].command, 0);
  EXPECT_EQ(menu->entries[2].command, 32802);
  EXPECT_EQ(menu->entries[3].command, 32803);
  EXPECT_EQ(menu->AddressOf(32802), "http://s/");
  EXPECT_EQ(menu->AddressOf(32804), std::nullopt);
}

TEST(RecommendedMenu, OnlyTheFirst201AddressesCanBeOpened) {
  std::string text = "<menu>";
  for (int i = 0; i < 205; ++i) text += "<item name=\"n" + std::to_string(i) + "\" url=\"http://h/" + std::to_string(i) + "\"/>";
  text += "</menu>";
  const auto menu = ParseRecommendedMenu(text);
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->entries.front().command, 32800);
  EXPECT_EQ(menu->entries.back().command, 33004);
  EXPECT_EQ(menu->AddressOf(33000), "http://h/200");
  for (int command = 33001; command <= 33004; ++command) EXPECT_EQ(menu->AddressOf(command), std::nullopt);
}

TEST(RecommendedMenu, NoMenuFromADamagedOrForeignFile) {
  const char* texts[] = {"", "<menu><item name=\"a\"", "<tree><item name=\"a\" url=\"u\"/></tree>"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseRecommendedMenu(text));
  }
  EXPECT_FALSE(LoadRecommendedMenu("/nonexistent/menu.xml"));
}

// The menu comes over http: nesting hidden behind a document type, which
// TinyXML ends at its first ">", is refused before TinyXML recurses into it.
TEST(RecommendedMenu, NoMenuFromDeepNestingBehindADocumentType) {
  std::string deep = "<menu>";
  for (int i = 0; i < 20000; ++i) deep += "<submenu name=\"s\">";
  for (int i = 0; i < 20000; ++i) deep += "</submenu>";
  deep += "</menu>";
  const std::string texts[] = {
      "<!DOCTYPE x \"...>" + deep + "...\" [ <!ELEMENT x ANY> ]>",
      "<!DOCTYPE menu [ <!ENTITY e \"v\">" + deep + " ]>",
  };
  for (const std::string& text : texts) EXPECT_FALSE(ParseRecommendedMenu(text));
}

}  // namespace
}  // namespace lanternix::app
