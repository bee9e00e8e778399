#include "platform/xml_guard.h"

#include <gtest/gtest.h>

#include <string>

namespace lanternix::platform {
namespace {

std::string Nested(int levels) {
  std::string text;
  for (int i = 0; i < levels; ++i) text += "<a>";
  for (int i = 0; i < levels; ++i) text += "</a>";
  return text;
}

struct NestingCase {
  const char* trace;
  std::string markup;
  int limit;
  bool within;
};

TEST(XmlNestingWithin, CountsOnlyWhatTinyXmlTakesForElements) {
  const NestingCase cases[] = {
      {"flat document", "<?xml version=\"1.0\"?><tree><a/><b>x</b></tree>", 2, true},
      {"one level too deep", "<a><b><c/></b></a>", 1, false},
      {"empty elements do not nest", "<a><b/><b/><b/></a>", 1, true},
      {"closed siblings do not add up", "<a><b></b><b></b></a>", 2, true},
      {"tags inside comments are text", "<a><!-- <b><c><d> --></a>", 1, true},
      {"tags inside CDATA are text", "<a><![CDATA[<b><c><d>]]></a>", 1, true},
      {"quoted > in an attribute", "<a title=\"x>y\"><b/></a>", 1, true},
      {"internal subset holding >", "<!DOCTYPE rss [<!ELEMENT rss ANY>]><rss><c/></rss>", 1, true},
      {"quoted ] and > in the subset", "<!DOCTYPE r [<!ENTITY e \"]>\">]><r><c><d/></c></r>", 1, false},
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

TEST(PaddedForTinyXml, KeepsTheTextAndEndsInZeroBytes) {
  const std::string text = "<tree><name>\xF0";
  const std::string padded = PaddedForTinyXml(text);
  ASSERT_EQ(padded.size(), text.size() + kTinyXmlPadding);
  EXPECT_EQ(padded.substr(0, text.size()), text);
  EXPECT_EQ(padded.find_first_not_of('\0', text.size()), std::string::npos);
}

}  // namespace
}  // namespace lanternix::platform
