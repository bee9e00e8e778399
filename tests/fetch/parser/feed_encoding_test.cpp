// How feed bytes become code-page text: declared encodings, conversions and
// numeric character references.
#include "fetch/feed_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "fetch/feed_codepage_table.h"
#include "fetch/feed_markup_scan.h"
#include "parser_test_support.h"

namespace lanternix::fetch {
namespace {

using namespace lanternix::fetch::testing;

// Feed bytes go through the whole parser here, and the steps behind it are also tried alone: the
// look at the declaration, the choice of encoding and the table that turns UTF-8 into code-page
// bytes. Parsed text is held in the code page, so expectations either pass through Utf8 or compare
// raw bytes. The built feed puts a link after the title, which shows whether parsing got past a
// difficult title. The table is measured against platform::Utf8ToCodePage and must give the same
// bytes.
std::string FeedWithTitle(const std::string& declaration, const std::string& title) {
  return declaration + "<rss><channel><title>" + title + "</title><link>end</link></channel></rss>";
}

std::string Declared(const std::string& encoding) { return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>"; }

TEST(FeedEncoding, ConvertsEveryEncodingIconvKnowsToTheCodePage) {
  const struct {
    const char* encoding;
    const char* titleUtf8;
  } cases[] = {
      {"iso-8859-1", "Café crème"}, {"windows-1252", "€ 5 – „quoted“"},
      {"big5", "中文新聞"},         {"Shift_JIS", "日本語"},
      {"UTF-8", "中文 ☃"},          {"utf8", "中文"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.encoding);
    // The title is first encoded into the row's encoding, so the table can stay readable UTF-8 and
    // the parser has to undo this step.
    const auto encoded = platform::ConvertEncoding(row.titleUtf8, "UTF-8", row.encoding);
    ASSERT_TRUE(encoded.has_value());
    const Parsed parsed = Parse(FeedWithTitle(Declared(row.encoding), *encoded));
    ASSERT_EQ(parsed.result, "");
    EXPECT_EQ(Utf8(parsed.doc.channel[model::kChannelTitle]), row.titleUtf8);
    // The link follows the title, so it is lost if the conversion stops early.
    EXPECT_EQ(parsed.doc.channel[model::kChannelLink], "end");
  }
}

TEST(FeedEncoding, KeepsTheBytesOfCodePageAndUnknownEncodings) {
  const std::string bytes = "\xD6\xD0\xCE\xC4\x81\x30\x81\x30";  // 中文 and a four-byte character
  // Bytes already in the code page need no conversion, and a name the converter does not know,
  // even one shaped like a path, leaves them alone too.
  for (const char* encoding : {"gb2312", "GBK", "gb18030", "x-unknown-charset", "../../etc/x"}) {
    SCOPED_TRACE(encoding);
    const Parsed parsed = Parse(FeedWithTitle(Declared(encoding), bytes));
    ASSERT_EQ(parsed.result, "");
    EXPECT_EQ(parsed.doc.channel[model::kChannelTitle], bytes);
  }
}

TEST(FeedEncoding, TurnsNumericReferencesIntoCodePageCharacters) {
  // Hexadecimal and decimal forms are mixed: 25991 is 0x6587, the second character of the expected
  // text. U+1F600 lies above the basic plane and so needs a four-byte code-page form.
  const char* references = "&#x4E2D;&#25991;&#65;&#x1F600;&#xe9;";
  const std::string expected = platform::Utf8ToCodePage("中文A😀é");
  for (const char* declaration : {"<?xml version=\"1.0\" encoding=\"gb2312\"?>", "", "<?xml version=\"1.0\"?>"}) {
    SCOPED_TRACE(declaration);
    const Parsed parsed = Parse(FeedWithTitle(declaration, references));
    ASSERT_EQ(parsed.result, "");
    EXPECT_EQ(parsed.doc.channel[model::kChannelTitle], expected);
  }
  // In an attribute as well, and a GBK character written out stays as it is.
  const Parsed atom = Parse(Declared("gbk") + "<feed><entry><link href=\"http://a/&#x4E2D;\xCE\xC4\"/></entry></feed>");
  ASSERT_EQ(atom.doc.items.size(), 1u);
  // D6 D0 comes from the reference and CE C4 from the bytes written in the feed, so both paths
  // must end in the same encoding.
  EXPECT_EQ(atom.doc.items[0].link, "http://a/\xD6\xD0\xCE\xC4");
}

TEST(FeedEncoding, ReplacesInvalidUtf8WithoutLosingTheRestOfTheFeed) {
  // The literal is split after \xFF because a hex escape would otherwise take the following b as
  // another digit.
  const Parsed parsed = Parse(FeedWithTitle(Declared("utf-8"),
                                            "a\xFF"
                                            "b\xE4\xB8"));
  ASSERT_EQ(parsed.result, "");
  // The two bytes of the cut-off character at the end give one question mark, not two.
  EXPECT_EQ(parsed.doc.channel[model::kChannelTitle], "a?b?");
  EXPECT_EQ(parsed.doc.channel[model::kChannelLink], "end");
}

TEST(FeedEncoding, FollowsTinyXmlWhenTheQuickLookMisreadsTheDeclaration) {
  // "encoding" inside another attribute's value: TinyXML sees no encoding, so
  // the feed is UTF-8 although a naive look would find gbk.
  const Parsed parsed = Parse(FeedWithTitle("<?xml version='1.0' x='encoding=\"gbk\"'?>", "中文"));
  ASSERT_EQ(parsed.result, "");
  EXPECT_EQ(Utf8(parsed.doc.channel[model::kChannelTitle]), "中文");
}

TEST(CodePageTable, AgreesWithIconvOnEveryCharacterOfTheBasicPlane) {
  std::string all;
  // Surrogates are left out because they are no characters and have no valid UTF-8 form.
  for (char32_t c = 1; c < 0x10000; ++c)
    if (c < 0xD800 || c > 0xDFFF) AppendUtf8(c, all);
  std::string fromTable = "kept:";
  ASSERT_TRUE(AppendCodePageFromTable(all, fromTable));
  EXPECT_EQ(fromTable, "kept:" + platform::Utf8ToCodePage(all));
}

// The workers fill the table's blocks as their feeds need them, at once.
TEST(CodePageTable, GivesIconvsBytesWhileThreadsFillItTogether) {
  std::string all;
  for (char32_t c = 0x80; c < 0x10000; ++c)
    if (c < 0xD800 || c > 0xDFFF) AppendUtf8(c, all);
  // Worked out on this thread before the workers start, so only the table is filled concurrently.
  const std::string expected = platform::Utf8ToCodePage(all);
  std::string results[3];
  std::vector<std::thread> threads;
  // Each thread writes its own string and only reads the shared input. The dropped return value is
  // not missed: a refusal leaves the string empty, which fails the comparison below.
  for (std::string& result : results) threads.emplace_back([&all, &result] { AppendCodePageFromTable(all, result); });
  for (std::thread& thread : threads) thread.join();
  for (const std::string& result : results) EXPECT_EQ(result, expected);
}

TEST(CodePageTable, LeavesWhatItLacksToIconv) {
  const char* cases[] = {
      "\xF0\x9F\x98\x80",  // a four-byte character
      "ab\xFF",            // an invalid byte
      "\xE4\xB8",          // a character cut off
      "\xC0\xAF",          // an overlong form
      "\xED\xA0\x80",      // a surrogate
      "\xE4\xB8\x41",      // a lead byte followed by ASCII
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    // On refusal the output must be untouched, so that the caller can convert the whole text
    // another way without first removing half a result.
    std::string out = "kept";
    EXPECT_FALSE(AppendCodePageFromTable(text, out));
    EXPECT_EQ(out, "kept");
  }
}

TEST(ChooseFeedEncoding, DecidesByTheDeclaredName) {
  using Kind = FeedEncodingKind;
  // A missing declaration and one without an encoding count the same. So does utf-16, since a
  // declaration that can be read byte by byte is not in UTF-16, and so does a name nobody knows.
  const struct {
    std::optional<std::string> declared;
    Kind kind;
  } cases[] = {
      {std::nullopt, Kind::kUndeclared},
      {"", Kind::kUndeclared},
      {"utf-8", Kind::kUtf8},
      {"UTF-8", Kind::kUtf8},
      {"Utf-8-sig", Kind::kUtf8},
      {"utf8", Kind::kUtf8},
      {"GB2312", Kind::kCodePage},
      {"gbk", Kind::kCodePage},
      {"GB18030", Kind::kCodePage},
      {"gb_2312-80", Kind::kCodePage},
      {"iso-8859-1", Kind::kOther},
      {"big5", Kind::kOther},
      {"utf-16", Kind::kUndeclared},
      {"x-no-such-charset", Kind::kUndeclared},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.declared.value_or("(no declaration)"));
    EXPECT_EQ(ChooseFeedEncoding(row.declared).kind, row.kind);
  }
}

TEST(PeekDeclaredEncoding, ReadsTheOpeningDeclaration) {
  // No value means that the text does not open with a declaration, while an empty string means
  // that it does but names no quoted encoding. A byte order mark or blanks may come first, a
  // comment may not.
  const struct {
    const char* text;
    std::optional<std::string> expected;
  } cases[] = {
      {"<?xml version='1.0' encoding='GB2312'?><rss/>", "GB2312"},
      {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding = \"Big5\" ?>", "Big5"},
      {" \r\n<?xml version=\"1.0\"?><rss/>", ""},
      {"<?xml-stylesheet href='a.xsl'?><rss/>", ""},
      {"<?xml encoding=gbk?>", ""},
      {"<rss/>", std::nullopt},
      {"<!-- c --><?xml version='1.0' encoding='gbk'?>", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(PeekDeclaredEncoding(row.text), row.expected);
  }
}

}  // namespace
}  // namespace lanternix::fetch
