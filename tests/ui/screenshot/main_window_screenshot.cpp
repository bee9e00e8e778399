// Shows the main window in a private settings store and program folder holding
// a few sample channels, selects one so that the list shows its items (their
// pictures served by a small HTTP server of its own on 127.0.0.1), opens
// the "查看(&V)" menu and saves the whole screen to the file given (default
// main-window.png). LANTERNIX_SHOT_FILTER=TEXT types TEXT into the item
// list's quick filter (doc/quick-filter.png); LANTERNIX_SHOT_FAILED=1 runs an
// update in which one channel's feed answers 404 and shows the tree's mark
// with its tooltip and the status bar's count (doc/failed-mark.png).
// Run it under xvfb-run on the X11 platform:
//   xvfb-run -a -s "-screen 0 1280x800x24" main_window_screenshot doc/main-window.png
// With LANTERNIX_SHOT_SEARCH set, the search pane is opened and a search of
// all channels started with Enter (doc/search-pane.png).
// And for a screen of device pixel ratio 2 (doc/main-window-hidpi.png):
//   QT_SCALE_FACTOR=2 xvfb-run -a -s "-screen 0 2560x1600x24" main_window_screenshot
//       doc/main-window-hidpi.png
#include <httplib.h>

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "../frame/frame_panes.h"
#include "app/app_context.h"
#include "model/channel_list.h"
#include "model/channel_list_file.h"
#include "model/data_file.h"
#include "model/data_file_locks.h"
#include "model/rss_doc.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/main_status_bar.h"
#include "ui/reading/command_ids.h"
#include "ui/reading/item_list_pane.h"
#include "ui/tools/channel_tree.h"
#include "ui/tools/search_view.h"

namespace {

class NoTray : public lanternix::app::TrayHost {
 public:
  void MinimizeToTray() override {}
  void RestoreFromTray() override {}
};

std::string Local(const char* utf8) { return lanternix::platform::Utf8ToCodePage(utf8); }

// A small landscape drawn here, in one of a few colours: the items' pictures.
std::string Picture(int shade) {
  const QColor skies[] = {QColor(0x5B, 0x9B, 0xD5), QColor(0xE8, 0x9C, 0x5C), QColor(0x6C, 0xB2, 0x8E)};
  QImage image(240, 120, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, 0, 120);
  sky.setColorAt(0, skies[shade % 3].lighter(130));
  sky.setColorAt(1, skies[shade % 3]);
  painter.fillRect(image.rect(), sky);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0xFF, 0xF2, 0xB0));
  painter.drawEllipse(QPoint(180, 35), 16, 16);
  painter.setBrush(QColor(0x3E, 0x6B, 0x48));
  painter.drawPolygon(QPolygon({QPoint(0, 120), QPoint(70, 55), QPoint(130, 120)}));
  painter.setBrush(QColor(0x2F, 0x55, 0x3A));
  painter.drawPolygon(QPolygon({QPoint(90, 120), QPoint(170, 70), QPoint(240, 120)}));
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// The feed of the first sample channel, as its data file holds it: an update
// finds nothing new. The second channel's feed answers 404.
std::string NewsFeed() {
  std::string feed = "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>t</title>";
  for (int i = 0; i < 3; ++i) {
    feed += "<item><title>" + std::to_string(i) + "</title><link>http://127.0.0.1:9/" + std::to_string(i) +
            "</link></item>";
  }
  return feed + "</channel></rss>";
}

// One group of two channels on the local server; the first has three items
// in its data file, each with a picture from the server at picturePort.
void WriteSampleChannels(int picturePort) {
  const std::string server = "http://127.0.0.1:" + std::to_string(picturePort);
  namespace model = lanternix::model;
  model::ChannelList list;
  const model::NodeId group = list.AddGroup(Local("新闻"), false);
  list.SetOpen(group, true);
  model::ChannelInfo channel;
  channel.name = Local("本地新闻");
  channel.link = server + "/news.xml";
  channel.AllNewsNum = 3;
  channel.UnReadNewsNum = 2;
  list.SetBold(list.AppendChannel(channel, group), true);
  channel.name = Local("科技动态");
  channel.link = server + "/tech.xml";
  channel.AllNewsNum = 0;
  channel.UnReadNewsNum = 0;
  list.AppendChannel(channel, group);
  model::SaveChannelList(list);

  model::RssDoc doc;
  doc.address = server + "/news.xml";
  doc.channel[model::kChannelTitle] = Local("本地新闻");
  const char* items[][3] = {{"图书馆周末延长开放时间", "2026/12/16 09:30", "王芳"},
                            {"新的公交线路下月开通", "2026/12/17 14:05", "李明"},
                            {"冬季长跑比赛报名开始", "2026/12/18 08:15", "张伟"}};
  for (const auto& [title, date, author] : items) {
    model::RssItem item;
    item.title = Local(title);
    item.pubDate = date;
    item.author = Local(author);
    const std::string picture =
        "http://127.0.0.1:" + std::to_string(picturePort) + "/picture" + std::to_string(doc.items.size()) + ".png";
    item.description = "<p><img src=\"" + picture + "\" width=\"240\" height=\"120\"></p><p>" +
                       Local("本市各区今天公布了新的安排，详情见原文。") + "</p>";
    item.link = "http://127.0.0.1:9/" + std::to_string(doc.items.size());
    item.read = doc.items.empty() ? 1 : 0;
    doc.items.push_back(item);
  }
  model::DataFileLocks locks;
  model::EnsureDataDirectory();
  doc.SaveDocument(locks);
}

// Selects the first channel of the channel tree, as a click would.
void SelectFirstChannel(lanternix::ui::CChannelTree& tree) {
  const lanternix::model::ChannelList& list = tree.list();
  for (int slot = 0; slot < list.RecordCount(); ++slot) {
    if (!list.Record(slot).Deleted) {
      tree.SelectNode(list.Record(slot).item);
      return;
    }
  }
}

// Opens the search pane (F3), types a keyword, takes every channel and
// presses Enter in the keyword field.
void SearchWithEnter(lanternix::ui::CMainFrame& frame) {
  frame.commands().Execute(lanternix::ui::cmd::kSearch);
  auto* search = frame.findChild<lanternix::ui::CSearchView*>();
  search->findChild<QComboBox*>(QStringLiteral("scope"))->setCurrentIndex(1);
  QLineEdit* keyword = search->searchText();
  keyword->setFocus();
  keyword->insert(QStringLiteral("公交"));
  QTest::keyClick(keyword, Qt::Key_Return);
}

}  // namespace

int main(int argc, char** argv) {
  std::string pattern = (std::filesystem::temp_directory_path() / "lanternix-shot-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  const std::filesystem::path home = pattern;
  lanternix::platform::OverrideUserFoldersForTesting(home);
  lanternix::platform::OverrideProgramDirectoryForTesting(home.string() + "/");
  const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("main-window.png");

  QApplication application(argc, argv);
  httplib::Server pictures;
  pictures.Get(R"(/picture(\d)\.png)", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content(Picture(std::stoi(request.matches[1].str())), "image/png");
  });
  pictures.Get("/news.xml", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(NewsFeed(), "text/xml");
  });
  pictures.Get("/tech.xml", [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
  const int picturePort = pictures.bind_to_any_port("127.0.0.1");
  std::thread serving([&pictures] { pictures.listen_after_bind(); });
  WriteSampleChannels(picturePort);
  lanternix::platform::Registry registry(home / "registry.sqlite");
  registry.WriteNumber(lanternix::platform::Hive::CurrentUser, "Software\\Tolu\\Lanternix\\Config", "UpdateAll", 0);
  // Without a window manager nothing maximises the window: give it the screen.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const std::pair<const char*, int> placement[] = {{"Status", lanternix::ui::kShowNormal},
                                                   {"Top", 0},
                                                   {"Left", 0},
                                                   {"Bottom", screen.height()},
                                                   {"Right", screen.width()}};
  for (const auto& [name, value] : placement) {
    registry.WriteNumber(lanternix::platform::Hive::CurrentUser, lanternix::ui::kFrameSection, name, value);
  }
  lanternix::app::AppContext context;
  NoTray tray;
  lanternix::ui::FrameOptions options;
  options.registry = &registry;
  // The browser pane shows the channel's newspaper page, as a user sees it.
  options.withBrowser = true;
  lanternix::ui::CMainFrame frame(context, tray, options);
  frame.show();

  int status = 1;
  QTimer::singleShot(400, [&] { SelectFirstChannel(*lanternix::ui::PaneOf<lanternix::ui::CChannelTree>(frame)); });
  const char* filterText = std::getenv("LANTERNIX_SHOT_FILTER");
  const bool failed = std::getenv("LANTERNIX_SHOT_FAILED") != nullptr;
  QTimer::singleShot(1200, [&] {
    if (filterText) {
      auto* pane = lanternix::ui::PaneOf<lanternix::ui::CItemListPane>(frame);
      pane->StartFilter();
      pane->filterField()->setText(QString::fromUtf8(filterText));
    }
    if (failed) frame.commands().Execute(lanternix::ui::cmd::kUpdateAll);
  });
  QTimer::singleShot(3000, [&] {
    if (std::getenv("LANTERNIX_SHOT_MENU")) frame.menuBar()->setActiveAction(frame.menus().view->menuAction());
    if (std::getenv("LANTERNIX_SHOT_SEARCH")) SearchWithEnter(frame);
    if (failed) {
      // The tooltip of the failed channel, where the pointer would rest on it.
      auto* tree = lanternix::ui::PaneOf<lanternix::ui::CChannelTree>(frame);
      const lanternix::model::ChannelList& list = tree->list();
      const QModelIndex row = tree->treeModel().IndexOf(list.Record(list.RecordCount() - 1).item);
      const QPoint at = tree->viewport()->mapToGlobal(tree->visualRect(row).center());
      QToolTip::showText(at, row.data(Qt::ToolTipRole).toString(), tree->viewport());
    }
  });
  QTimer::singleShot(4500, [&] {
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    status = shot.save(output) ? 0 : 1;
    std::fprintf(stderr, "%s: %dx%d\n", qPrintable(output), shot.width(), shot.height());
    QApplication::exit(0);
  });
  application.exec();
  frame.ShutDown();
  pictures.stop();
  serving.join();
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return status;
}
