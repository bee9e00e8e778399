/*
 * Holds the nesting count of the XML guard against what TinyXML really parses, which differs from
 * the XML rules in where comments, quotes and document types end. Hand-written cases pin the known
 * differences, and a generated test compares the count with the depth of the tree TinyXML builds
 * from the same text. The reading, detected or single bytes, must be the same on both sides,
 * because it decides how many bytes the parser steps over at a time. The last tests cover large
 * input and the zero padding that text gets before it is parsed.
 */
#include "platform/xml_guard.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>

namespace lanternix::platform {
namespace {

std::string Repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Three levels give three opening tags followed by three closing ones, so the depth is exactly the
// number passed in.
std::string Nested(int levels) { return Repeat("<a>", levels) + Repeat("</a>", levels); }

// The limit is the deepest nesting still accepted: a depth equal to it is within, one more is not.
struct NestingCase {
  const char* trace;
  std::string markup;
  int limit;
  bool within;
};

TEST(XmlNestingWithin, CountsOnlyWhatTinyXmlTakesForElements) {
  // An empty element opens no level here. With c empty inside b inside a, the count is 2, which is
  // over the limit of 1, while an a holding three empty b elements counts 1 and passes. A tag cut
  // off before its end adds nothing either.
  const NestingCase cases[] = {
      {"flat document", "<?xml version=\"1.0\"?><tree><a/><b>x</b></tree>", 2, true},
      {"one level too deep", "<a><b><c/></b></a>", 1, false},
      {"empty elements do not nest", "<a><b/><b/><b/></a>", 1, true},
      {"closed siblings do not add up", "<a><b></b><b></b></a>", 2, true},
      {"tags inside comments are text", "<a><!-- <b><c><d> --></a>", 1, true},
      {"tags inside CDATA are text", "<a><![CDATA[<b><c><d>]]></a>", 1, true},
      {"quoted > in an attribute", "<a title=\"x>y\"><b/></a>", 1, true},
      {"internal subset holding >", "<!DOCTYPE rss [<!ELEMENT rss ANY>]><rss><c/></rss>", 1, true},
      // TinyXML ends the document type at `"]>` and stops at the text after it.
      {"quoted ] and > in the subset", "<!DOCTYPE r [<!ENTITY e \"]>\">]><r><c><d/></c></r>", 1, true},
      {"200,000 levels", Nested(200000), kMaxXmlNesting, false},
      {"exactly the limit", Nested(kMaxXmlNesting), kMaxXmlNesting, true},
      {"one past the limit", Nested(kMaxXmlNesting + 1), kMaxXmlNesting, false},
      {"unterminated tag", "<a><b", 1, true},
  };
  for (const NestingCase& c : cases) {
    SCOPED_TRACE(c.trace);
    EXPECT_EQ(XmlNestingWithin(c.markup, c.limit), c.within);
  }
}

// Deep nesting placed where an XML-rules reader would still be inside a
// construct, while TinyXML has already left it and parses the elements.
TEST(XmlNestingWithin, SeesDeepNestingBehindEveryConstructTinyXmlEndsEarly) {
  // 300 levels against a limit of 256. A walk that took them for part of a comment, quote or
  // document type would count next to nothing and answer true, so false proves they were seen.
  const std::string deep = Repeat("<a>", 300);
  const NestingCase cases[] = {
      {"quoted > in a document type", "<!DOCTYPE x \"...>" + deep + "\">", 256, false},
      {"subset holding > ", "<!DOCTYPE x [ <!ENTITY e 'v'>" + deep + "]>", 256, false},
      {"document type inside an element", "<r><!DOCTYPE x \"a>" + deep + "\"></r>", 256, false},
      {"processing instruction with quoted >", "<r><?pi a=\"b>" + deep + "\"?></r>", 256, false},
      {"declaration value holding > and a comment opener", "<?xml version=\"> <!--\"?><r>" + deep + "--></r>", 256,
       false},
      {"multi-byte lead byte eats a comment opener",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?><r>\xE4<!--" + deep + "--></r>", 256, false},
      {"multi-byte lead byte eats a closing quote", "\xEF\xBB\xBF<r x=\"\xE4\"><!--\">" + deep + "--></r>", 256, false},
      {"numeric reference running to its semicolon", "<r>&#x<!--x;" + deep + "--></r>", 256, false},
  };
  for (const NestingCase& c : cases) {
    SCOPED_TRACE(c.trace);
    EXPECT_EQ(XmlNestingWithin(c.markup, c.limit), c.within);
  }
}

// A lead byte only skips bytes when TinyXML reads UTF-8: in the legacy
// reading, the comment after it hides the elements.
TEST(XmlNestingWithin, SteppingFollowsTheReadingTinyXmlIsGiven) {
  const std::string text = "<r>\xE4<!--" + Repeat("<a>", 10) + "--></r>";
  // The limit of 100 lies far above the 11 levels in the text, so the count is not cut short.
  const auto open = [](const std::string& markup, TinyXmlReading reading) {
    return TinyXmlNestingOf(markup, 100, reading).open;
  };
  // 0xE4 announces a three-byte character and swallows the next two bytes, the start of the
  // comment opener. The ten elements then count on top of r and make 11. Read as single bytes, the
  // comment stays whole and only r is left.
  EXPECT_EQ(open("\xEF\xBB\xBF" + text, TinyXmlReading::kDetect), 11);
  EXPECT_EQ(open(text, TinyXmlReading::kDetect), 1);
  EXPECT_EQ(open("<?xml version='1.0' encoding='GB2312'?>" + text, TinyXmlReading::kDetect), 1);
  EXPECT_EQ(open("<?xml version='1.0'?>" + text, TinyXmlReading::kDetect), 11);
  EXPECT_EQ(open("<?xml version='1.0'?>" + text, TinyXmlReading::kSingleBytes), 1);
}

// The text with its bytes outside printable ASCII as \xNN, for the trace.
std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // Plain char may be signed; without the cast, 0xE4 could turn negative and index outside the
    // digits. As it is, 0xE4 splits into 14 and 4 and prints as E4. Backslashes are escaped too,
    // so the output has one meaning.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= ' ' && byte < 0x7F && c != '\\') {
      out += c;
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

// Elements add one level, while the document, text and comments add none. An empty element does
// count here, so an a holding an empty c has depth 2. The recursion stays shallow because a
// generated text has at most 60 pieces.
int DomDepth(const TiXmlNode& node) {
  int deepest = 0;
  for (const TiXmlNode* child = node.FirstChild(); child; child = child->NextSibling())
    deepest = std::max(deepest, DomDepth(*child));
  return deepest + (node.ToElement() ? 1 : 0);
}

// Random documents built from the pieces where readers disagree: the count
// is exactly as deep as the tree TinyXML builds, up to where it stops.
TEST(TinyXmlNestingDepth, AgreesWithTinyXmlOnGeneratedDocuments) {
  // Many pieces leave a quote, subset, comment or reference open, so the pieces that happen to
  // follow decide where it ends.
  constexpr std::array<std::string_view, 44> kPieces = {"<a>",
                                                        "</a>",
                                                        "<b x='1'>",
                                                        "</b>",
                                                        "<c/>",
                                                        "<d y=\"",
                                                        "<e z='",
                                                        "<f g=h>",
                                                        "</f>",
                                                        "<!DOCTYPE x \"",
                                                        "<!DOCTYPE y [",
                                                        "]>",
                                                        "\">",
                                                        "<!--",
                                                        "-->",
                                                        "<![CDATA[",
                                                        "]]>",
                                                        "<?xml version='1.0' encoding='utf-8'?>",
                                                        "<?xml encoding=\"gbk\"?>",
                                                        "<?XML standalone='",
                                                        "<?pi ",
                                                        "?>",
                                                        "&#x",
                                                        "&#",
                                                        ";",
                                                        "x;",
                                                        "#;",
                                                        "&amp;",
                                                        "&lt;",
                                                        "\xE4",
                                                        "\xC3",
                                                        "\xF0",
                                                        "\xEF\xBB\xBF",
                                                        "\"",
                                                        "'",
                                                        " ",
                                                        "\n",
                                                        "text",
                                                        "<",
                                                        ">",
                                                        "=",
                                                        "/",
                                                        "</",
                                                        "<_:n.-1>"};
  // The fixed seed repeats the same documents from run to run, so a failure can be reproduced.
  std::mt19937 random(20261218);
  std::uniform_int_distribution<std::size_t> piece(0, kPieces.size() - 1);
  std::uniform_int_distribution<int> length(1, 60);
  for (int round = 0; round < 40000; ++round) {
    std::string text;
    for (int n = length(random); n > 0; --n) text += kPieces[piece(random)];
    for (const TiXmlEncoding encoding : {TIXML_ENCODING_UNKNOWN, TIXML_ENCODING_LEGACY}) {
      const auto reading = encoding == TIXML_ENCODING_LEGACY ? TinyXmlReading::kSingleBytes : TinyXmlReading::kDetect;
      TiXmlDocument doc;
      // A text may end in a lead byte, and the padding gives the parser zero bytes to step onto.
      // Parse errors are not checked, because the tree built up to that point is what gets
      // compared. The temporary string lives until Parse returns.
      doc.Parse(PaddedForTinyXml(text).c_str(), nullptr, encoding);
      // Takes levels rather than open, since the tree depth includes empty elements. The limit of
      // 1000 is out of reach for 60 pieces.
      const int counted = TinyXmlNestingOf(text, 1000, reading).levels;
      const int built = DomDepth(doc);
      SCOPED_TRACE(Escaped(text) + (encoding == TIXML_ENCODING_LEGACY ? " (legacy)" : ""));
      // Stops at the first disagreement, with the escaped text in the trace, instead of repeating
      // it over thousands of rounds.
      ASSERT_EQ(built, counted);
    }
  }
}

TEST(XmlNestingWithin, RefusesEarlyAndReadsTheTextOnce) {
  // 180 KB behind a document type that an XML-rules reader would skip whole;
  // a quadratic walk would take minutes here.
  const std::string text = "<!DOCTYPE x \"a>" + Repeat("<a>x", 45000) + "\">";
  // TinyXML leaves the document type at the quoted bracket, so the elements behind it are real and
  // pass the default limit.
  EXPECT_FALSE(XmlNestingWithin(text));
  // About 420,000 bytes that never go deeper than two levels, so the walk cannot stop early and
  // has to deal with every reference on the way.
  const std::string flat = "<r>" + Repeat("<a>&#x41;&amp;&#;</a>", 20000) + "</r>";
  EXPECT_TRUE(XmlNestingWithin(flat));
}

TEST(PaddedForTinyXml, KeepsTheTextAndEndsInZeroBytes) {
  // Ends in the lead byte of a four-byte character whose other three bytes are absent.
  const std::string text = "<tree><name>\xF0";
  const std::string padded = PaddedForTinyXml(text);
  ASSERT_EQ(padded.size(), text.size() + kTinyXmlPadding);
  EXPECT_EQ(padded.substr(0, text.size()), text);
  // No position is found only if everything behind the text is zero.
  EXPECT_EQ(padded.find_first_not_of('\0', text.size()), std::string::npos);
}

}  // namespace
}  // namespace lanternix::platform
