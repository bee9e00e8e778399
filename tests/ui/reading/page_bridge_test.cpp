// The page scripting bridge on the real engine: what the reader's pages may
// call, what other pages cannot, and how calls and script errors come back.
#include "ui/reading/page_bridge.h"

#include <QDir>
#include <QSignalSpy>

#include "browser_fixture.h"
#include "local_http_server.h"
#include "model/rss_item.h"
#include "ui/reading/paper_page.h"

namespace lanternix::ui {
namespace {

using testing::BrowserTest;
using testing::RunJs;
using testing::Settle;
using testing::WaitUntil;

// Drives the bridge from both ends: scripts run in the loaded page call external, and signal spies
// on the frame's CExternalObject count what arrives. SetUp starts the local server, fills two
// items and loads a channel page with them, so a test begins on a page built by the frame. Calls
// arrive asynchronously, so tests wait for the count they expect and then settle before asserting
// that nothing more came.
class PageBridgeTest : public BrowserTest {
 protected:
  void SetUp() override {
    server.server().Get("/web", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html><head><title>web</title></head><body>w</body></html>", "text/html");
    });
    server.server().set_keep_alive_max_count(1);  // no idle connection delays the stop
    server.Start();
    BrowserTest::SetUp();
    // Sized once, before ShowPage takes pointers to the elements; growing the vector later would
    // leave those rows pointing at freed memory.
    items.resize(2);
    for (int i = 0; i < 2; ++i) {
      items[i].title = "item";
      // The link holds an ampersand and both kinds of quote, for item 1 ending in b='1'", so a
      // slip in escaping would change what SetRead reports.
      items[i].link = server.Url("/item?a=1&b='" + std::to_string(i) + "'\"");
      items[i].description = "d";
    }
    ShowPage();
  }

  void ShowPage() {
    ASSERT_TRUE(LoadWith(frame->currentView(), [&] {
      frame->ShowChannelPage({{0xFFFF0000u, &items[0]}, {0xFFFF0001u, &items[1]}}, "C");
    }));
  }

  QVariant Js(const QString& code) { return RunJs(PageOf(frame->currentView()), code); }

  std::vector<model::RssItem> items;
  lanternix::testing::LocalHttpServer server;
};

TEST_F(PageBridgeTest, ClickingAnItemCallsSetReadWithItsKeyAndExactLink) {
  QSignalSpy setRead(frame->external(), &CExternalObject::setReadRequested);
  Js("document.querySelectorAll('#more a')[1].click()");
  ASSERT_TRUE(WaitUntil([&] { return setRead.count() == 1; }));
  EXPECT_EQ(setRead[0][0].toByteArray().toStdString(), items[1].link);
  EXPECT_EQ(setRead[0][1].toUInt(), 0xFFFF0001u);

  // Method names in any letter case; a wrong argument count does nothing.
  Js(QStringLiteral("external.sEtReAd(%1, 7); external.SetRead('x');")
         .arg(Js("JSON.stringify(document.querySelector('#title a').getAttribute('data-read-link'))").toString()));
  // The link went into the script as a JSON string, so its quotes survive. Of the two calls only
  // the one with two arguments may count: one click plus one call makes 2.
  ASSERT_TRUE(WaitUntil([&] { return setRead.count() == 2; }));
  Settle();
  EXPECT_EQ(setRead.count(), 2);
  EXPECT_EQ(setRead[1][0].toByteArray().toStdString(), items[0].link);
  EXPECT_EQ(setRead[1][1].toUInt(), 7u);
}

TEST_F(PageBridgeTest, OtherMethodsReachTheirSignalsAndAboutOpensOnce) {
  QSignalSpy updateAll(frame->external(), &CExternalObject::updateAllRequested);
  QSignalSpy addChannel(frame->external(), &CExternalObject::addChannelRequested);
  QSignalSpy import(frame->external(), &CExternalObject::importChannelRequested);
  int abouts = 0;
  // The slot calls back into Invoke before it returns, so the first request is still being handled
  // at that point.
  QObject::connect(frame->external(), &CExternalObject::aboutRequested, frame.get(), [&] {
    ++abouts;
    // While the first About is open, a second call must not open another.
    frame->external()->Invoke("about", {});
  });
  Js("external.UpdateAll(); external.addchannel(); external.IMPORTCHANNEL(); external.About();");
  ASSERT_TRUE(WaitUntil([&] { return abouts > 0; }));
  Settle();
  EXPECT_EQ(updateAll.count(), 1);
  EXPECT_EQ(addChannel.count(), 1);
  EXPECT_EQ(import.count(), 1);
  EXPECT_EQ(abouts, 1);
  Js("external.About()");
  EXPECT_TRUE(WaitUntil([&] { return abouts == 2; }));  // closed: the next call opens it again
}

TEST_F(PageBridgeTest, WebPagesGetNothingUnlessOnTheWebSiteHost) {
  QSignalSpy updateAll(frame->external(), &CExternalObject::updateAllRequested);
  const QString web = QString::fromStdString(server.Url("/web"));
  ASSERT_TRUE(LoadWith(frame->currentView(), [&] { frame->NavigateUrl(web); }));
  // Tests the method and not external alone, since a browser may define window.external itself.
  EXPECT_EQ(Js("typeof window.QWebChannel + ' ' + typeof (window.external && window.external.UpdateAll)").toString(),
            "undefined undefined");
  // Calling the missing method throws; the catch keeps that from ending as a script error.
  Js("try { external.UpdateAll(); } catch (e) {}");
  Settle();
  EXPECT_EQ(updateAll.count(), 0);

  frame->SetWebSiteHost("127.0.0.1");
  // The same address is loaded again so that the page is set up under the host just given.
  ASSERT_TRUE(LoadWith(frame->currentView(), [&] { frame->currentView()->Refresh(); }));
  Js("external.UpdateAll()");
  EXPECT_TRUE(WaitUntil([&] { return updateAll.count() == 1; }));
}

TEST_F(PageBridgeTest, ScriptErrorsOnlyShowInTheStatusBar) {
  QSignalSpy status(frame.get(), &CHtmlFrame::statusTextChanged);
  // The timer makes the error an uncaught one of the page itself, outside the script that RunJs
  // evaluates.
  Js("setTimeout(function () { noSuchFunction(); }, 0)");
  ASSERT_TRUE(WaitUntil([&] { return status.count() > 0; }));
  EXPECT_EQ(status.last()[0].toString(), "网页上有错误!");
}

TEST(ExternalObjectTest, TrustsOnlyOwnPagesBuiltInPagesAndTheWebSite) {
  CExternalObject external;
  external.SetTrustedPlaces("/tmp/pages", "www.example.com");
  const struct {
    const char* url;
    bool trusted;
  } cases[] = {
      {"file:///tmp/pages/rss1.html", true},
      {"file:///tmp/pages/sub/rss1.html", false},
      {"file:///tmp/other/rss1.html", false},
      {"file:///etc/passwd", false},
      {"res:///usr/bin/lanternix/intro.html", true},
      {"http://www.example.com/page", true},
      {"https://WWW.example.com/page", true},
      {"http://evil.example.com/page", false},
      {"http://www.example.com.evil.net/", false},
      {"about:blank", false},
      {"data:text/html,x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(external.IsTrusted(QUrl(c.url)), c.trusted) << c.url;
}

}  // namespace
}  // namespace lanternix::ui
