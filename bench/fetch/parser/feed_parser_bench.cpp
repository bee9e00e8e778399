// Parsing speed of a 1 MB RSS 2.0 feed: TinyXML, conversion to the code page
// and item building together, reported as feed bytes per second.
#include <benchmark/benchmark.h>

#include <string>

#include "fetch/feed_parser.h"
#include "platform/codepage.h"

namespace {

using lanternix::fetch::ParseFeed;
using lanternix::model::RssDoc;

constexpr std::size_t kFeedBytes = 1 << 20;

// A news feed as Chinese portals write it: Chinese titles, HTML descriptions in
// CDATA and escaped, links, dates and categories.
std::string MakeFeedUtf8() {
  std::string feed =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n<channel>\n"
      "<title>灯笼新闻 - 要闻</title>\n<link>http://news.example.cn/</link>\n"
      "<description>每日要闻与评论</description>\n<language>zh-cn</language>\n"
      "<lastBuildDate>Wed, 01 Jun 2005 12:30:00 GMT</lastBuildDate>\n<ttl>30</ttl>\n";
  for (int i = 0; feed.size() < kFeedBytes - 1200; ++i) {
    const std::string n = std::to_string(i);
    feed += "<item>\n<title>第" + n +
            "条：国务院常务会议部署进一步促进消费的措施 &amp; 经济</title>\n"
            "<link>http://news.example.cn/2005-06/01/content_" +
            n +
            ".htm</link>\n"
            "<description><![CDATA[<p>新华网北京6月1日电 国务院总理主持召开国务院常务会议，"
            "研究部署进一步扩大消费需求。会议指出，<b>消费</b>是经济增长的重要引擎。</p>"
            "<img src=\"http://img.example.cn/" +
            n +
            ".jpg\"/>]]></description>\n"
            "<author>新华社记者</author>\n<category>国内新闻</category>\n"
            "<comments>http://comment.example.cn/?id=" +
            n +
            "</comments>\n"
            "<pubDate>Wed, 01 Jun 2005 12:30:00 +0800</pubDate>\n</item>\n";
  }
  feed += "</channel>\n</rss>\n";
  return feed;
}

std::string MakeFeedGb2312() {
  std::string feed = lanternix::platform::Utf8ToCodePage(MakeFeedUtf8());
  const std::string from = "encoding=\"utf-8\"";
  feed.replace(feed.find(from), from.size(), "encoding=\"gb2312\"");
  return feed;
}

void ParseOnce(const std::string& feed) {
  RssDoc doc;
  benchmark::DoNotOptimize(ParseFeed(feed, doc, lanternix::model::kUnlimitedItems));
}

// The measured loop; profiles collect this function only (the warm-up parse
// before it builds the per-process conversion table).
void ParseWholeFeed(benchmark::State& state, const std::string& feed) {
  for (auto _ : state) {
    RssDoc doc;
    const std::string result = ParseFeed(feed, doc, lanternix::model::kUnlimitedItems);
    if (!result.empty() || doc.items.empty()) state.SkipWithError("feed not parsed");
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(feed.size()));
}

void BM_ParseRss2Utf8(benchmark::State& state) {
  static const std::string feed = MakeFeedUtf8();
  ParseOnce(feed);
  ParseWholeFeed(state, feed);
}
BENCHMARK(BM_ParseRss2Utf8)->Unit(benchmark::kMillisecond);

void BM_ParseRss2Gb2312(benchmark::State& state) {
  static const std::string feed = MakeFeedGb2312();
  ParseOnce(feed);
  ParseWholeFeed(state, feed);
}
BENCHMARK(BM_ParseRss2Gb2312)->Unit(benchmark::kMillisecond);

}  // namespace
