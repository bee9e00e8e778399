// The page text: header preparation, the placeholder scan, the item count and
// read rules, and the escaping of every feed text that goes into the page.
#include "model/newspaper_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lanternix::model {
namespace {

// The bars between the item placeholders let a test search for a value together with its
// neighbours, and so prove which slot it landed in. The title stands both in the head and in the
// channel heading, the nonce once. The last two names, TOLU_RSS_OTHER and the bare TOLU_RSS_, are
// not known placeholders and must come through unchanged.
const std::string kTemplate =
    "<html><title>TOLU_RSS_PAPERTITLE</title><script nonce='TOLU_RSS_NONCE'>var count = 1;"
    "</script><div id='channel'>TOLU_RSS_PAPERTITLE</div>\n\t"
    "<div id='block'>[TOLU_RSS_ITEMNO|TOLU_RSS_TITLE|TOLU_RSS_LINK|TOLU_RSS_TIME|"
    "TOLU_RSS_AUTHOR|TOLU_RSS_CATEGORY|TOLU_RSS_DESCRIPTION|TOLU_RSS_OTHER|TOLU_RSS_]</div>";

// Items and the rows that point into them. Because rows holds addresses of elements, items must
// not grow or shrink once the constructor has run; changing fields of an item is fine.
struct Fixture {
  std::vector<RssItem> items;
  std::vector<PaperRow> rows;

  // With readEvery 0 no item is read, with 1 all are, and with 3 items 0, 3, 6 and so on are. The
  // test for zero comes first so that the remainder is never taken by 0.
  explicit Fixture(int count, int readEvery = 0) {
    items.resize(count);
    for (int i = 0; i < count; ++i) {
      items[i].title = "t" + std::to_string(i);
      items[i].link = "http://h/" + std::to_string(i);
      items[i].description = "d";
      items[i].read = readEvery && i % readEvery == 0;
    }
    // The key holds the item's position in its low bits: item 1 gets 0xFFFF0001.
    for (int i = 0; i < count; ++i) rows.push_back({0xFFFF0000u | static_cast<std::uint32_t>(i), &items[i]});
  }
};

// A channel page request with a fixed time text, so that no expected string depends on the clock
// or time zone. The fields not set here keep their defaults, and a test that needs others changes
// the returned copy.
PaperRequest Channel(int style = 0) {
  PaperRequest request;
  request.pageTitle = "Chan";
  request.nonce = "N1";
  request.style = style;
  request.formatTime = [](const RssItem&) { return std::string("2026/12/18 10:00"); };
  return request;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(NewspaperPageTest, ChannelPagePlacesAtMostMaxItemsUnreadRowsWithTheirPositions) {
  Fixture f(150, 3);  // rows 0, 3, 6, ... are read
  const std::string page = *BuildPaperText(kTemplate, Channel(), f.rows);
  // Of 150 rows 50 are read, which leaves 100 blocks. Skipped rows still use up their numbers, so
  // the page runs 1, 2, 4, 5 and on to 149.
  EXPECT_EQ(Count(page, "<div id='block'>"), 100u);
  EXPECT_EQ(page.find("[0|"), std::string::npos);
  // The link slot yields the address and the target attribute together. The two bars after the
  // time enclose the empty author.
  EXPECT_NE(page.find("[1|t1|http://h/1 target=_blank|2026/12/18 10:00||"), std::string::npos);
  EXPECT_NE(page.find("[149|"), std::string::npos);  // the 100th unread row is row 149
  EXPECT_NE(page.find("<title>Chan</title>"), std::string::npos);
  EXPECT_NE(page.find("<div id='channel'>Chan</div>"), std::string::npos);
  EXPECT_NE(page.find("nonce='N1'"), std::string::npos);
  EXPECT_NE(page.find("|TOLU_RSS_OTHER|TOLU_RSS_]"), std::string::npos);
  EXPECT_TRUE(page.ends_with(kPageEnd));
}

TEST(NewspaperPageTest, NoUnreadItemsGiveTheNoUnreadBlock) {
  const char* noUnread = "<div id='block'><div id='title'>\xC3\xBB\xD3\xD0\xCE\xB4\xB6\xC1\xD0\xC5\xCF\xA2</div></div>";
  Fixture allRead(4, 1);
  Fixture none(0);
  PaperRequest zero = Channel();
  // A limit of zero means no items, not an unlimited number, and gives the same page as an empty
  // list.
  zero.maxItems = 0;
  for (const auto& [rows, request] :
       {std::pair{allRead.rows, Channel()}, std::pair{none.rows, Channel()}, std::pair{Fixture(3).rows, zero}}) {
    const std::string page = *BuildPaperText(kTemplate, request, rows);
    EXPECT_NE(page.find(noUnread), std::string::npos);
    EXPECT_EQ(Count(page, "<div id='block'>"), 1u);
    EXPECT_NE(page.find("<title>Chan</title>"), std::string::npos);
  }
}

TEST(NewspaperPageTest, SingleItemPageHasNoHeadingAndTheItemsTitle) {
  Fixture f(1, 1);  // read items are still shown on their own page
  f.items[0].description.clear();
  PaperRequest request = Channel();
  // This one flag removes the heading, takes the page title from the item instead of the request,
  // leaves out the link target and lets a read item through.
  request.channelPage = false;
  const std::string page = *BuildPaperText(kTemplate, request, {f.rows[0]});
  EXPECT_EQ(page.find("id='channel'"), std::string::npos);
  EXPECT_NE(page.find("<title>t0</title>"), std::string::npos);
  EXPECT_NE(page.find("|http://h/0|"), std::string::npos);  // same tab: no target
  // An empty description is replaced by a fixed text in parentheses.
  EXPECT_NE(page.find("(\xC3\xBB\xD3\xD0\xCC\xE1\xD2\xAA)"), std::string::npos);
  EXPECT_EQ(page.find("var count = 2;"), std::string::npos);
}

TEST(NewspaperPageTest, CountContractOnlyForTheLastThreeStylesOnChannelPages) {
  Fixture f(1);
  for (int style = 0; style < 10; ++style) {
    SCOPED_TRACE(style);
    const std::string page = *BuildPaperText(kTemplate, Channel(style), f.rows);
    // One comparison covers both directions: with a single item, styles 7, 8 and 9 must turn the
    // count into 2 and styles 0 to 6 must not.
    EXPECT_EQ(page.find("var count = 2;") != std::string::npos, style >= 7);
  }
}

// Placeholders are filled in one pass over the template: a feed text that holds
// one stays text, and the page's nonce appears only where the template asks.
TEST(NewspaperPageTest, FeedTextsHoldingPlaceholdersRevealNothing) {
  // The text imitates two placeholders and the count line. It lands in the title, ahead of the
  // script, so replacing one name after another over the finished text would also rewrite the
  // feed's copy.
  const std::string hostile = "TOLU_RSS_NONCE TOLU_RSS_PAPERTITLE var count = 1;";
  Fixture f(1);
  f.items[0].title = hostile;
  for (const bool channelPage : {true, false}) {
    SCOPED_TRACE(channelPage);
    PaperRequest request = Channel(8);
    request.channelPage = channelPage;
    request.pageTitle = hostile;
    const std::string page = *BuildPaperText(kTemplate, request, f.rows);
    EXPECT_EQ(Count(page, "N1"), 1u);  // the script's nonce only
    EXPECT_NE(page.find("<title>" + hostile + "</title>"), std::string::npos);
  }
}

TEST(NewspaperPageTest, TemplateWithoutBlockBuildsNothing) {
  EXPECT_FALSE(BuildPaperText("<html>no block</html>", Channel(), {}).has_value());
}

// Titles are escaped for HTML, while links are also percent-encoded. The template puts the link in
// without quotes, so a raw space would end the address and start a new attribute; hence "a b"
// becomes "a%20b". An address with the javascript scheme is replaced by "#".
TEST(NewspaperPageTest, FeedTextsCannotLeaveTheirPlace) {
  const struct {
    const char* title;
    const char* link;
    const char* expectedLink;
  } cases[] = {
      {"</a><script>alert(1)</script>", "http://h/a b", "http://h/a%20b"},
      {"\"><img src=x onerror=alert(1)>", "http://h/\"onmouseover=alert(1)", "http://h/%22onmouseover=alert(1)"},
      {"'x'", "http://h/'`<>", "http://h/%27%60%3C%3E"},
      {"a&b", "http://h/?a=1&b=2", "http://h/?a=1&amp;b=2"},
      {"js", "javascript:alert(1)", "#"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    RssItem item;
    item.title = c.title;
    // The same text fills three slots, so the searches of the whole page below cover author and
    // category as well as title.
    item.author = c.title;
    item.category = c.title;
    item.link = c.link;
    const std::string page = *BuildPaperText(kTemplate, Channel(), {{0xFFFF0000u, &item}});
    // The template's own script tag carries a nonce attribute and so does not match this search.
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_EQ(page.find("<img"), std::string::npos);
    EXPECT_NE(page.find(EscapeHtml(c.title) + "|" + c.expectedLink + " target=_blank"), std::string::npos);
  }
}

// The key is written in decimal, 0xFFFF0007 as 4294901767. The link is only HTML-escaped here, not
// percent-encoded as in an href, so the browser decodes the attribute back to the item's exact
// link, quotes included.
TEST(NewspaperPageTest, ReadAttributesCarryKeyAndExactLink) {
  RssItem item;
  item.link = "http://h/x?a=1&b='2'\"";
  const std::string page =
      *BuildPaperText("h<div id='block'><a TOLU_RSS_READ href=x>", Channel(), {{0xFFFF0007u, &item}});
  EXPECT_NE(page.find("<a data-read-key=\"4294901767\" "
                      "data-read-link=\"http://h/x?a=1&amp;b=&#39;2&#39;&quot;\" href=x>"),
            std::string::npos);
}

}  // namespace
}  // namespace lanternix::model
