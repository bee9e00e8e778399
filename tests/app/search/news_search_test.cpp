/*
 * Checks how a keyword in code-page bytes is escaped for a query, and how the address and the
 * channel for a news search are built from it.
 */
#include "app/news_search.h"

#include <gtest/gtest.h>

#include "platform/codepage.h"

namespace lanternix::app {
namespace {

TEST(NewsSearch, TheKeywordIsEscapedByteForByteInTheCodePage) {
  struct Case {
    const char* trace;
    std::string keyword;  // code page
    const char* escaped;
  };
  // Escaping works on bytes, not characters: two Chinese characters are four GBK bytes and give
  // four escapes.
  const Case cases[] = {
      {"letters and digits stay", "Linux2024", "Linux2024"},
      {"a space becomes plus", "open source", "open+source"},
      {"reserved bytes are escaped", "a&b=c%d", "a%26b%3Dc%25d"},
      {"Chinese in GBK, upper-case hex", platform::Utf8ToCodePage("新闻"), "%D0%C2%CE%C5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    EXPECT_EQ(EscapeQueryBytes(c.keyword), c.escaped);
  }
}

TEST(NewsSearch, TheChannelQueriesTheConfiguredHostOrThePublicOne) {
  const model::ChannelInfo channel = NewsSearchChannel("127.0.0.1:8080", platform::Utf8ToCodePage("新闻 a"), 30, 200);
  EXPECT_EQ(channel.link, "http://127.0.0.1:8080/ns?word=%D0%C2%CE%C5+a&ie=gb2312&cl=2&rn=30&ct=0&tn=newsrss&class=0");
  EXPECT_EQ(platform::CodePageToUtf8(channel.name), "搜索：新闻 a");
  EXPECT_EQ(channel.TTU, 30);
  EXPECT_EQ(channel.MaxNewsNum, 200);
  EXPECT_EQ(channel.AllNewsNum, 0);
  // An empty host falls back to the public one. Only the start of the address is compared, up to
  // the end of the keyword.
  EXPECT_EQ(NewsSearchAddress("", "x").rfind("http://news.baidu.com/ns?word=x&", 0), 0u);
}

}  // namespace
}  // namespace lanternix::app
