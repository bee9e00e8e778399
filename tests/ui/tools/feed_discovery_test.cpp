/*
 * Feeds small HTML pages to DiscoverFeeds() and compares the feeds found, in order, with the
 * expected addresses and titles. The second argument is the address of the page, against which
 * relative links are resolved.
 */
#include "ui/tools/feed_discovery.h"

#include <gtest/gtest.h>

namespace lanternix::ui {
namespace {

TEST(FeedDiscoveryTest, FindsAlternateFeedLinksResolvedAgainstThePage) {
  // Resolved against /blog/page.html, "rss.xml" replaces the last segment, "/atom" starts at the
  // host, "//other.test" keeps only the scheme and "?a=1" keeps the whole path. Links with another
  // type, without "alternate" in rel or with a mailto address give nothing, and an address found
  // twice is listed once.
  struct Case {
    const char* page;
    std::vector<std::string> addresses;
  } cases[] = {
      {R"(<link rel="alternate" type="application/rss+xml" href="rss.xml">)", {"http://h.test/blog/rss.xml"}},
      {R"(<link href="/atom" type="application/atom+xml; charset=utf-8" rel="alternate">)", {"http://h.test/atom"}},
      {R"(<link rel=alternate type=application/rdf+xml href=//other.test/r.rdf>)", {"http://other.test/r.rdf"}},
      {R"(<link rel="alternate home" type="application/feed+json" href="feed.json"/>)",
       {"http://h.test/blog/feed.json"}},
      {R"(<link rel="alternate" type="application/rss+xml" href="?a=1&amp;b=2">)",
       {"http://h.test/blog/page.html?a=1&b=2"}},
      {R"(<link rel="alternate" type="text/html" href="/en"><link rel="feed" type="application/rss+xml" href="/x">)",
       {}},
      {R"(<link rel="alternate" type="application/rss+xml" href="mailto:a@h.test">)", {}},
      {R"(<link rel="alternate" type="application/rss+xml" href="/a"><link rel="alternate" type="application/atom+xml" href="/a">)",
       {"http://h.test/a"}},
      {"<p>no links</p>", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    std::vector<std::string> found;
    for (const DiscoveredFeed& feed : DiscoverFeeds(c.page, "http://h.test/blog/page.html"))
      found.push_back(feed.address);
    EXPECT_EQ(found, c.addresses);
  }
}

TEST(FeedDiscoveryTest, KeepsTheTitles) {
  // The &amp; in the title is decoded as it is in addresses, and the link takes over the https of
  // its page.
  const auto feeds = DiscoverFeeds(
      R"(<link rel="alternate" type="application/rss+xml" title="新闻 &amp; 评论" href="/n">)", "https://h.test/");
  ASSERT_EQ(feeds.size(), 1u);
  EXPECT_EQ(feeds[0].title, "新闻 & 评论");
  EXPECT_EQ(feeds[0].address, "https://h.test/n");
}

}  // namespace
}  // namespace lanternix::ui
