/*
 * Checks conversion between UTF-8 and the program's code page, conversion between encodings given
 * by name, and the helpers that measure and cut code page text. Tables run valid text in both
 * directions and damaged text in one, comparing exact bytes. The helpers are tried on one string
 * that mixes characters of one, two and four bytes. The last test converts from several threads at
 * once and expects the same lossless round trip.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace lanternix::platform {
namespace {

// Characters outside GBK take four bytes, as in GB18030, so they survive both directions instead
// of turning into question marks.
TEST(CodePageTest, TextRoundTripsBetweenUtf8AndTheCodePage) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string codePage;
  };
  const Case cases[] = {
      {"ascii", "http://news.example/rss?a=1&b=2", "http://news.example/rss?a=1&b=2"},
      {"chinese name", "拓鲁羽帆宝阅读器", "\xCD\xD8\xC2\xB3\xD3\xF0\xB7\xAB\xB1\xA6\xD4\xC4\xB6\xC1\xC6\xF7"},
      {"mixed", "中文 RSS", "\xD6\xD0\xCE\xC4 RSS"},
      {"outside GBK: U+20000", "\xF0\xA0\x80\x80", "\x95\x32\x82\x36"},
      {"outside GBK: emoji", "新闻😀", "\xD0\xC2\xCE\xC5\x94\x39\xFC\x36"},
      {"euro sign", "€", "\xA2\xE3"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToCodePage(c.utf8), c.codePage);
    EXPECT_EQ(CodePageToUtf8(c.codePage), c.utf8);
  }
}

// Only what is truly broken is replaced. After 0x81 the space cannot be a second byte, so it is
// kept and gives "? x". In UTF-8 a cut sequence or an encoded surrogate becomes a single mark,
// whereas 0xFE 0xFF gives two.
TEST(CodePageTest, InvalidBytesBecomeQuestionMarksAndTheRestIsKept) {
  struct Case {
    const char* name;
    std::string input;
    bool fromCodePage;
    std::string expected;
  };
  const Case cases[] = {
      {"code page: 0xFF",
       "a\xFF"
       "b",
       true, "a?b"},
      {"code page: bad second byte keeps it", "\x81 x", true, "? x"},
      {"code page: lead byte at the end", "abc\xD6", true, "abc?"},
      {"code page: bad byte between characters", "\xD6\xD0\x80\xCE\xC4", true, "中?文"},
      {"utf-8: stray continuation byte",
       "a\x80"
       "b",
       false, "a?b"},
      {"utf-8: cut sequence inside text", "\xE4\xB8(", false, "?("},
      {"utf-8: surrogate", "x\xED\xA0\x80y", false, "x?y"},
      {"utf-8: 0xFE and 0xFF", "\xFE\xFF", false, "??"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string result = c.fromCodePage ? CodePageToUtf8(c.input) : Utf8ToCodePage(c.input);
    // Expected texts are written in UTF-8 for both directions, so those of the UTF-8 rows are
    // converted before comparing.
    const std::string expected = c.fromCodePage ? c.expected : Utf8ToCodePage(c.expected);
    EXPECT_EQ(result, expected);
  }
}

TEST(CodePageTest, ConvertsBetweenOtherEncodings) {
  EXPECT_EQ(ConvertEncoding("caf\xE9", "ISO-8859-1", "UTF-8"), std::optional<std::string>("café"));
  // A character the target cannot hold becomes one "?" however many bytes it has.
  EXPECT_EQ(ConvertEncoding("中a😀", "UTF-8", "ISO-8859-1"), std::optional<std::string>("?a?"));
  EXPECT_EQ(ConvertEncoding("\xD6\xD0"
                            "a",
                            "GB18030", "ISO-8859-1"),
            std::optional<std::string>("?a"));
  // An unknown encoding name on either side gives no result at all, unlike a character that cannot
  // be converted.
  EXPECT_EQ(ConvertEncoding("x", "NO-SUCH-ENCODING", "UTF-8"), std::nullopt);
  EXPECT_EQ(ConvertEncoding("x", "UTF-8", "NO-SUCH-ENCODING"), std::nullopt);
}

TEST(CodePageTest, CharacterLengthAndCuttingNeverSplitACharacter) {
  // "a", 中 (2 bytes), U+20000 (4 bytes), "b", then a lead byte at the end.
  const std::string text =
      "a\xD6\xD0\x95\x32\x82\x36"
      "b\xD6";
  // Indexed by byte position; the zeros mark bytes inside a character, which the loop does not ask
  // about. The lone lead byte at position 8 counts as 1, so a walk through the text still moves
  // on.
  const std::size_t lengths[] = {1, 2, 0, 4, 0, 0, 0, 1, 1};
  for (std::size_t pos : {0u, 1u, 3u, 7u, 8u}) {
    SCOPED_TRACE(pos);
    EXPECT_EQ(CharacterLength(text, pos), lengths[pos]);
  }
  EXPECT_EQ(CharacterLength(text, text.size()), 0u);
  EXPECT_FALSE(IsLeadByte(0x80));
  EXPECT_TRUE(IsLeadByte(0x81));
  EXPECT_TRUE(IsLeadByte(0xFE));
  EXPECT_FALSE(IsLeadByte(0xFF));

  struct Cut {
    std::size_t maxBytes;
    std::size_t kept;
  };
  // A limit of 6 keeps 3 bytes: "a" and the two-byte character fit, but the next needs four more
  // and would end at 7.
  const Cut cuts[] = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {6, 3}, {7, 7}, {8, 8}, {9, 9}, {100, 9}};
  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.maxBytes);
    EXPECT_EQ(CutWithoutSplitting(text, cut.maxBytes), std::string_view(text).substr(0, cut.kept));
  }
}

TEST(CodePageTest, ThreadsConvertAtTheSameTime) {
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    // Each thread writes only its own element of failures, which is read after the joins, so no
    // lock is needed. The factor 10000 keeps the threads' texts distinct, so a result mixed up
    // between threads shows as a mismatch.
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 2000; ++i) {
        const std::string utf8 = "频道" + std::to_string(t * 10000 + i) + "😀";
        if (CodePageToUtf8(Utf8ToCodePage(utf8)) != utf8) ++failures[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace lanternix::platform
