// The pre-pass that bounds nesting and resolves numeric character references.
#include "fetch/feed_markup_scan.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/xml_guard.h"

namespace lanternix::fetch {
namespace {

// Markup is passed through the scan that runs ahead of TinyXML, and either the refusal or the
// rewritten text is checked. The scan returns no value when elements nest too deeply, and
// otherwise the markup with its references and ampersands made fit for TinyXML. Its sense of what
// is a tag, comment, CDATA section or quoted value has to match TinyXML's, or the depth it counts
// would not be the depth the parser reaches.
std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// AppendUtf8 is handed in as the writer for resolved characters, so the output here is UTF-8.
bool Accepted(const std::string& markup) { return ScanFeedMarkup(markup, AppendUtf8).has_value(); }

TEST(ScanFeedMarkup, CountsOnlyTheNestingTinyXmlWouldReach) {
  const int over = platform::kMaxXmlNesting + 1;
  // In the rows with hidden end tags, a scan that took them for real ones would see the depth fall
  // back after each element and accept the text. The rows with tags inside comments, CDATA or
  // quotes test the reverse: counting those would refuse a flat document.
  const struct {
    const char* name;
    std::string markup;
    bool accepted;
  } cases[] = {
      {"at the limit", Repeat("<a>", platform::kMaxXmlNesting) + Repeat("</a>", platform::kMaxXmlNesting), true},
      {"one over the limit", Repeat("<a>", over) + Repeat("</a>", over), false},
      {"over the limit without end tags", Repeat("<a x='1'>", over), false},
      {"many siblings", Repeat("<a>text</a>", 10000), true},
      {"empty elements", Repeat("<a/>", 10000), true},
      {"empty elements with attributes", Repeat("<a b=\"/\" c='>'/>", 10000), true},
      {"tags inside comments", "<r><!--" + Repeat("<a>", over) + "--></r>", true},
      {"tags inside CDATA", "<r><![CDATA[" + Repeat("<a>", over) + "]]></r>", true},
      {"tags inside quoted attributes", "<r x='" + Repeat("<a>", over) + "'/>", true},
      {"tags inside unknown nodes", "<r>" + Repeat("<!DOCTYPE x <a>", over) + "</r>", true},
      {"end tags hidden in comments do not close", Repeat("<a><!--</a>-->", over), false},
      {"end tags hidden in CDATA do not close", Repeat("<a><![CDATA[</a>]]>", over), false},
      {"end tags hidden in attributes do not close", Repeat("<a x='</a>'>", over), false},
      {"end tags hidden in declarations do not close", Repeat("<a><?xml version='</a>'?>", over), false},
      {"slash and bracket in text do not close", Repeat("<a>/>", over), false},
      {"names starting with high bytes open elements", Repeat("<\xD6\xD0>", over), false},
      {"a less-than before a digit is no element", Repeat("<1>", over), true},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Accepted(row.markup), row.accepted);
  }
}

TEST(ScanFeedMarkup, ReplacesReferencesOnlyWhereTheyAreReferences) {
  // Only a complete reference to a valid character from 128 up is resolved, so &#128; becomes C2
  // 80 while &#65; stays. A surrogate, zero, a number above 10FFFF, a missing semicolon or a
  // capital X makes it malformed, and its ampersand is escaped so that the text survives as
  // written.
  const struct {
    const char* markup;
    const char* expected;
  } cases[] = {
      {"<t>&#x4E2D;&#25991;</t>", "<t>中文</t>"},
      {"<t>&#x10FFFF;&#128;</t>", "<t>\xF4\x8F\xBF\xBF\xC2\x80</t>"},
      {"<a href='&#x4E2D;' t=\"&#25991;\"/>", "<a href='中' t=\"文\"/>"},
      // ASCII and XML's named references stay for TinyXML to resolve.
      {"<t>&#65;&#x41;&amp;&lt;&gt;&quot;&apos;</t>", "<t>&#65;&#x41;&amp;&lt;&gt;&quot;&apos;</t>"},
      // Malformed ones, which TinyXML would drop or cut the text at, are kept as written.
      {"<t>&#;&#x;&#x4E2D &#X4E2D;&#xD800;&#x110000;&#99999999999;&#0;&</t>",
       "<t>&amp;#;&amp;#x;&amp;#x4E2D &amp;#X4E2D;&amp;#xD800;&amp;#x110000;&amp;#99999999999;&amp;#0;&amp;</t>"},
      {"<!-- &#x4E2D; --><![CDATA[&#x4E2D;]]>", "<!-- &#x4E2D; --><![CDATA[&#x4E2D;]]>"},
      {"<?xml version='&#x4E2D;'?><!DOCTYPE &#x4E2D;><r/>", "<?xml version='&#x4E2D;'?><r/>"},
      // Unterminated constructs run to the end without harm.
      {"<t>&#x4E2D", "<t>&amp;#x4E2D"},
      {"<!-- &#x4E2D;", "<!-- &#x4E2D;"},
      {"<a b='&#x4E2D;", "<a b='中"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.markup);
    const auto out = ScanFeedMarkup(row.markup, AppendUtf8);
    // Stops the test here, since reading a refused result below would be undefined.
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->markup, row.expected);
  }
}

TEST(ScanFeedMarkup, RepairsAmpersandsAndCutsTheDocumentType) {
  // The flag reports changed ampersands only, including HTML names turned into characters; cutting
  // the document type or guarding blanks leaves it false. A document type ends at its own closing
  // bracket, not at one inside a quoted value or comment, and without an end it takes the rest of
  // the text with it. A blank is written as &#32; only where text meets a tag inside mixed
  // content, not before the closing tag or between elements on separate lines.
  const struct {
    const char* markup;
    const char* expected;
    bool repaired;
  } cases[] = {
      {"<t>AT&T &amp; a&b</t>", "<t>AT&amp;T &amp; a&amp;b</t>", true},
      {"<t>Caf&eacute;&nbsp;&Omega;&euro;</t>", "<t>Café\u00A0Ω€</t>", true},
      {"<t>&foo; &lol9; &x1;</t>", "<t>&amp;foo; &amp;lol9; &amp;x1;</t>", true},
      {"<a href='?a=1&b=2&amp;c'/>", "<a href='?a=1&amp;b=2&amp;c'/>", true},
      // Names are case-sensitive and end at the first byte that is no letter or digit.
      {"<t>&EACUTE; &eacute &e-acute;</t>", "<t>&amp;EACUTE; &amp;eacute &amp;e-acute;</t>", true},
      {"<!-- & --><![CDATA[&]]><t>&amp;</t>", "<!-- & --><![CDATA[&]]><t>&amp;</t>", false},
      {"<!DOCTYPE rss [<!ELEMENT rss ANY>]><rss/>", "<rss/>", false},
      {"<!doctype r [<!ENTITY a \"]>\"><!-- ]> -->]>x<r/>", "x<r/>", false},
      {"<!DOCTYPE r [ never closed <r/>", "", false},
      // Blanks between text and markup survive TinyXML's trimming.
      {"<p>text <b>bold</b> more </p>", "<p>text&#32;<b>bold</b>&#32;more </p>", false},
      {"<p> t </p>\n  <q/>\n</r>", "<p> t </p>\n  <q/>\n</r>", false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.markup);
    const auto out = ScanFeedMarkup(row.markup, AppendUtf8);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->markup, row.expected);
    EXPECT_EQ(out->repairedAmpersand, row.repaired);
  }
  // Read as written, ampersands are TinyXML's again.
  const auto asWritten = ScanFeedMarkup("<t>AT&T &eacute;</t>", AppendUtf8, AmpersandRule::kAsWritten);
  ASSERT_TRUE(asWritten.has_value());
  // Under this rule the bare ampersand is not escaped and the HTML name is not resolved.
  EXPECT_EQ(asWritten->markup, "<t>AT&T &eacute;</t>");
}

}  // namespace
}  // namespace lanternix::fetch
