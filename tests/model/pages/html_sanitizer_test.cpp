// The description cleaner against hostile markup: what must go, and the
// ordinary markup and pictures that must stay.
#include "model/html_sanitizer.h"

#include <gtest/gtest.h>

#include <string>

namespace lanternix::model {
namespace {

// A pair of markup and the exact text that must come back for it. The whole string is compared, so
// a row also pins attribute order, quoting and the loading attribute that each picture gains.
struct Case {
  const char* input;
  const char* expected;
};

// The rows show different depths of removal. Script, iframe, object and svg go with everything
// inside them, while a form loses its input and button but leaves its own text "t". A link or
// picture with a refused address loses only that attribute, so the tag and the link text stay.
// Styles are judged one declaration at a time, ignoring case and spaces around the name: "
// POSITION : absolute ; color:red" becomes " color:red". When no declaration is left, the style
// attribute goes too.
TEST(HtmlSanitizerTest, RemovesActiveContent) {
  const Case cases[] = {
      {"a<script>alert(1)</script>b", "ab"},
      {"<SCRIPT SRC=http://x/y.js></SCRIPT>ok", "ok"},
      {"<img src=x onerror=alert(1)>", "<img loading=\"lazy\">"},
      {"<img src=\"http://h/p.png\" onerror=\"alert(1)\">", "<img src=\"http://h/p.png\" loading=\"lazy\">"},
      {"<a href=\"javascript:alert(1)\">x</a>", "<a>x</a>"},
      {"<a href=\"  JaVa&#x0A;script:alert(1)\">x</a>", "<a>x</a>"},
      {"<a href=\"java\tscript:alert(1)\">x</a>", "<a>x</a>"},
      {"<a href=\"vbscript:msgbox\">x</a>", "<a>x</a>"},
      {"<a href=\"file:///etc/passwd\">x</a>", "<a>x</a>"},
      {"<a href=\"data:text/html,<script>alert(1)</script>\">x</a>", "<a>x</a>"},
      {"<a href=\"/relative\">x</a>", "<a>x</a>"},
      {"<a href=\"//host/protocol-relative\">x</a>", "<a>x</a>"},
      {"<img src=\"file:///etc/passwd\">", "<img loading=\"lazy\">"},
      {"<img src=\"data:text/html;base64,PHNjcmlwdD4=\">", "<img loading=\"lazy\">"},
      {"<iframe src=\"http://h/\">in</iframe>after", "after"},
      {"<frameset><frame src=x></frameset>", ""},
      {"<object data=x><param name=a value=b>fallback</object>", ""},
      {"<embed src=x.swf>", ""},
      {"<applet code=x></applet>", ""},
      {"<meta http-equiv=\"refresh\" content=\"0;url=http://evil/\">", ""},
      {"<base href=\"http://evil/\">", ""},
      {"<link rel=stylesheet href=http://evil/x.css>", ""},
      {"<style>body{display:none}</style>t", "t"},
      {"<svg onload=alert(1)><circle/></svg>", ""},
      {"<math><mi xlink:href=\"javascript:alert(1)\">x</mi></math>", ""},
      {"<div onclick=\"alert(1)\" onmouseover=x>t</div>", "<div>t</div>"},
      {"<body onload=alert(1)>t", "t"},
      {"<form action=\"http://evil/\"><input name=a><button>b</button>t</form>", "t"},
      {"<div style=\"width:expression(alert(1))\">t</div>", "<div>t</div>"},
      {"<div style=\"background:url(javascript:alert(1))\">t</div>", "<div>t</div>"},
      {"<div style=\"-moz-binding:url(x)\">t</div>", "<div>t</div>"},
      {"<div style=\"behavior:url(x.htc)\">t</div>", "<div>t</div>"},
      {"<div style=\"w\\idth:exp\\ression(1)\">t</div>", "<div>t</div>"},
      {"<div style=\"color:e/**/xpression(1)\">t</div>", "<div>t</div>"},
      {"<p id=\"external\" name=\"block\">t</p>", "<p>t</p>"},
      {"<!--[if IE]><script>alert(1)</script><![endif]-->t", "t"},
      {"<noscript><img src=x onerror=alert(1)></noscript>", ""},
      {"<a href=\"http://h/\" target=\"_top\">x</a>", "<a href=\"http://h/\">x</a>"},
      {"</div></center><script>alert(1)</script>", ""},
      {"<p title=\"&quot;><script>alert(1)</script>\">t</p>",
       "<p title=\"&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\">t</p>"},
      {"&lt;script&gt;", "&lt;script&gt;"},
      // A link laid over the whole page loses what would lift it there.
      {"<a href=\"http://h/\" style=\"position:fixed;top:0;left:0;width:100%;height:100%;"
       "z-index:99999\">x</a>",
       "<a href=\"http://h/\" style=\"top:0;left:0;width:100%;height:100%\">x</a>"},
      {"<div style=\" POSITION : absolute ; color:red\">t</div>", "<div style=\" color:red\">t</div>"},
      {"<div style=\"z-Index:1\">t</div>", "<div>t</div>"},
  };
  for (const Case& c : cases) {
    // EXPECT_EQ lets the loop go on after a mismatch, so the trace is what tells which input
    // failed when several do.
    SCOPED_TRACE(c.input);
    EXPECT_EQ(SanitizeHtmlUtf8(c.input), c.expected);
  }
}

// Kept markup is still parsed and written anew, so the output may differ from the input without
// any loss. The table gains a tbody, bare attribute values gain quotes, open elements are closed,
// and a lone < or & is escaped. An unknown tag is dropped but its children stay. A data: address
// is accepted here because it holds a PNG picture; the same scheme with text/html is refused in
// the test above.
TEST(HtmlSanitizerTest, KeepsMarkupAndPictures) {
  const Case cases[] = {
      {"plain text", "plain text"},
      {"<p>One <b>bold</b> <i>it</i><br>two</p>", "<p>One <b>bold</b> <i>it</i><br>two</p>"},
      {"<a href=\"https://h/p?a=1&amp;b=2\" title=\"t\">x</a>",
       "<a href=\"https://h/p?a=1&amp;b=2\" title=\"t\">x</a>"},
      {"<img src=\"http://h/a.jpg\" width=\"100\" alt=\"pic\">",
       "<img src=\"http://h/a.jpg\" width=\"100\" alt=\"pic\" loading=\"lazy\">"},
      {"<img src=\"data:image/png;base64,iVBORw0KGgo=\">",
       "<img src=\"data:image/png;base64,iVBORw0KGgo=\" loading=\"lazy\">"},
      {"<table border=1><tr><td colspan=2>c</td></tr></table>",
       "<table border=\"1\"><tbody><tr><td colspan=\"2\">c</td></tr></tbody></table>"},
      {"<font color=red face=\"SimSun\">f</font>", "<font color=\"red\" face=\"SimSun\">f</font>"},
      {"<div style=\"color:red; margin: 2px\">t</div>", "<div style=\"color:red; margin: 2px\">t</div>"},
      {"<custom-tag>inner <em>text</em></custom-tag>", "inner <em>text</em>"},
      {"<p>unclosed <b>bold", "<p>unclosed <b>bold</b></p>"},
      {"a < b & c", "a &lt; b &amp; c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(SanitizeHtmlUtf8(c.input), c.expected);
  }
}

// SanitizeHtml takes and returns code page bytes, unlike the UTF-8 function used by the other
// tests. The script tag directly follows a two-byte character, so a conversion that misjudged
// where that character ends would damage the text or the tag.
TEST(HtmlSanitizerTest, CodePageTextSurvivesTheRoundTrip) {
  // "新闻<script>" with 新闻 in GBK: the Chinese text stays byte for byte.
  const std::string gbk = "\xD0\xC2\xCE\xC5<script>x</script><b>\xD0\xC2</b>";
  EXPECT_EQ(SanitizeHtml(gbk), "\xD0\xC2\xCE\xC5<b>\xD0\xC2</b>");
}

// Misnested links can leave a link inside a link in gumbo's tree; written out,
// the browser would read another page. The inner one keeps its text only, and
// cleaning the result again changes nothing.
TEST(HtmlSanitizerTest, NoLinkIsWrittenInsideALink) {
  // Each of the twelve links opens inside a new div while the links before it are still unclosed.
  std::string misnested;
  for (int i = 0; i < 12; ++i) misnested += "<div><a href=\"http://h/" + std::to_string(i) + "\">x";
  // Here the second link is separated from the still open first one by ten blocks, instead of one
  // block for each link.
  std::string acrossBlocks = "<a href=\"http://h/\">";
  for (int i = 0; i < 10; ++i) acrossBlocks += "<div>";
  acrossBlocks += "<a href=\"http://h/2\">x";
  for (const std::string& html : {misnested, acrossBlocks}) {
    SCOPED_TRACE(html);
    const std::string once = SanitizeHtmlUtf8(html);
    // The counter is unsigned on purpose of the check below: an end tag without a start tag wraps
    // it from 0 to the largest value, which fails the limit of 1 just as a nested link does.
    std::size_t open = 0;
    for (std::size_t at = 0; at < once.size(); ++at) {
      // The character after "<a" must be a space or ">", otherwise a tag such as <abbr> would
      // count as a link. Reading it is within bounds even at the end of the text, where a string
      // yields a null character.
      if (once.compare(at, 2, "<a") == 0 && (once[at + 2] == ' ' || once[at + 2] == '>')) ++open;
      if (once.compare(at, 4, "</a>") == 0) --open;
      // Checked at each position, since a count taken only at the end would be 0 for nested links
      // that are properly closed.
      ASSERT_LE(open, 1u) << once;
    }
    EXPECT_EQ(SanitizeHtmlUtf8(once), once);
  }
}

// The result has no tag at all, rather than a tree cut off at some depth: 5000 unclosed div
// elements around one letter give just the letter. The depth at which this begins is not fixed by
// the test.
TEST(HtmlSanitizerTest, DeepNestingIsShownAsPlainText) {
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "<div>";
  deep += "x";
  EXPECT_EQ(SanitizeHtmlUtf8(deep), "x");
}

}  // namespace
}  // namespace lanternix::model
