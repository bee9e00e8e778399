// Draws a channel page of sample items in each of the ten newspaper styles
// with the real browser engine and saves each as doc/styles/style-<n>.png
// (n = 180 to 189) in the folder given (default: the current folder):
//   QTWEBENGINE_DISABLE_SANDBOX=1 QT_QPA_PLATFORM=offscreen paper_styles_screenshot doc/styles
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QWebEngineView>
#include <cstdio>
#include <string>
#include <vector>

#include "model/rss_item.h"
#include "platform/codepage.h"
#include "ui/reading/html_frame.h"
#include "ui/reading/web_browser.h"

namespace {

// The sample texts go through here because the items hold their text in the code page. Links,
// dates and the picture's tag are plain ASCII and skip it.
std::string Gbk(const char* utf8) { return lanternix::platform::Utf8ToCodePage(utf8); }

std::vector<lanternix::model::RssItem> SampleItems() {
  // The picture is held in the page itself as a data: address, so drawing it needs no network.
  const char* picture =
      "<img src=\"data:image/svg+xml;base64,PHN2ZyB4bWxucz0naHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmcnIHdp"
      "ZHRoPScxNjAnIGhlaWdodD0nNjAnPjxyZWN0IHdpZHRoPScxNjAnIGhlaWdodD0nNjAnIGZpbGw9JyM2QTlGQjUnLz48"
      "L3N2Zz4=\" width=\"160\" height=\"60\">";
  const struct {
    const char* title;
    const char* category;
    const char* date;
    const char* description;
  } samples[] = {
      {"城市地铁新线路今日开通运营", "本地新闻", "Fri, 18 Dec 2026 08:30:00 +0800",
       "全长二十六公里的新线路连接城东与高新区，沿途设站十八座。<b>早高峰</b>发车间隔缩短至三分钟。"},
      {"冬季流感高发 专家提醒注意防护", "健康", "Fri, 18 Dec 2026 07:10:00 +0800",
       "专家建议市民勤洗手、常通风，出现发热症状及时就医。"},
      {"开源软件大会在京举行", "科技", "Thu, 17 Dec 2026 21:45:00 +0800", ""},
      {"本周末气温回升 适宜出行", "天气", "Thu, 17 Dec 2026 18:00:00 +0800",
       "受暖湿气流影响，本周末最高气温可达十二度，风力较小。"},
  };
  std::vector<lanternix::model::RssItem> items;
  int n = 0;
  for (const auto& s : samples) {
    lanternix::model::RssItem item;
    item.title = Gbk(s.title);
    item.category = Gbk(s.category);
    item.pubDate = s.date;
    item.link = "http://news.example.com/item" + std::to_string(n);
    item.description = Gbk(s.description);
    // n goes up here, after the link has used it: the links run from item0 to item3, and the first
    // item alone gets the picture.
    if (n++ == 0) item.description += picture;
    items.push_back(item);
  }
  return items;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(folder);
  lanternix::ui::CHtmlFrame frame(nullptr, true);
  frame.resize(760, 620);
  frame.show();
  // The rows below point into this vector, so it must outlive them and must not change its size.
  const std::vector<lanternix::model::RssItem> items = SampleItems();
  std::vector<lanternix::model::PaperRow> rows;
  for (std::size_t i = 0; i < items.size(); ++i)
    rows.push_back({0xFFFF0000u | static_cast<std::uint32_t>(i), &items[i]});
  QWebEngineView* view = frame.currentView()->browser();
  for (int style = 0; style < 10; ++style) {
    frame.SetPaperSettings({style, 100, false});
    QEventLoop loop;
    auto done = QObject::connect(view, &QWebEngineView::loadFinished, &loop, &QEventLoop::quit);
    // Ends the wait after 15 seconds if loadFinished does not come; whatever the view then shows
    // is saved. The loop is the timer's context, so a timer that has not fired dies with the loop
    // and cannot disturb the next style.
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    frame.ShowChannelPage(rows, Gbk("示例频道 - 新闻"));
    loop.exec();
    // The view outlives this turn, so the link to its loop is cut as soon as the wait is over.
    QObject::disconnect(done);
    QEventLoop paint;  // let the engine paint the loaded page
    QTimer::singleShot(800, &paint, &QEventLoop::quit);
    paint.exec();
    // Styles count from 0 here and from 180 in the file names: style 3 is saved as style-183.png.
    const QString file = folder + QStringLiteral("/style-%1.png").arg(180 + style);
    // The first picture that cannot be written ends the run with status 1; those saved before it
    // stay.
    if (!frame.currentView()->grab().save(file)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
      return 1;
    }
  }
  return 0;
}
