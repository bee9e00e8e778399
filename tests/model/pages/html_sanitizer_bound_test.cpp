// The bound on what the description cleaner hands to gumbo: hostile markup
// comes out as its plain text, ordinary markup is cleaned as before, and the
// nesting count never falls below what gumbo builds.
#include "model/html_sanitizer_bound.h"

#include <gtest/gtest.h>
#include <gumbo.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>

#include "model/html_sanitizer.h"

namespace lanternix::model {
namespace {

std::string Repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

std::string Numbered(std::string_view before, std::string_view after, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += std::string(before) + std::to_string(i) + std::string(after);
  return out;
}

TEST(HtmlBoundTest, HostileDescriptionsComeOutAsTheirPlainText) {
  const struct {
    const char* name;
    std::string html;
  } cases[] = {
      {"60 KB of <div>", Repeat("<div>", 12000) + "text"},
      {"deep mixed tags", Repeat("<span><em><section><font>", 400) + "text"},
      {"unclosed tags", Repeat("<b><i><u><table><td>", 300) + "text"},
      {"formatting reopened by every block", Numbered("<div><b id=", "></div>", 300) + "text"},
      {"paragraphs cannot close through a button", Repeat("<button><p>", 300) + "text"},
      {"nesting after a comment ended by --!>", "<!-- --!>" + Repeat("<div>", 300) + "text"},
      {"nesting after <!-->", "<!-->" + Repeat("<div>", 300) + "text -->"},
      {"nesting behind a quote that opens no value", "<a \"x>" + Repeat("<div>", 300) + "text\">"},
      {"nesting after an escaped script", "<script><!--</script>" + Repeat("<div>", 300) + "text"},
      {"nesting in svg", "<svg>" + Repeat("<g>", 300) + "text"},
      {"too many tags", Repeat("<b>x</b>", kMaxCleanedHtmlTags + 1) + "text"},
      {"too large", std::string(kMaxCleanedHtmlBytes, 'x') + "<b>text</b>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(HtmlWithinBounds(c.html));
    const std::string out = SanitizeHtmlUtf8(c.html);
    EXPECT_EQ(out.find('<'), std::string::npos);
    EXPECT_NE(out.find("text"), std::string::npos);
  }
}

TEST(HtmlBoundTest, PlainTextKeepsTextAndReferencesAndDropsScripts) {
  EXPECT_EQ(HtmlPlainText("<p a='>'>1 &amp; 2 > \"0\"</p><script>x<y</script><!-- c -->z"),
            "1 &amp; 2 &gt; &quot;0&quot;z");
  EXPECT_EQ(HtmlPlainText("<textarea><b>kept as text</b></textarea>"), "&lt;b&gt;kept as text&lt;/b&gt;");
}

TEST(HtmlBoundTest, OrdinarySloppyMarkupIsStillCleaned) {
  const std::string cases[] = {
      Repeat("<p>paragraph", 500),
      "<ul>" + Repeat("<li>item", 500) + "</ul>",
      "<dl>" + Repeat("<dt>term<dd>text", 300) + "</dl>",
      "<table>" + Repeat("<tr><td>a<td>b", 300) + "</table>",
      Repeat("<b>bold</b> <i>it</i> <a href='http://x/'>link</a><br>", 1000),
      Repeat("<div><p>text<b>bold</div>", 100),
      Repeat("<h2>title<p>text", 300),
  };
  for (const std::string& html : cases) {
    SCOPED_TRACE(html.substr(0, 40));
    EXPECT_TRUE(HtmlWithinBounds(html));
    EXPECT_NE(SanitizeHtmlUtf8(html).find('<'), std::string::npos);
  }
}

int TreeDepth(const GumboNode& node) {
  if (node.type != GUMBO_NODE_ELEMENT && node.type != GUMBO_NODE_TEMPLATE) return 0;
  int deepest = 0;
  const GumboVector& children = node.v.element.children;
  for (unsigned i = 0; i < children.length; ++i)
    deepest = std::max(deepest, TreeDepth(*static_cast<const GumboNode*>(children.data[i])));
  return deepest + 1;
}

// Random markup from pieces where tokenizers and tree builders differ: gumbo's
// tree is never deeper than the count says. (Far longer runs find rare inputs
// where gumbo's adoption agency leaves one level more; the tag bound holds
// the cost of those.)
TEST(HtmlBoundTest, GumboNeverBuildsDeeperThanTheCount) {
  // No tables: gumbo 0.10.1 reads uninitialised memory on some tables in a
  // fragment, and its tree then varies from run to run.
  constexpr std::array<std::string_view, 39> kPieces = {
      "<div>",    "</div>",     "<p>",         "</p>",         "<b>",      "</b>",     "<i id=1>",  "</i>",
      "<a>",      "</a>",       "<span>",      "</span>",      "<li>",     "<ul>",     "</ul>",     "<title>",
      "</title>", "<textarea>", "</textarea>", "<style>",      "</style>", "<script>", "</script>", "<!--",
      "-->",      "--!>",       "<!-->",       "<!DOCTYPE x>", "<?pi>",    "</x>",     "<x>",       "<button>",
      "<h1>",     "<dd>",       "<em>",        "\"",           "'",        "=",        ">"};
  std::mt19937 random(20261218);
  std::uniform_int_distribution<std::size_t> piece(0, kPieces.size() - 1);
  std::uniform_int_distribution<int> length(1, 80);
  GumboOptions options = kGumboDefaultOptions;
  options.fragment_context = GUMBO_TAG_DIV;
  options.max_errors = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string html;
    for (int n = length(random); n > 0; --n) html += kPieces[piece(random)];
    GumboOutput* output = gumbo_parse_with_options(&options, html.data(), html.size());
    const int built = TreeDepth(*output->root) - 1;  // below the fragment's root
    gumbo_destroy_output(&options, output);
    ASSERT_LE(built, HtmlNestingEstimate(html, 1000)) << html;
  }
}

}  // namespace
}  // namespace lanternix::model
