// The built-in recommended menu: public Chinese-language channels in three
// groups, shown until a server's menu.xml has been downloaded. It is a
// menu.xml of its own, read by the same reader as a downloaded one. Its
// addresses are "rssfeed://" links, so that choosing one opens the
// add-channel wizard with the feed (as "http://"; the sites send on to https).
#include "app/recommended_menu.h"

namespace lanternix::app {

std::string_view DefaultRecommendedMenuText() {
  return R"(<?xml version="1.0" encoding="utf-8"?>
<menu>
  <submenu name="新闻资讯">
    <item name="BBC 中文网" url="rssfeed://feeds.bbci.co.uk/zhongwen/simp/rss.xml"/>
    <item name="纽约时报中文网" url="rssfeed://cn.nytimes.com/rss/"/>
    <item name="德国之声中文网" url="rssfeed://rss.dw.com/rdf/rss-chi-all"/>
    <item name="法国国际广播电台中文网" url="rssfeed://www.rfi.fr/cn/rss"/>
    <item name="联合国新闻" url="rssfeed://news.un.org/feed/subscribe/zh/news/all/rss.xml"/>
    <item name="中国新闻网 即时新闻" url="rssfeed://www.chinanews.com.cn/rss/scroll-news.xml"/>
    <item name="人民网 时政" url="rssfeed://www.people.com.cn/rss/politics.xml"/>
  </submenu>
  <submenu name="科技">
    <item name="少数派" url="rssfeed://sspai.com/feed"/>
    <item name="36氪" url="rssfeed://36kr.com/feed"/>
    <item name="爱范儿" url="rssfeed://www.ifanr.com/feed"/>
    <item name="IT之家" url="rssfeed://www.ithome.com/rss/"/>
    <item name="虎嗅" url="rssfeed://www.huxiu.com/rss/0.xml"/>
    <item name="极客公园" url="rssfeed://www.geekpark.net/rss"/>
    <item name="开源中国 资讯" url="rssfeed://www.oschina.net/news/rss"/>
    <item name="V2EX" url="rssfeed://www.v2ex.com/index.xml"/>
    <block/>
    <item name="阮一峰的网络日志" url="rssfeed://www.ruanyifeng.com/blog/atom.xml"/>
    <item name="美团技术团队" url="rssfeed://tech.meituan.com/feed/"/>
  </submenu>
  <submenu name="文化">
    <item name="豆瓣 最受欢迎的书评" url="rssfeed://www.douban.com/feed/review/book"/>
    <item name="豆瓣 最受欢迎的影评" url="rssfeed://www.douban.com/feed/review/movie"/>
    <item name="科学松鼠会" url="rssfeed://songshuhui.net/feed"/>
    <item name="果壳" url="rssfeed://www.guokr.com/rss/"/>
  </submenu>
</menu>
)";
}

}  // namespace lanternix::app
