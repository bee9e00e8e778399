#include "model/xml_io.h"

#include <gtest/gtest.h>

#include <string>

namespace lanternix::model {
namespace {

// A text that ends inside a UTF-8 character once made TinyXML read past the
// end of its buffer; it must be refused as not well-formed, inside the buffer
// (run under AddressSanitizer or Valgrind to see the difference).
TEST(ParseXmlText, ATextEndingInsideACharacterIsRefusedWithoutOverRead) {
  const std::string reproducer = "<?xml version=\"1.0\" encoding=\"utf-8\"?><tree><favorite><name>\xF0";
  TiXmlDocument text;
  EXPECT_FALSE(ParseXmlText(text, reproducer));
  TiXmlDocument bytes;
  EXPECT_FALSE(ParseXmlBytes(bytes, reproducer));
}

TEST(ParseXmlText, NestingBeyondTheLimitIsRefusedAsDamaged) {
  std::string deep = "<?xml version=\"1.0\"?>";
  for (int i = 0; i < 200000; ++i) deep += "<group>";
  TiXmlDocument doc;
  EXPECT_FALSE(ParseXmlText(doc, deep));
  TiXmlDocument shallow;
  EXPECT_TRUE(ParseXmlText(shallow, "<?xml version=\"1.0\"?><tree><group><name>a</name></group></tree>"));
}

}  // namespace
}  // namespace lanternix::model
