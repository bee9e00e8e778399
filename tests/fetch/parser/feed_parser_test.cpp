// The feed parser over small fixture feeds of each format.
#include "fetch/feed_parser.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "parser_test_support.h"
#include "platform/xml_guard.h"

namespace lanternix::fetch {
namespace {

using namespace lanternix::fetch::testing;
using model::RssDoc;
using model::RssItem;

// Gives the form in which the parser dates an item that has no date of its own: local time cut to
// the minute, such as "2005/06/01 12:30". That is 16 characters and a terminator, well inside the
// buffer.
std::string LocalMinute(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M", &local);
  return buffer;
}

// True when text is the local time of some moment between before and after.
bool IsParseTime(const std::string& text, std::time_t before, std::time_t after) {
  // Comparing the two end points is enough as long as the minute changes at most once between
  // them. With before at 12:30:59 and after at 12:31:01, the parse can have written 12:30 or
  // 12:31, and both are accepted. Seconds are not in the text, so they cannot make the comparison
  // fail.
  return text == LocalMinute(before) || text == LocalMinute(after);
}

TEST(ParseFeed, ReadsEveryChannelValueAndItemFieldOfRss2) {
  const Parsed parsed = Parse(Fixture("rss2_utf8.xml"));
  ASSERT_EQ(parsed.result, "");
  const RssDoc& doc = parsed.doc;
  // Pairs a channel slot with its text in UTF-8. The unused slot is listed too, so a value that
  // strays into it fails the test.
  const struct {
    int slot;
    const char* expected;
  } slots[] = {
      {model::kChannelTitle, "灯笼新闻"},
      {model::kChannelLink, "http://news.example.cn/"},
      {model::kChannelDescription, "每日要闻 & 评论"},
      {model::kChannelCopyright, "版权所有"},
      {model::kChannelUnused, ""},
      {model::kChannelGenerator, "灯笼 1.0"},
      // The web master comes after the category, so it wins the slot.
      {model::kChannelCategory, "editor@example.cn (编辑部)"},
      {model::kChannelLanguage, "zh-cn"},
      {model::kChannelLastBuildDate, "Wed, 01 Jun 2005 12:30:00 GMT"},
      {model::kChannelTtl, "30"},
      {model::kChannelImageTitle, "灯笼标志"},
      {model::kChannelImageLink, "http://news.example.cn/"},
      {model::kChannelImageUrl, "http://news.example.cn/logo.gif"},
      {model::kChannelImageDescription, "标志说明"},
      {model::kChannelImageWidth, "88"},
      {model::kChannelImageHeight, "31"},
  };
  for (const auto& row : slots) {
    // Names the row in a failure message, since the expectation below has the same source line for
    // the whole table.
    SCOPED_TRACE(row.slot);
    EXPECT_EQ(Utf8(doc.channel[static_cast<std::size_t>(row.slot)]), row.expected);
  }

  // An assertion that ends the test here, because the items are indexed below and a short vector
  // would be read out of bounds.
  ASSERT_EQ(doc.items.size(), 2u);
  const RssItem& first = doc.items[0];
  EXPECT_EQ(Utf8(first.title), "头条：春节");
  EXPECT_EQ(first.link, "http://news.example.cn/a/1.html");
  // The hash must belong to the link as stored, so the expected value is computed from the link
  // text instead of being written as a number.
  EXPECT_EQ(first.linkHash, model::LinkHash("http://news.example.cn/a/1.html"));
  // CDATA keeps markup and references as written.
  EXPECT_EQ(Utf8(first.description), "<p>正文 &#x4E00; <b>一</b></p>");
  EXPECT_EQ(Utf8(first.author), "张三");
  EXPECT_EQ(Utf8(first.category), "要闻");
  EXPECT_EQ(first.comments, "http://news.example.cn/a/1.html#c");
  EXPECT_EQ(first.pubDate, "Wed, 01 Jun 2005 12:30:00 GMT");
  EXPECT_EQ(Utf8(first.subject), "春节");
  EXPECT_EQ(first.read, 0);

  const RssItem& second = doc.items[1];
  // The title begins with a font tag but has no closing one, so nothing is stripped. The wrapper
  // goes only when the title has both ends, as the edge-case table further down shows.
  EXPECT_EQ(Utf8(second.title), "<FONT>只是开头");
  EXPECT_EQ(Utf8(second.author), "李四");
  EXPECT_EQ(Utf8(second.description), "第二条：中文A");
}

TEST(ParseFeed, GivesIdenticalTextsForTheGb2312AndUtf8Twins) {
  const std::string utf8 = Fixture("rss2_utf8.xml");
  // Cuts just behind the declaration's closing "?>", so the parser gets no encoding name. The
  // fixture has to contain a declaration: if find gave npos, adding 2 would wrap to 1 and cut a
  // single byte instead.
  const std::string withoutDeclaration = utf8.substr(utf8.find("?>") + 2);
  // The three bytes are the UTF-8 byte-order mark. They stand before the declaration, which
  // therefore no longer starts at the first byte of the text.
  const std::string withMark = "\xEF\xBB\xBF" + utf8;
  const Parsed reference = Parse(Fixture("rss2_gb2312.xml"));
  ASSERT_EQ(reference.result, "");
  // The GB2312 twin keeps its bytes: the title is the file's own bytes.
  EXPECT_EQ(reference.doc.channel[model::kChannelTitle], "\xB5\xC6\xC1\xFD\xD0\xC2\xCE\xC5");

  const struct {
    const char* name;
    std::string text;
  } twins[] = {{"declared utf-8", utf8}, {"no declaration", withoutDeclaration}, {"byte-order mark", withMark}};
  for (const auto& twin : twins) {
    SCOPED_TRACE(twin.name);
    const Parsed parsed = Parse(twin.text);
    ASSERT_EQ(parsed.result, "");
    // Both sides are compared as code-page bytes without a detour through Utf8(). The UTF-8 twins
    // match only if the parser converts their texts to the code page of the GB2312 file.
    EXPECT_EQ(parsed.doc.channel, reference.doc.channel);
    EXPECT_EQ(parsed.doc.items, reference.doc.items);
  }
}

TEST(ParseFeed, ReadsRdfItemsBesideTheChannel) {
  // The clock is read on both sides of the parse, because the second item's date is the moment of
  // parsing and cannot be known in advance.
  const std::time_t before = std::time(nullptr);
  const Parsed parsed = Parse(Fixture("rdf.xml"));
  const std::time_t after = std::time(nullptr);
  ASSERT_EQ(parsed.result, "");
  EXPECT_EQ(parsed.doc.channel[model::kChannelTitle], "RDF Channel");
  EXPECT_EQ(parsed.doc.channel[model::kChannelDescription], "An RSS 1.0 channel");
  // The image element beside the channel is not the channel's.
  EXPECT_EQ(parsed.doc.channel[model::kChannelImageTitle], "");
  ASSERT_EQ(parsed.doc.items.size(), 2u);
  const RssItem& first = parsed.doc.items[0];
  EXPECT_EQ(first.title, "First");
  EXPECT_EQ(first.link, "http://rdf.example.org/1");
  EXPECT_EQ(first.author, "Alice");
  // The Dublin Core subject and date fill the item's subject and date.
  EXPECT_EQ(first.subject, "Tests");
  // The date keeps the form the feed gave it. An RSS date such as "Wed, 01 Jun 2005 12:30:00 GMT"
  // also comes through as text, so pubDate has no single format a caller could rely on.
  EXPECT_EQ(first.pubDate, "2005-06-01T12:30:00Z");
  // The second item has no date at all: it is dated by the parse.
  EXPECT_TRUE(IsParseTime(parsed.doc.items[1].pubDate, before, after)) << parsed.doc.items[1].pubDate;
  EXPECT_EQ(parsed.doc.items[1].title, "Second");
}

TEST(ParseFeed, ReadsAtomEntriesWithHrefLinksAndXhtmlContent) {
  const Parsed parsed = Parse(Fixture("atom.xml"));
  ASSERT_EQ(parsed.result, "");
  EXPECT_EQ(parsed.doc.channel[model::kChannelTitle], "Atom Channel");
  EXPECT_EQ(parsed.doc.channel[model::kChannelGenerator], "AtomGen");
  // The channel's own link is the href of its alternate link.
  EXPECT_EQ(parsed.doc.channel[model::kChannelLink], "http://atom.example.org/");
  ASSERT_EQ(parsed.doc.items.size(), 3u);

  const RssItem& one = parsed.doc.items[0];
  // The link ends in a Chinese character and is held in code-page bytes, so it is converted before
  // the comparison. The hash on the next line is taken over the stored bytes, not over the UTF-8
  // form.
  EXPECT_EQ(Utf8(one.link), "http://atom.example.org/1中");
  EXPECT_EQ(one.linkHash, model::LinkHash(one.link));
  EXPECT_EQ(one.author, "Bob");
  // The inner markup of the division xhtml content is wrapped in.
  EXPECT_EQ(one.description, "Hello <b>bold</b> world<p>para</p>!");

  const RssItem& two = parsed.doc.items[1];
  EXPECT_EQ(two.link, "");
  // An entry without a link has the hash 0. The edge-case table expects LinkHash("") for such
  // items, so the two tests together hold the hash of an empty link at 0.
  EXPECT_EQ(two.linkHash, 0);
  // Content beside the division: the whole inner markup.
  EXPECT_EQ(two.description, "<div><p>inner</p>tail</div>after");
  EXPECT_EQ(two.pubDate, "Wed, 01 Jun 2005 12:30:00 GMT");

  const RssItem& three = parsed.doc.items[2];
  // An element with content takes its text, not its href.
  EXPECT_EQ(three.link, "http://atom.example.org/3-text");
  // The later summary with markup and no XHTML type gives its inner markup.
  EXPECT_EQ(three.description, "<b>markup without xhtml type</b>");
  EXPECT_EQ(three.category, "");
}

// A feed of the given format with `count` items titled "item 1", "item 2", ...
std::string ManyItemFeed(const std::string& format, int count) {
  std::string items;
  // Atom calls its items "entry"; the other two formats use "item".
  const std::string tag = format == "atom" ? "entry" : "item";
  for (int i = 1; i <= count; ++i) items += "<" + tag + "><title>item " + std::to_string(i) + "</title></" + tag + ">";
  // The ttl stands behind the items on purpose. Whether it was read shows if the parser went on
  // through the channel after the items or stopped among them.
  if (format == "rss") return "<rss><channel><title>t</title>" + items + "<ttl>9</ttl></channel></rss>";
  // RDF items are siblings of the channel, not its children, so this feed takes the parser through
  // a different walk than the RSS one.
  if (format == "rdf") return "<rdf:RDF><channel><title>t</title></channel>" + items + "</rdf:RDF>";
  // A format other than "rss" and "rdf" ends up here. The items are direct children of the
  // top-level element, beside the feed's own title.
  return "<feed><title>t</title>" + items + "</feed>";
}

TEST(ParseFeed, StopsReadingItemsAtTheLimit) {
  const struct {
    const char* format;
    int count;
    // Zero and negative limits both mean that no item is read. A limit equal to the count, or
    // above it, keeps the whole feed.
    int maxItems;
    std::size_t expected;
  } cases[] = {
      {"rss", 25, 10, 10}, {"rdf", 25, 10, 10}, {"atom", 25, 10, 10}, {"rss", 25, 0, 0},
      {"atom", 25, -1, 0}, {"rss", 25, 25, 25}, {"rdf", 3, 100, 3},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string(row.format) + " max " + std::to_string(row.maxItems));
    const Parsed parsed = Parse(ManyItemFeed(row.format, row.count), row.maxItems);
    // Stopping at the limit is a success: the result stays empty, as it does for a feed read to
    // its end.
    EXPECT_EQ(parsed.result, "");
    ASSERT_EQ(parsed.doc.items.size(), row.expected);
    // The titles are numbered from 1, so this shows that the items kept are the first ones in feed
    // order. With a limit of 10 they are "item 1" to "item 10".
    for (std::size_t i = 0; i < row.expected; ++i)
      EXPECT_EQ(parsed.doc.items[i].title, "item " + std::to_string(i + 1));
  }
}

TEST(ParseFeed, LimitEndsTheRssChannelWalkAndCountsItemsAlreadyThere) {
  // The third item meets the limit of 2, so the channel's ttl after it is unread;
  // with a limit of 3 no further item is met and the walk goes on.
  EXPECT_EQ(Parse(ManyItemFeed("rss", 3), 2).doc.channel[model::kChannelTtl], "");
  EXPECT_EQ(Parse(ManyItemFeed("rss", 3), 3).doc.channel[model::kChannelTtl], "9");

  RssDoc doc;
  // Four blank items are already there before the parse. The limit of 6 applies to the size of the
  // whole vector, so two of the feed's five entries are appended, at indexes 4 and 5.
  doc.items.resize(4);
  EXPECT_EQ(ParseFeed(ManyItemFeed("atom", 5), doc, 6), "");
  ASSERT_EQ(doc.items.size(), 6u);
  EXPECT_EQ(doc.items[4].title, "item 1");
  EXPECT_EQ(doc.items[5].title, "item 2");
}

// Literals with the byte 0x01 are split after the escape, because a hex escape takes in all hex
// digits that follow: "\x010" would be one character with the value 0x10. The case checks that
// feed text starting with this byte and a digit comes out unchanged.
TEST(ParseFeed, AppliesTheItemRulesToEdgeCases) {
  const struct {
    const char* name;
    const char* itemBody;
    // The references are decoded before the font rule is applied. "&lt;font
    // color=red&gt;Plain&lt;/font&gt;" becomes "<font color=red>Plain</font>" and then "Plain".
    // The tag names match in any mix of cases, the opening tag may have attributes, and other
    // markup between the two, such as "<b>", is kept.
    const char* title;
    const char* link;
    // The element's own text comes before a nested name, which serves as the fallback when that
    // text is empty. A dc:creator that follows replaces the author already read.
    const char* author;
    const char* description;
  } cases[] = {
      {"lower-case font element", "<title>&lt;font color=red&gt;Plain&lt;/font&gt;</title>", "Plain", "", "", ""},
      {"font markup without text between", "<title>&lt;font&lt;/font&gt;</title>", "", "", "", ""},
      {"only ends with a font end tag", "<title>Bold&lt;/FONT&gt;</title>", "Bold</FONT>", "", "", ""},
      {"mixed-case font element", "<title>&lt;FoNt size=2&gt;A&lt;b&gt;B&lt;/fOnT&gt;</title>", "A<b>B", "", "", ""},
      {"last link wins, trimmed", "<link>http://a/</link><link><![CDATA[\n\t http://b/ \r\n]]></link>", "", "http://b/",
       "", ""},
      {"link with markup inside has no address", "<link><a>http://x/</a></link>", "", "", "", ""},
      {"empty author falls back to Atom name", "<author><name>Ann</name></author>", "", "", "Ann", ""},
      {"author text wins over name", "<author>Al<name>Ann</name></author>", "", "", "Al", ""},
      {"dc:creator sets the author", "<author>Al</author><dc:creator>Cy</dc:creator>", "", "", "Cy", ""},
      {"other prefixes and cases do not match", "<atom:title>x</atom:title><Title>y</Title>", "", "", "", ""},
      {"later description overwrites", "<description>d</description><summary>s</summary>", "", "", "", "s"},
      {"markup without xhtml type gives its inner markup", "<description><p>x</p></description>", "", "", "",
       "<p>x</p>"},
      {"comment and text children are no elements", "<!--title-->stray text<title>T</title>", "T", "", "", ""},
      {"CDATA that reads like a section taken out",
       "<title><![CDATA[\x01"
       "0]]></title><description>"
       "<![CDATA[\x01"
       "1]]><![CDATA[d]]></description>",
       "\x01"
       "0",
       "", "",
       "\x01"
       "1d"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // The fixed pubDate keeps the parser from dating the item by the clock, so whole items can be
    // compared below.
    const Parsed parsed =
        Parse(std::string("<rss><channel><item><pubDate>D</pubDate>") + row.itemBody + "</item></channel></rss>");
    ASSERT_EQ(parsed.result, "");
    ASSERT_EQ(parsed.doc.items.size(), 1u);
    // Starts from a default item, so the fields not set here, such as category, subject, comments
    // and read, must still have their defaults after the parse.
    RssItem expected;
    expected.title = row.title;
    expected.link = row.link;
    expected.linkHash = model::LinkHash(row.link);
    expected.author = row.author;
    expected.description = row.description;
    expected.pubDate = "D";
    EXPECT_EQ(parsed.doc.items[0], expected);
  }
}

// Long plain texts skip TinyXML's byte-by-byte reading; every text must still
// read as TinyXML reads it: blanks trimmed and condensed, references decoded,
// markup characters escaped again where the inner markup is printed.
TEST(ParseFeed, ReadsLongTextsAsTinyXmlDoes) {
  const struct {
    const char* name;
    const char* itemBody;
    const char* title;
    // A description with child elements is printed as markup, so ">" comes out as "&gt;", while
    // the same character in a title stays as it is. Text from a CDATA section is not escaped:
    // "<p>" keeps its brackets.
    const char* description;
  } cases[] = {
      {"plain", "<title>A plain title long enough</title>", "A plain title long enough", ""},
      {"blanks condensed", "<title>Two  blanks\tand a\r\nline break inside</title>",
       "Two blanks and a line break inside", ""},
      {"blanks trimmed", "<title>\n   Blanks at both ends of it \t</title>", "Blanks at both ends of it", ""},
      {"references", "<title>Long text with &lt;b&gt; and &amp; in it</title>", "Long text with <b> and & in it", ""},
      {"\">\" in a title", "<title>A long title with > inside it</title>", "A long title with > inside it", ""},
      {"mixed content", "<description>A long first text <b>bold words in here</b> and a long ending</description>", "",
       "A long first text <b>bold words in here</b> and a long ending"},
      {"\">\" in mixed content", "<description>A long text with > in it<i>x</i></description>", "",
       "A long text with &gt; in it<i>x</i>"},
      {"CDATA beside a long text", "<description><![CDATA[<p>]]>A long text after a section</description>", "",
       "<p>A long text after a section"},
      {"reads like a section",
       "<title>\x01"
       "0 reads like a section taken out</title>",
       "\x01"
       "0 reads like a section taken out",
       ""},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const Parsed parsed =
        Parse(std::string("<rss><channel><title>A long channel title here</title><item><pubDate>D</pubDate>") +
              row.itemBody + "</item></channel></rss>");
    ASSERT_EQ(parsed.result, "");
    ASSERT_EQ(parsed.doc.items.size(), 1u);
    // The channel title is a long text too, so such texts are covered outside the items as well as
    // in them.
    EXPECT_EQ(parsed.doc.channel[model::kChannelTitle], "A long channel title here");
    EXPECT_EQ(parsed.doc.items[0].title, row.title);
    EXPECT_EQ(parsed.doc.items[0].description, row.description);
  }
}

TEST(ParseFeed, DatesItemsWithoutPubDateByTheParse) {
  const std::time_t before = std::time(nullptr);
  // The first entry has no content, the second has white space and no elements, and the third has
  // a pubDate without text. The first two count as undated.
  const Parsed parsed = Parse("<feed><entry/><entry>  </entry><entry><pubDate/></entry></feed>");
  const std::time_t after = std::time(nullptr);
  ASSERT_EQ(parsed.result, "");
  ASSERT_EQ(parsed.doc.items.size(), 3u);
  EXPECT_TRUE(IsParseTime(parsed.doc.items[0].pubDate, before, after));
  EXPECT_TRUE(IsParseTime(parsed.doc.items[1].pubDate, before, after));
  // An empty pubDate element is still a date the feed gave.
  EXPECT_EQ(parsed.doc.items[2].pubDate, "");
}

TEST(ParseFeed, RefusesWhatIsNoFeedAndLeavesTheDocumentUnchanged) {
  std::string deep = "<rss><channel><title>t</title>";
  // The repeated elements stand inside rss and channel, so the nesting reaches kMaxXmlNesting + 2.
  // The tags are balanced, which leaves depth as the reason for refusal.
  for (int i = 0; i < platform::kMaxXmlNesting; ++i) deep += "<x>";
  for (int i = 0; i < platform::kMaxXmlNesting; ++i) deep += "</x>";
  deep += "</channel></rss>";
  // Items past the limit are not read, but the feed must still be well-formed.
  std::string brokenPastTheLimit = "<rss><channel><title>t</title>";
  // These 120 good items exceed the limit of 100 that the loop below passes. The mismatched tag is
  // in item 121, which a parser that simply stopped at its limit would never reach.
  for (int i = 0; i < 120; ++i) brokenPastTheLimit += "<item><title>i</title></item>";
  brokenPastTheLimit += "<item><title>bad</titl></item></channel></rss>";

  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty text", ""},
      {"a broken item after good ones",
       "<rss><channel><title>x</title><item><title>a</title></item><item><title>b</titl></item></channel></rss>"},
      {"a broken entry", "<feed><title>x</title><entry><title>a</title></entry><entry><b></entry></feed>"},
      {"an item that never ends", "<rss><channel><title>x</title><item><title>a</title></channel></rss>"},
      {"a broken item past the limit", brokenPastTheLimit},
      {"not XML", "hello"},
      {"not well-formed", "<rss><channel><title>x</title></rss>"},
      {"unclosed", "<rss><channel><title>x</title>"},
      {"rss without channel", "<rss version='2.0'><title>x</title></rss>"},
      {"channel without child nodes", "<rss><channel></channel></rss>"},
      {"channel with white space only", "<rss><channel>\n  \n</channel></rss>"},
      {"rdf without channel", "<rdf:RDF><item><title>x</title></item></rdf:RDF>"},
      {"feed without child nodes", "<feed/>"},
      {"other top-level element", "<html><rss><channel><title>x</title></channel></rss></html>"},
      {"names compare with case", "<RSS><channel><title>x</title></channel></RSS>"},
      {"nested too deeply", deep},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    RssDoc doc;
    // The document starts with one item, so the checks can tell a document left alone from one
    // that was cleared or partly filled. In the case with a broken second item, the title "x" and
    // the item "a" must not show up either.
    doc.items.resize(1);
    doc.items[0].title = "kept";
    EXPECT_EQ(ParseFeed(row.text, doc, 100), model::kResultNotFeed);
    EXPECT_EQ(doc.channel, model::ChannelValues{});
    ASSERT_EQ(doc.items.size(), 1u);
    EXPECT_EQ(doc.items[0].title, "kept");
  }
}

TEST(ParseFeed, AcceptsFeedsAtTheEdgeOfValidity) {
  std::string deep = "<rss><channel><title>t</title>";
  // Counting from 2 leaves room for rss and channel. If the limit were 10, there would be 8 inner
  // elements and a depth of exactly 10, the deepest nesting still accepted.
  for (int i = 2; i < platform::kMaxXmlNesting; ++i) deep += "<x>";
  for (int i = 2; i < platform::kMaxXmlNesting; ++i) deep += "</x>";
  deep += "</channel></rss>";
  // A comment counts as a child node, so a channel holding nothing else is accepted, while an
  // empty channel or one with white space only is refused in the test above.
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"channel with only a comment", "<rss><channel><!-- nothing --></channel></rss>"},
      {"nested exactly to the limit", deep},
      {"rss comes first among top-level elements",
       "<rss><channel><title>r</title></channel></rss><feed><title>f</title></feed>"},
      {"trailing text after the root", "<rss><channel><title>r</title></channel></rss>junk"},
      {"declaration in upper case", "<?XML version='1.0'?><rss><channel><title>r</title></channel></rss>"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // Checks acceptance alone. What was read into the document is not compared here.
    EXPECT_EQ(Parse(row.text).result, "");
  }
}

}  // namespace
}  // namespace lanternix::fetch
