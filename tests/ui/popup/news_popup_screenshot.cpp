// Draws the new-item popup announcing two sample items and saves the picture
// to the file given (default new-item-popup.png). Offscreen is enough:
//   QT_QPA_PLATFORM=offscreen news_popup_screenshot doc/new-item-popup.png
#include <QApplication>
#include <QPixmap>
#include <cstdio>
#include <vector>

#include "app/app_settings.h"
#include "model/channel_list.h"
#include "platform/codepage.h"
#include "ui/reading/news_popup.h"

namespace {

lanternix::model::RssItem Item(const char* utf8Title, const char* link) {
  lanternix::model::RssItem item;
  // Titles and channel names are kept in the code page, not in UTF-8.
  item.title = lanternix::platform::Utf8ToCodePage(utf8Title);
  item.link = link;
  // Filled in by hand, as no feed is parsed here.
  item.linkHash = lanternix::model::LinkHash(item.link);
  return item;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("new-item-popup.png");

  lanternix::model::ChannelList channels;
  lanternix::model::ChannelInfo record;
  // Five Chinese characters are 10 bytes in the code page, so the header shows the name cut to 8
  // bytes and followed by dots.
  record.name = lanternix::platform::Utf8ToCodePage("科技新闻网");
  record.link = "http://127.0.0.1/tech.xml";
  // Payload() turns the result of AppendChannel() into the channel number that AddNews() expects.
  const int channel = channels.Payload(channels.AppendChannel(record));
  lanternix::app::AppSettings settings;

  lanternix::ui::CNewsPopup popup(nullptr, channels, settings);
  // Has to come before AddNews(), which drops news while the popup is disabled.
  popup.state().Enable();
  popup.state().AddNews({Item("国产芯片新品发布:能效比上一代提升四成,首批样片本月交付合作厂商进行整机测试,"
                              "年内量产并带动上下游产业链整体升级,多家整机厂商已开始适配新平台",
                              "http://127.0.0.1/tech/1"),
                         Item("量子计算的新进展", "http://127.0.0.1/tech/2")},
                        channel);
  // The event loop is never started, so the first item is still the current one. grab() paints the
  // widget into a pixmap itself and reads nothing from a screen.
  const QPixmap picture = popup.grab();
  // Written as PNG whatever the extension of the given name. A failed save ends with exit code 1,
  // so that a script can notice it.
  if (!picture.save(output, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", output.toLocal8Bit().constData());
    return 1;
  }
  return 0;
}
