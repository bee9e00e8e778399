/*
 * Runs the popup end to end: a local HTTP server offers two feeds, a main frame fetches them after
 * it is built, and the popup found under that frame announces the new items. The fixture first
 * writes a channel list into a folder of its own and points the program directory there, so that
 * the frame knows both channels. Tests then wait in the event loop until three entries have
 * arrived, and send synthetic mouse and wheel events. The last test builds a popup without a frame
 * to check which links a title click opens.
 */
#include "ui/reading/news_popup.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../frame/frame_panes.h"
#include "app/app_context.h"
#include "fetch/update_engine.h"
#include "local_http_server.h"
#include "model/channel_list_file.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "ui/frame/main_frame.h"
#include "ui/tools/channel_tree.h"

namespace lanternix::ui {
namespace {

namespace fs = std::filesystem;
using platform::CodePageToUtf8;
using platform::Utf8ToCodePage;

// Counts the restores, so that a test can see a title click bring the main window back.
class RecordingTray : public app::TrayHost {
 public:
  void MinimizeToTray() override {}
  void RestoreFromTray() override { ++restored; }
  int restored = 0;
};

// Title and link go in unescaped, so callers must pass text without XML markup characters.
std::string Rss(const std::string& channel, const std::vector<std::pair<std::string, std::string>>& items) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>" + channel +
                    "</title><link>http://127.0.0.1/</link><description>d</description>";
  for (const auto& [title, link] : items) {
    xml += "<item><title>" + title + "</title><link>" + link + "</link></item>";
  }
  return xml + "</channel></rss>";
}

// Two channels: the first has two new items, the second one; the second
// answers only after the first has, so that the jobs report in a known order.
class TwoChannelServer {
 public:
  TwoChannelServer() {
    server_.server().Get("/tech", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(Rss("科技", {{"芯片新品发布", Link("/tech/1")}, {"量子计算的新进展", Link("/tech/2")}}),
                      "text/xml");
      techServed_ = true;
    });
    server_.server().Get("/sport", [this](const httplib::Request&, httplib::Response& res) {
      // Gives up after 500 * 10 ms = 5 s, so a missing request for the first feed cannot block
      // this handler for good.
      for (int i = 0; i < 500 && !techServed_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      // The flag is set inside the first handler, before its response has gone out. The extra 400
      // ms give that job time to receive it and report.
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      res.set_content(Rss("体育", {{"主队三比一获胜", Link("/sport/1")}}), "text/xml");
    });
    // Started only once both routes exist.
    server_.Start();
  }
  std::string Link(const std::string& path) const { return server_.Url(path); }

 private:
  testing::LocalHttpServer server_;
  // Atomic because one handler writes it while the other, on another server thread, may be reading
  // it.
  std::atomic<bool> techServed_{false};
};

class NewsPopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder named after the test keeps its channel list and registry apart from those of the
    // other tests.
    folder_ = fs::path(getenv("HOME")) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(folder_);
    // Holds for the whole process, hence the reset in TearDown(). It must be set before the frame
    // is built, as the frame takes its channel list from there.
    platform::OverrideProgramDirectoryForTesting(folder_.string() + "/");
    model::ChannelList list;
    for (const auto& [name, path] : {std::pair{"科技新闻网", "/tech"}, std::pair{"体育", "/sport"}}) {
      model::ChannelInfo record;
      record.name = Utf8ToCodePage(name);
      record.link = server_.Link(path);
      list.AppendChannel(record);
    }
    ASSERT_TRUE(model::SaveChannelList(list, folder_ / "config.xml"));
    registry_ = std::make_unique<platform::Registry>(folder_ / "registry.sqlite");
  }
  void TearDown() override { platform::OverrideProgramDirectoryForTesting(""); }

  // The reader as it starts from the tray: hidden, updating every channel.
  std::unique_ptr<CMainFrame> StartReader() {
    // The registry, context and tray belong to the fixture and are only lent to the frame. A test
    // holds the frame in a local variable, so it is gone before they are.
    FrameOptions options;
    options.registry = registry_.get();
    options.withBrowser = false;
    auto frame = std::make_unique<CMainFrame>(context_, tray_, options);
    // Long enough that only the test moves between entries.
    context_.settings.NewsTime = 60;
    return frame;
  }

  // A delta of 120 is one wheel notch. sendEvent() delivers the event before it returns, so the
  // state can be checked right after.
  static void Wheel(QWidget* widget, int delta) {
    const QPointF at = QRectF(widget->rect()).center();
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
  }

  TwoChannelServer server_;
  fs::path folder_;
  std::unique_ptr<platform::Registry> registry_;
  app::AppContext context_;
  RecordingTray tray_;
};

TEST_F(NewsPopupTest, AnUpdateRunAnnouncesNewItemsInArrivalOrderAndATitleOpensItsLink) {
  std::unique_ptr<CMainFrame> frame = StartReader();
  // QPointer turns null when the popup is destroyed, which the check after close() relies on.
  QPointer<CNewsPopup> popup = frame->findChild<CNewsPopup*>();
  ASSERT_TRUE(popup);
  EXPECT_TRUE(popup->isHidden());
  std::vector<std::string> opened;
  // Collects the links instead of showing them, as the reader runs without a browser.
  popup->SetOpenInNewTab([&](const std::string& link) { opened.push_back(link); });

  ASSERT_TRUE(QTest::qWaitFor([&] { return popup->state().entries().size() == 3; }, 15000));
  // Lets the update run finish, so that no job is still reporting during the checks.
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame->updateEngine()->IsIdle(); }, 5000));
  const std::vector<PopupEntry>& entries = popup->state().entries();
  std::vector<std::string> titles;
  for (const PopupEntry& entry : entries) titles.push_back(CodePageToUtf8(entry.title));
  EXPECT_EQ(titles, (std::vector<std::string>{"芯片新品发布", "量子计算的新进展", "主队三比一获胜"}));
  EXPECT_EQ(entries[1].link, server_.Link("/tech/2"));
  EXPECT_EQ(entries[0].channel, entries[1].channel);
  EXPECT_NE(entries[1].channel, entries[2].channel);

  // Shown while the main window is in the tray, without taking the focus, in
  // the work area's corner.
  EXPECT_TRUE(popup->isVisible());
  EXPECT_TRUE(frame->isHidden());
  const QRect work = popup->screen()->availableGeometry();
  EXPECT_EQ(popup->frameGeometry().bottomRight(), work.bottomRight());
  EXPECT_EQ(popup->size(), QSize(304, 114));
  EXPECT_TRUE(popup->windowFlags().testFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                             Qt::WindowDoesNotAcceptFocus));
  EXPECT_TRUE(popup->testAttribute(Qt::WA_ShowWithoutActivating));
  // Offscreen windows have no opacity: the popup is shown and hidden without fading.
  EXPECT_FALSE(CNewsPopup::PlatformHasWindowOpacity());
  EXPECT_DOUBLE_EQ(popup->windowOpacity(), 1.0);
  EXPECT_EQ(CodePageToUtf8(popup->state().header()), "\"科技新闻...\"有2条新消息,共有3条新消息。");

  // One notch moves on to the second entry, whose link the click must then open.
  Wheel(popup, 120);
  EXPECT_EQ(CodePageToUtf8(popup->state().title()), "量子计算的新进展");
  QTest::mouseClick(popup, Qt::LeftButton, {}, popup->titleArea().center());
  EXPECT_EQ(opened, std::vector<std::string>{server_.Link("/tech/2")});
  EXPECT_EQ(tray_.restored, 1);

  // A press outside the title drags instead of opening.
  QTest::mouseClick(popup, Qt::LeftButton, {}, popup->headerArea().center());
  EXPECT_EQ(opened.size(), 1u);
  Wheel(popup, -120);
  EXPECT_EQ(CodePageToUtf8(popup->state().title()), "芯片新品发布");

  // Closing destroys the popup and clears the counts, but the frame object lives on in its
  // unique_ptr, so its channel list can still be read.
  frame->close();
  EXPECT_FALSE(popup);
  EXPECT_EQ(PaneOf<CChannelTree>(*frame)->list().Record(0).NewCount, 0);
}

TEST_F(NewsPopupTest, ItDragsShowsAHandOverTheTitleAndItsPinAndCloseButtonsAct) {
  std::unique_ptr<CMainFrame> frame = StartReader();
  CNewsPopup* popup = frame->findChild<CNewsPopup*>();
  ASSERT_TRUE(popup);
  ASSERT_TRUE(QTest::qWaitFor([&] { return popup->state().entries().size() == 3; }, 15000));
  auto* pin = popup->findChild<QAbstractButton*>(QStringLiteral("PinButton"));
  auto* close = popup->findChild<QAbstractButton*>(QStringLiteral("CloseButton"));
  ASSERT_TRUE(pin && close);
  EXPECT_EQ(pin->toolTip(), QStringLiteral("保持显示"));
  EXPECT_EQ(close->toolTip(), QStringLiteral("关闭"));
  // For a button width w the pin spans 304 - 3w to 304 - 2w and the close button starts at 304 -
  // 1.5w. That leaves half a button between the two and half a button at the right edge.
  EXPECT_EQ(pin->geometry(), QRect(304 - 3 * pin->width(), 5, pin->width(), pin->height()));
  EXPECT_EQ(close->geometry().left(), 304 - close->width() * 3 / 2);

  QTest::mouseMove(popup, popup->titleArea().center());
  EXPECT_EQ(popup->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseMove(popup, popup->headerArea().center());
  EXPECT_EQ(popup->cursor().shape(), Qt::ArrowCursor);

  const QPoint start = popup->pos();
  const QPoint grip = popup->headerArea().center();
  QTest::mousePress(popup, Qt::LeftButton, {}, grip);
  QTest::mouseMove(popup, grip + QPoint(-40, -30));
  // Positions are relative to the popup, which has already moved by now. The same point therefore
  // lies further left and up on the screen, and the expected position also shows that the release
  // adds no movement of its own.
  QTest::mouseRelease(popup, Qt::LeftButton, {}, grip + QPoint(-40, -30));
  EXPECT_EQ(popup->pos(), start + QPoint(-40, -30));

  QTest::mouseClick(pin, Qt::LeftButton);
  EXPECT_TRUE(popup->state().pinned());
  EXPECT_EQ(popup->state().opacity(), 255);
  QTest::mouseClick(close, Qt::LeftButton);
  EXPECT_TRUE(popup->isHidden());
  EXPECT_FALSE(popup->state().enabled());
  EXPECT_EQ(PaneOf<CChannelTree>(*frame)->list().Record(1).NewCount, 0);
}

// Feed links are outside input: a title whose link is not a web address only
// brings the main window back.
TEST(NewsPopupLinks, OnlyWebLinksAreOpened) {
  model::ChannelList channels;
  model::ChannelInfo record;
  record.name = "feed";
  const int channel = channels.Payload(channels.AppendChannel(record));
  app::AppSettings settings;
  // The longest time the popup accepts, so that no timer changes the entry between the clicks.
  settings.NewsTime = 60;
  CNewsPopup popup(nullptr, channels, settings);
  int restored = 0;
  std::vector<std::string> opened;
  popup.SetRestoreMainWindow([&] { ++restored; });
  popup.SetOpenInNewTab([&](const std::string& link) { opened.push_back(link); });

  // Two of the six are web links. The uppercase one shows that the scheme is matched without
  // regard to case and that the link is handed on unchanged.
  const char* links[] = {"javascript:alert(1)", "file:///etc/passwd", "HTTPS://127.0.0.1/a",
                         "http://127.0.0.1/b",  "data:text/html,x",   ""};
  std::vector<model::RssItem> items;
  for (const char* link : links) {
    model::RssItem item;
    item.title = std::string("title of ") + link;
    item.link = link;
    item.linkHash = model::LinkHash(item.link);
    items.push_back(item);
  }
  popup.state().Enable();
  popup.state().AddNews(items, channel);
  ASSERT_TRUE(popup.isVisible());
  for (std::size_t index = 0; index < items.size(); ++index) {
    SCOPED_TRACE(links[index]);
    ASSERT_EQ(popup.state().CurrentEntry()->link, links[index]);
    QTest::mouseClick(&popup, Qt::LeftButton, {}, popup.titleArea().center());
    // Brings up the next link for the following round, whose first check confirms that entries
    // keep the order of the array.
    popup.state().OnWheel(+1);
  }
  // Each of the six clicks restores the window, including the two that open a link.
  EXPECT_EQ(restored, 6);
  EXPECT_EQ(opened, (std::vector<std::string>{"HTTPS://127.0.0.1/a", "http://127.0.0.1/b"}));
}

}  // namespace
}  // namespace lanternix::ui
