// Feeds as they are written in the wild, one table of fixture feeds per kind
// of fault: each row names a field of the parsed document and its text.
#include <gtest/gtest.h>

#include <string>

#include "fetch/feed_date.h"
#include "fetch/feed_parser.h"
#include "parser_test_support.h"

namespace lanternix::fetch {
namespace {

using namespace lanternix::fetch::testing;
using model::RssDoc;

// Fixture feeds are parsed whole, and single fields of the resulting document are compared with
// the text a reader should see. Each table row names a fixture, a field and its expected value;
// CheckTable parses the fixture and Field looks the value up and turns it into UTF-8. A row may
// also carry what is known from outside the bytes, such as the feed's address or the HTTP charset.
// The refusal of bad JSON and the merge with stored items do not fit the table and call ParseFeed
// themselves.
struct FieldCase {
  const char* fixture;   // under fixtures/real_world/
  const char* field;     // "channel.title", or an item field: "0.link", "1.title", ...
  const char* expected;  // UTF-8
  // Left empty, the parser has only the bytes to go by: no address, charset or content type.
  FeedSource source = {};
};

// The field of the document in UTF-8; item fields also "legacyLink" and
// "date" (the display form of pubDate).
std::string Field(const RssDoc& doc, const std::string& field) {
  static const struct {
    const char* name;
    int slot;
  } kChannel[] = {{"title", model::kChannelTitle},
                  {"link", model::kChannelLink},
                  {"description", model::kChannelDescription},
                  {"copyright", model::kChannelCopyright},
                  {"lastBuildDate", model::kChannelLastBuildDate}};
  // Splits at the first dot, so "0.link" gives the head "0" and the name "link".
  const std::size_t dot = field.find('.');
  const std::string head = field.substr(0, dot);
  const std::string name = field.substr(dot + 1);
  if (head == "channel") {
    for (const auto& slot : kChannel)
      if (name == slot.name) return Utf8(doc.channel[static_cast<std::size_t>(slot.slot)]);
    // Marks the test as failed without leaving it, so a value still has to be returned.
    ADD_FAILURE() << "no channel field " << name;
    return {};
  }
  // The head must be a number here; std::stoul throws on anything else.
  const std::size_t index = std::stoul(head);
  // A missing item yields a text that names it, so the mismatch explains itself and nothing is
  // read past the end of the list.
  if (index >= doc.items.size()) return "(no item " + head + ")";
  const model::RssItem& item = doc.items[index];
  if (name == "title") return Utf8(item.title);
  if (name == "link") return Utf8(item.link);
  if (name == "legacyLink") return Utf8(item.legacyLink);
  if (name == "description") return Utf8(item.description);
  if (name == "author") return Utf8(item.author);
  if (name == "category") return Utf8(item.category);
  if (name == "subject") return Utf8(item.subject);
  if (name == "pubDate") return Utf8(item.pubDate);
  // The display form depends on the local time zone, unlike pubDate, which is the stored text.
  if (name == "date") return Utf8(FormatFeedDate(item.pubDate));
  ADD_FAILURE() << "no item field " << name;
  return {};
}

// Every row parses its fixture afresh, even when several rows share one, so rows do not depend on
// each other and may differ in their source. A feed that is refused ends the whole table, because
// the ASSERT returns from this function; a wrong field only fails its own row.
void CheckTable(std::initializer_list<FieldCase> cases) {
  for (const FieldCase& row : cases) {
    SCOPED_TRACE(std::string(row.fixture) + " " + row.field);
    RssDoc doc;
    ASSERT_EQ(ParseFeed(Fixture(std::string("real_world/") + row.fixture), doc, model::kUnlimitedItems, row.source),
              "");
    EXPECT_EQ(Field(doc, row.field), row.expected);
    // Checked on all items, whichever field the row names: the hash has to belong to the final
    // link, after repair and resolution, and not to legacyLink.
    for (const model::RssItem& item : doc.items) EXPECT_EQ(item.linkHash, model::LinkHash(item.link));
  }
}

TEST(RealWorldFeeds, Entities) {
  // The link and legacyLink rows show the same address read in two ways. The repaired link keeps
  // the bare ampersand before b=2, the older reading lost it, and in the Atom fixture both keep
  // the one before c=3. An unknown name such as &foo; stays in the text as it was written.
  CheckTable({
      {"entities_netscape.xml", "channel.title", "AT&T News"},
      {"entities_netscape.xml", "channel.description", "News © AT&T"},
      {"entities_netscape.xml", "0.title", "Café & bar"},
      {"entities_netscape.xml", "0.link", "http://e.example/?a=1&b=2"},
      // What TinyXML alone made of the link, for the merge.
      {"entities_netscape.xml", "0.legacyLink", "http://e.example/?a=1b=2"},
      {"entities_netscape.xml", "0.description", "&foo; stays, 中文 & <b>"},
      {"entities_netscape.xml", "1.title", "a\u00A0b — …"},
      {"entities_netscape.xml", "1.legacyLink", ""},
      {"entities_atom.xml", "channel.title", "Q&A"},
      {"entities_atom.xml", "0.title", "R&D"},
      {"entities_atom.xml", "0.link", "http://e.example/?a=1&b=2&c=3"},
      {"entities_atom.xml", "0.legacyLink", "http://e.example/?a=1b=2&c=3"},
  });
}

TEST(RealWorldFeeds, DocumentTypes) {
  CheckTable({
      {"doctype_subset.xml", "channel.title", "Subset skipped"},
      {"doctype_subset.xml", "0.title", "one"},
      // Declared entities are never expanded: the reference stays as written.
      {"doctype_billion_laughs.xml", "channel.title", "&lol9;"},
      {"doctype_billion_laughs.xml", "channel.description", "&lol;"},
  });
}

TEST(RealWorldFeeds, Encodings) {
  const char* wide = "中文 UTF-16 “引号”";
  // The three sources differ only in the charset taken from HTTP. The same GBK fixture is read
  // with no charset, with the right one and with a wrong utf-8, and must give the same title each
  // time: a charset that the bytes contradict may not spoil the fallback to the code page.
  FeedSource big5;
  big5.httpCharset = "Big5";
  FeedSource gbk;
  gbk.httpCharset = "GBK";
  FeedSource utf8;
  utf8.httpCharset = "utf-8";
  CheckTable({
      {"utf16le_bom.xml", "channel.title", wide},
      {"utf16be_bom.xml", "channel.title", wide},
      {"utf16le_no_bom.xml", "channel.title", wide},
      {"utf16le_no_bom.xml", "0.title", "条目"},
      {"utf16_declared_8bit.xml", "channel.title", wide},
      {"utf32le_no_bom.xml", "channel.title", "中文 UTF-32"},
      {"utf32be_bom.xml", "channel.title", "中文 UTF-32"},
      {"cp_is.xml", "channel.title", "Ðóri þú"},
      {"windows_1252.xml", "channel.title", "“quoted” € 5"},
      {"macroman.xml", "channel.title", "Café crème"},
      {"iso8859_1_curly.xml", "channel.title", "“Café” – ok"},
      // Undeclared and not UTF-8: the HTTP charset, else the code page.
      {"gbk_undeclared.xml", "channel.title", "中文频道"},
      {"gbk_undeclared.xml", "channel.title", "中文频道", gbk},
      {"gbk_undeclared.xml", "channel.title", "中文频道", utf8},
      {"big5_undeclared.xml", "channel.title", "中文頻道", big5},
  });
}

TEST(RealWorldFeeds, Atom) {
  // For the first entry the link is the article itself, while legacyLink is the address of its
  // comments. Keeping both lets the reader open the right page and still recognise an entry stored
  // under the other address.
  CheckTable({
      {"atom10.xml", "channel.title", "Atom 1.0 feed"},
      {"atom10.xml", "channel.link", "http://atom.example.org/"},
      {"atom10.xml", "channel.description", "All the news"},
      {"atom10.xml", "channel.copyright", "© 2024 Example"},
      {"atom10.xml", "0.title", "An xhtml title"},
      {"atom10.xml", "0.link", "http://atom.example.org/posts/1"},
      {"atom10.xml", "0.legacyLink", "http://atom.example.org/posts/1/comments"},
      // The inner markup of the xhtml division.
      {"atom10.xml", "0.description", "Hello <b>bold</b> world"},
      {"atom10.xml", "0.author", "Ann"},
      {"atom10.xml", "0.pubDate", "2003-12-31T10:14:55Z"},
      // With no article link, an enclosure is better than nothing.
      {"atom10.xml", "1.link", "http://atom.example.org/2.mp3"},
      {"atom10.xml", "1.description", "Short"},
      {"atom03.xml", "channel.description", "Old tagline"},
      {"atom03.xml", "channel.copyright", "Old copyright"},
      {"atom03.xml", "channel.link", "http://old.example.org/"},
      {"atom03.xml", "0.pubDate", "2004-07-08T20:00:00+02:00"},
  });
}

// Zone and precision are dealt with only for display. Item 1 carries +08:00, the zone of the test,
// so it shows 10:14 unchanged and merely loses its seconds and fraction, while its pubDate keeps
// the full text.
TEST(RealWorldFeeds, Dates) {
  // The test main runs at UTC+8.
  CheckTable({
      {"dates.xml", "0.date", "2003/12/31 18:14"},
      {"dates.xml", "1.pubDate", "2003-12-31T10:14:55.123+08:00"},
      {"dates.xml", "1.date", "2003/12/31 10:14"},
      {"dates.xml", "2.date", "2003/12/31 00:00"},
      {"dates.xml", "3.date", "2004/07/08 23:56"},
      {"dates.xml", "4.date", "2003/12/01 00:00"},
      {"dates.xml", "5.pubDate", "Wed, 01 Jun 2005 12:30:00 GMT"},
      {"dates.xml", "6.pubDate", "2008-08-08T08:08:08Z"},
  });
}

TEST(RealWorldFeeds, Rss2Extensions) {
  // An item may end up with no link at all, as item 2 does, and the feed is still accepted.
  CheckTable({
      {"wordpress.xml", "0.author", "admin"},
      {"wordpress.xml", "0.description", "<p>Welcome to WordPress. This is your first post.</p>"},
      {"wordpress.xml", "0.link", "https://wp.example.com/2024/01/hello-world/"},
      {"wordpress.xml", "0.subject", "Greetings"},
      {"wordpress.xml", "0.category", "Uncategorized"},
      {"wordpress.xml", "1.link", "https://wp.example.com/?p=2"},
      {"wordpress.xml", "1.legacyLink", ""},
      {"wordpress.xml", "1.description", "Short"},
      {"wordpress.xml", "2.link", ""},
  });
}

TEST(RealWorldFeeds, RelativeLinks) {
  FeedSource blog;
  blog.address = "http://blog.example.org/feed/rss.xml";
  CheckTable({
      {"relative_links.xml", "channel.link", "http://blog.example.org/", blog},
      {"relative_links.xml", "0.link", "http://blog.example.org/post/1", blog},
      {"relative_links.xml", "0.legacyLink", "/post/1", blog},
      {"relative_links.xml", "1.link", "http://blog.example.org/a.html", blog},
      {"relative_links.xml", "2.link", "http://blog.example.org/feed/rss.xml?p=3", blog},
      {"relative_links.xml", "3.link", "https://cdn.example.net/x", blog},
      // Without an address there is nothing to resolve against.
      {"relative_links.xml", "0.link", "/post/1"},
      {"relative_xml_base.xml", "channel.link", "http://base.example.org/blog/", blog},
      {"relative_xml_base.xml", "0.link", "http://base.example.org/blog/posts/1.html", blog},
      {"relative_xml_base.xml", "1.link", "http://base.example.org/archive/2024/2.html", blog},
      {"relative_xml_base.xml", "2.link", "http://other.example.com/3.html", blog},
      {"relative_xml_base.xml", "0.link", "http://base.example.org/blog/posts/1.html"},
  });
}

TEST(RealWorldFeeds, NakedMarkup) {
  // Markup written straight into the description is turned back into text, so the ampersand in the
  // first link stays escaped as &amp;. Escaped markup ends in the same form, and the user of the
  // field need not know which of the two the feed used.
  CheckTable({
      {"naked_markup.xml", "0.description", "<p>text <b>bold</b></p>"},
      {"naked_markup.xml", "1.description", "Lead <a href=\"/x?a=1&amp;b=2\">link</a> tail<br/>"},
      {"naked_markup.xml", "2.description", "<p>escaped</p>"},
  });
}

TEST(RealWorldFeeds, JsonFeed) {
  // The content type is passed only for json_untyped.json. It decides whether that text is read as
  // a feed at all: the next test gives the same fixture without it and expects a refusal.
  FeedSource typed;
  typed.contentType = "application/feed+json; charset=utf-8";
  FeedSource addressed;
  addressed.address = "https://json.example.org/feed.json";
  CheckTable({
      {"json_feed_1_1.json", "channel.title", "JSON 灯笼"},
      {"json_feed_1_1.json", "channel.link", "https://json.example.org/"},
      {"json_feed_1_1.json", "channel.description", "A JSON Feed"},
      {"json_feed_1_1.json", "0.title", "第一条"},
      {"json_feed_1_1.json", "0.link", "https://json.example.org/1"},
      {"json_feed_1_1.json", "0.description", "<p>Hello <b>JSON</b></p>"},
      {"json_feed_1_1.json", "0.date", "2003/12/31 18:14"},
      {"json_feed_1_1.json", "0.author", "张三"},
      {"json_feed_1_1.json", "0.category", "新闻, json"},
      {"json_feed_1_1.json", "1.link", "https://json.example.org/2", addressed},
      {"json_feed_1_1.json", "1.description", "Text only"},
      {"json_feed_1_1.json", "1.pubDate", "2004-07-08T23:56:58+08:00"},
      {"json_feed_1_0.json", "0.author", "Ann"},
      {"json_untyped.json", "0.title", "U", typed},
  });
}

TEST(RealWorldFeeds, RefusesJsonThatIsNoFeedOrNestsTooDeeply) {
  // The brackets sit inside the outer object and its items array, which add two levels: 300 pairs
  // reach a depth of 302 and are refused, while the 250 pairs further down reach 252 and pass.
  const std::string deep = std::string(300, '[') + std::string(300, ']');
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"no version", Fixture("real_world/json_untyped.json")},
      {"not JSON", "{\"version\": \"https://jsonfeed.org/version/1.1\", "},
      {"items no array", R"({"version": "https://jsonfeed.org/version/1.1", "items": {}})"},
      {"too deep", R"({"version": "https://jsonfeed.org/version/1.1", "items": [)" + deep + "]}"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    RssDoc doc;
    EXPECT_EQ(ParseFeed(row.text, doc, 100), model::kResultNotFeed);
    // A refused text must leave nothing behind in the document, neither channel values nor items
    // read before the fault was found.
    EXPECT_EQ(doc.channel, model::ChannelValues{});
    EXPECT_TRUE(doc.items.empty());
  }
  // At the limit it is still read.
  const std::string edge = std::string(250, '[') + std::string(250, ']');
  RssDoc doc;
  // An entry of items that is an array and not an object does not make the feed fail.
  EXPECT_EQ(ParseFeed(R"({"version": "https://jsonfeed.org/version/1.1", "items": [)" + edge + "]}", doc, 100), "");
}

TEST(RealWorldFeeds, XhtmlBodiesKeepTheirMarkup) {
  // A description is markup, so characters the author meant literally have to stay escaped: turned
  // into real tags, "&lt;p&gt; is a tag" would lose its first word on display. A title is plain
  // text, which is why the one of item 5 shows a bare ampersand and quotes.
  CheckTable({
      {"xhtml_bodies.xml", "0.description",
       "<p>Para 1 with <a href=\"http://x/\">a link</a> text.</p><p>Para 2 <img src=\"http://x/i.png\"/></p>"},
      {"xhtml_bodies.xml", "1.description", "&lt;p&gt; is a tag &amp; <b>so</b> is this"},
      {"xhtml_bodies.xml", "2.description", "plain &lt;b&gt; 中文"},
      {"xhtml_bodies.xml", "3.description", "<div><b>x</b></div><div>y</div>"},
      {"xhtml_bodies.xml", "4.description", "<p>html</p>"},
      // Long texts skip TinyXML's reading; printed back as markup, what the
      // author escaped must stay escaped.
      {"xhtml_bodies.xml", "5.title", "long texts with references, \"as written\" & read"},
      {"xhtml_bodies.xml", "5.description", "<p>&lt;script&gt;alert(1)&lt;/script&gt;<br/>and AB \"quoted\"</p>"},
  });
}

TEST(RealWorldFeeds, TextIsAllTextAndCdataJoined) {
  // A CDATA section cannot contain its own end mark, so an author who needs "]]>" has to spread it
  // over two sections. Item 1 comes out right only if the pieces are joined with nothing between
  // them.
  CheckTable({
      {"joined_text.xml", "channel.title", "Joined texts"},
      {"joined_text.xml", "0.description", "Breaking: <b>Big News</b> today"},
      {"joined_text.xml", "1.description", "<p>a ]]> b</p>"},
      {"joined_text.xml", "2.description", "<p>Body</p>"},
      {"joined_text.xml", "3.title", "Part one & two"},
      {"joined_text.xml", "3.description", "ab"},
      {"joined_text.xml", "3.link", "http://j.example/4"},
      // Before, a link read only its first text: the comment gave none.
      {"joined_text.xml", "3.legacyLink", ""},
      {"joined_text.xml", "4.title", "中文标题"},
      {"joined_text.xml", "4.description", "<p>only CDATA</p>"},
  });
}

TEST(RealWorldFeeds, RelativeAddressesInBodiesAreResolved) {
  // The feed's address is only the fallback base for a body. Relative addresses of item 0 come out
  // under news.example.org even without it, while those of item 1, which has no link, come out
  // under feed.example.org or stay relative. In a srcset each address is resolved and its 1x or 2x
  // kept. Addresses in comments or plain text are not touched, nor are complete ones such as
  // mailto, and quotes stay as the author set them.
  FeedSource feed;
  feed.address = "http://feed.example.org/rss/feed.xml";
  CheckTable({
      {"body_links.xml", "0.description",
       "<img src=\"http://news.example.org/img/a.png\"> <a href='http://news.example.org/x.html'>x</a> "
       "<img srcset=\"http://news.example.org/2024/s.png 1x, http://news.example.org/l.png 2x\" "
       "src=http://news.example.org/2024/t.png> <a href=\"https://abs.example/\">abs</a> "
       "<a href=\"mailto:a@b.example\">m</a>",
       feed},
      {"body_links.xml", "1.description", "<img src=\"http://feed.example.org/rss/p.png\">", feed},
      {"body_links.xml", "2.description", "<a href=\"http://base.example.net/dir/y.html\">y</a>", feed},
      {"body_links.xml", "3.description",
       "<!-- <img src=\"/c.png\"> --> src=\"/t.png\" <IMG SRC=\"http://news.example.org/u.png\">", feed},
      {"body_links.xml", "4.description", "<p>see <a href=\"http://news.example.org/n.html\">n</a></p>", feed},
      // Without a feed address an item without link has nothing to resolve against.
      {"body_links.xml", "1.description", "<img src=\"p.png\">"},
      {"body_links.xml", "0.description",
       "<img src=\"http://news.example.org/img/a.png\"> <a href='http://news.example.org/x.html'>x</a> "
       "<img srcset=\"http://news.example.org/2024/s.png 1x, http://news.example.org/l.png 2x\" "
       "src=http://news.example.org/2024/t.png> <a href=\"https://abs.example/\">abs</a> "
       "<a href=\"mailto:a@b.example\">m</a>"},
  });
}

TEST(RealWorldFeeds, TitlesAndDescriptionsWithMarkup) {
  // The two kinds of field are treated differently: titles are expected as plain text without
  // tags, while descriptions keep theirs.
  CheckTable({
      {"title_markup.xml", "channel.title", "Feed Title"},
      {"title_markup.xml", "channel.description", "<p>About <b>us</b></p>"},
      {"title_markup.xml", "0.title", "Hello World"},
      {"title_markup_atom03.xml", "channel.title", "Atom 0.3 title"},
      {"title_markup_atom03.xml", "channel.description", "A <b>tagline</b>"},
      {"title_markup_atom03.xml", "0.title", "Entry one"},
  });
}

TEST(RealWorldFeeds, FallbackElements) {
  // Elements from extensions only fill gaps. Item 4 holds the usual elements and all four of its
  // rows expect those, and the channel of the second fixture takes its title, link and date from
  // the usual elements but its description from the extension.
  CheckTable({
      {"fallbacks_rss.xml", "channel.title", "DC Channel"},
      {"fallbacks_rss.xml", "channel.description", "Pod summary"},
      {"fallbacks_rss.xml", "channel.link", "http://site.example/"},
      {"fallbacks_rss.xml", "channel.lastBuildDate", "2024-01-02T03:04:05Z"},
      {"fallbacks_rss.xml", "0.title", "T0"},
      {"fallbacks_rss.xml", "0.description", "D0"},
      {"fallbacks_rss.xml", "0.author", "A0"},
      {"fallbacks_rss.xml", "0.subject", "S0"},
      {"fallbacks_rss.xml", "0.pubDate", "2024-01-01T00:00:00Z"},
      {"fallbacks_rss.xml", "1.description", "I1"},
      {"fallbacks_rss.xml", "1.author", "IA1"},
      {"fallbacks_rss.xml", "1.pubDate", "2024-02-01T00:00:00Z"},
      {"fallbacks_rss.xml", "2.description", "M2"},
      {"fallbacks_rss.xml", "2.author", "AA2"},
      {"fallbacks_rss.xml", "2.pubDate", "2024-03-01T00:00:00Z"},
      {"fallbacks_rss.xml", "3.description", "<p>C3</p>"},
      {"fallbacks_rss.xml", "3.pubDate", "2024-04-02T00:00:00Z"},
      {"fallbacks_rss.xml", "4.title", "usual wins"},
      {"fallbacks_rss.xml", "4.description", "usual description"},
      {"fallbacks_rss.xml", "4.author", "usual author"},
      {"fallbacks_rss.xml", "4.pubDate", "Wed, 01 Jun 2005 12:30:00 GMT"},
      {"fallbacks_channel.xml", "channel.title", "Usual title"},
      {"fallbacks_channel.xml", "channel.link", "http://usual.example/"},
      {"fallbacks_channel.xml", "channel.description", "DC description"},
      {"fallbacks_channel.xml", "channel.lastBuildDate", "Wed, 01 Jun 2005 12:30:00 GMT"},
      {"fallbacks_atom.xml", "channel.lastBuildDate", "2024-05-06T07:08:09Z"},
      {"fallbacks_atom.xml", "0.subject", "tech"},
  });
}

TEST(RealWorldFeeds, Base64ContentIsDecoded) {
  // Text is kept as written when it does not decode, as with "not base64!". Looking like base64 is
  // not enough either: item 1 of the Atom 1.0 fixture stays encoded although item 0 of the same
  // feed is decoded.
  CheckTable({
      {"title_markup_atom03.xml", "0.description", "<p>Hello <b>base64</b></p>"},
      {"title_markup_atom03.xml", "1.description", "<p>中文</p>"},
      {"title_markup_atom03.xml", "2.description", "not base64!"},
      {"base64_atom10.xml", "0.description", "<p>Hello <b>base64</b></p>"},
      {"base64_atom10.xml", "1.description", "PHA+SGVsbG8="},
  });
}

// The sign of a zone is easily turned round, so a traced example helps: 12:30 at GMT-01:01 is
// 13:31 UTC, and eight hours more give 21:31. In the same way 06:28 UTC on item 18 shows as 14:28,
// with the comma after its month accepted. Zones far enough west move the display to the next day,
// as the rows dated 2005/06/02 show.
TEST(RealWorldFeeds, DatesWithMoreZonesAndForms) {
  // The test main runs at UTC+8; the stored text stays as the feed wrote it.
  CheckTable({
      {"dates_zones.xml", "0.date", "2005/06/01 18:30"},   // CEST
      {"dates_zones.xml", "1.date", "2005/06/01 19:30"},   // MET
      {"dates_zones.xml", "2.date", "2005/06/01 11:30"},   // JST
      {"dates_zones.xml", "3.date", "2005/06/01 11:30"},   // KST
      {"dates_zones.xml", "4.date", "2005/06/01 12:30"},   // HKT
      {"dates_zones.xml", "5.date", "2005/06/01 12:30"},   // SGT
      {"dates_zones.xml", "6.date", "2005/06/01 15:00"},   // IST
      {"dates_zones.xml", "7.date", "2005/06/02 00:30"},   // AST
      {"dates_zones.xml", "8.date", "2005/06/01 23:30"},   // ADT
      {"dates_zones.xml", "9.date", "2005/06/02 05:30"},   // AKST
      {"dates_zones.xml", "10.date", "2005/06/02 06:30"},  // HST
      {"dates_zones.xml", "11.date", "2005/06/01 08:30"},  // NZST
      {"dates_zones.xml", "12.date", "2005/06/01 18:30"},  // MEST
      {"dates_zones.xml", "13.date", "2005/06/01 19:30"},  // CET
      {"dates_zones.xml", "14.date", "2005/06/01 20:30"},  // Z
      {"dates_zones.xml", "15.date", "2005/06/01 21:30"},  // A: an hour west, as RFC 822 has it
      {"dates_zones.xml", "16.date", "2005/06/01 08:30"},  // Y: twelve hours east
      {"dates_zones.xml", "17.date", "2005/06/01 21:31"},  // GMT-01:01
      {"dates_zones.xml", "17.pubDate", "Wed, 01 Jun 2005 12:30:00 GMT-01:01"},
      {"dates_zones.xml", "18.date", "2012/02/13 14:28"},
      {"dates_zones.xml", "18.pubDate", "Mon, 13 Feb, 2012 06:28:00 UTC"},
      {"dates_zones.xml", "19.date", "2004/01/04 16:29"},  // asctime, no zone
      {"dates_zones.xml", "20.date", "2005/06/01 12:30"},  // GMT+8
      {"dates_zones.xml", "21.date", "2005/06/02 08:30"},  // m: twelve hours west
  });
}

// An item stored before entities were repaired comes back with another link;
// the merge must still know it.
TEST(RealWorldFeeds, ItemsStoredUnderTheirOldLinkStayKnown) {
  const std::string feed = Fixture("real_world/entities_netscape.xml");
  RssDoc stored;
  model::RssItem old;
  // This is the legacyLink that the entities table expects for item 0 of the same fixture; its
  // present link has an ampersand before b=2.
  old.link = "http://e.example/?a=1b=2";
  // Set by hand because the item is not built by the parser, whose items come with a hash matching
  // their link.
  old.linkHash = model::LinkHash(old.link);
  stored.items.push_back(old);

  RssDoc fresh;
  ASSERT_EQ(ParseFeed(feed, fresh, model::kUnlimitedItems), "");
  // MergeFeed returns the items that were new to the stored document. Item 0 has to be recognised
  // by its legacyLink, since its link and hash no longer equal the stored ones.
  const std::vector<model::RssItem> added = stored.MergeFeed(fresh, fresh.channel, fresh.items);
  // With the first item known, only the second may be left; a result of two would mean that
  // readers see the old article again as unread. The ASSERT also guards the access below.
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].link, "http://e.example/2");
}

}  // namespace
}  // namespace lanternix::fetch
