// A generated RSS 2.0 feed of a given size, as news portals write them: Chinese
// titles, HTML descriptions both in CDATA and escaped, links, dates and
// categories. Shared by the benchmarks that parse or update large feeds.
#pragma once

#include <cstddef>
#include <string>

namespace lanternix::bench {

enum class LinkStyle {
  kEscaped,       // "?id=1&amp;from=rss"
  kBareAmpersand  // "?id=1&from=rss", as feeds written like HTML have it
};

inline std::string MakeLargeRss2Feed(std::size_t bytes, LinkStyle links = LinkStyle::kEscaped) {
  const std::string amp = links == LinkStyle::kEscaped ? "&amp;" : "&";
  std::string feed =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n<channel>\n"
      "<title>灯笼新闻 - 要闻</title>\n<link>http://news.example.cn/</link>\n"
      "<description>每日要闻与评论</description>\n<language>zh-cn</language>\n"
      "<lastBuildDate>Wed, 01 Jun 2005 12:30:00 GMT</lastBuildDate>\n<ttl>30</ttl>\n";
  feed.reserve(bytes + 2048);
  for (int i = 0; feed.size() < bytes - 1500; ++i) {
    const std::string n = std::to_string(i);
    feed += "<item>\n<title>第" + n +
            "条：国务院常务会议部署进一步促进消费的措施 &amp; 经济</title>\n"
            "<link>http://news.example.cn/view.php?id=" +
            n + amp + "from=rss" + amp +
            "page=1</link>\n"
            "<description><![CDATA[<p>新华网北京6月1日电 国务院总理主持召开国务院常务会议，"
            "研究部署进一步扩大消费需求。会议指出，<b>消费</b>是经济增长的重要引擎。</p>"
            "<p>Consumption is the main engine of growth, the meeting said; measures follow.</p>"
            "<img src=\"http://img.example.cn/" +
            n +
            ".jpg\"/>]]></description>\n"
            "<content:encoded>&lt;p&gt;More on the story &lt;a href=\"http://news.example.cn/more?id=" +
            n +
            "&amp;amp;x=1\"&gt;here&lt;/a&gt;.&lt;/p&gt;</content:encoded>\n"
            "<author>新华社记者</author>\n<category>国内新闻</category>\n"
            "<guid isPermaLink=\"false\">news-" +
            n +
            "</guid>\n"
            "<comments>http://comment.example.cn/?id=" +
            n + amp +
            "t=1</comments>\n"
            "<pubDate>Wed, 01 Jun 2005 12:30:00 +0800</pubDate>\n</item>\n";
  }
  feed += "</channel>\n</rss>\n";
  return feed;
}

}  // namespace lanternix::bench
