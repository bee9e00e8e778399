// Newspaper pages in the real engine: every style loads without a script error
// or a content-policy report, the page rules show in the document, hostile feed
// texts run nothing, navigate nowhere and read no local file, item links open
// the right address, and scroll-read marks exactly what left the view.
#include "ui/reading/paper_page.h"

#include <sys/stat.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <atomic>
#include <string>
#include <vector>

#include "browser_fixture.h"
#include "local_http_server.h"
#include "model/rss_item.h"
#include "platform/page_folder.h"
#include "ui/reading/page_bridge.h"

namespace lanternix::ui {
namespace {

using testing::BrowserTest;
using testing::RunJs;
using testing::Settle;
using testing::WaitUntil;

// Puts made-up feed items through the frame's page building, loads the resulting file in the
// engine and inspects the document by script. Show is the common path: it builds rows from the
// items, starts the load and waits for it. Paper settings are given before Show, because they
// shape the page being built. The local server answers pictures and everything else separately and
// counts both, which lets a test prove that a page fetched something or nothing at all.
class PaperPageTest : public BrowserTest {
 protected:
  void SetUp() override {
    server.server().Get("/pic.png", [this](const httplib::Request&, httplib::Response& res) {
      ++pictureRequests;
      res.set_content(Picture(), "image/png");
    });
    // Registered after /pic.png because the server takes the first handler that matches; placed
    // earlier, this pattern would swallow the picture requests.
    server.server().Get(".*", [this](const httplib::Request&, httplib::Response& res) {
      ++requests;
      res.set_content("<html><head><title>away</title></head><body>away</body></html>", "text/html");
    });
    server.server().set_keep_alive_max_count(1);  // no idle connection delays the stop
    server.Start();
    BrowserTest::SetUp();
  }

  // Rows hold pointers into items, so the vector must stay alive and unresized until the page is
  // built. The index fills the low bits of the key: item 3 gets 0xFFFF0003.
  std::vector<model::PaperRow> Rows(const std::vector<model::RssItem>& items) {
    std::vector<model::PaperRow> rows;
    for (std::size_t i = 0; i < items.size(); ++i)
      rows.push_back({0xFFFF0000u | static_cast<std::uint32_t>(i), &items[i]});
    return rows;
  }

  // Every text carries its index, and each link leads to the local server, so a link that is
  // followed shows up in the request count.
  std::vector<model::RssItem> Items(int count) {
    std::vector<model::RssItem> items(count);
    for (int i = 0; i < count; ++i) {
      items[i].title = "item " + std::to_string(i);
      items[i].link = server.Url("/item" + std::to_string(i));
      items[i].category = "cat";
      items[i].pubDate = "2026/12/18 10:00";
      items[i].description = "<p>text " + std::to_string(i) + "</p>";
    }
    return items;
  }

  // Builds the page in the current tab and waits until it has loaded.
  void Show(const std::vector<model::RssItem>& items, bool channelPage = true) {
    CHtmlViewEx* view = frame->currentView();
    const std::vector<model::PaperRow> rows = Rows(items);
    QString error;
    ASSERT_TRUE(LoadWith(view, [&] {
      // An item page takes the first row alone, so items must not be empty.
      error = channelPage ? frame->ShowChannelPage(rows, "Channel") : frame->ShowItemPage(rows.at(0));
    }));
    // A failed assertion in this helper leaves Show only; the calling test goes on with whatever
    // page the tab holds.
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(view->locationUrl().scheme(), "file");
  }

  QVariant Js(const QString& code) { return RunJs(PageOf(frame->currentView()), code); }
  // All blocks share one id, so they are counted with a selector; getElementById would find just
  // the first.
  int BlockCount() { return Js("document.querySelectorAll('[id=block]').length").toInt(); }
  // Script errors and content-policy reports joined into one text; empty means there were neither,
  // and otherwise the failure message shows them.
  QString Errors() { return Js("window.__errors.concat(window.__violations).join('; ')").toString(); }

  // A 6x4 picture, made here.
  static std::string Picture() {
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
  }

  // The natural width of the first image the selector finds, once it has
  // loaded or failed.
  int LoadedWidth(const QString& selector) {
    // The selector is pasted between double quotes, so it must not contain any itself.
    const QString image = QStringLiteral("document.querySelector(\"%1\")").arg(selector);
    WaitUntil([&] { return Js(image + ".complete").toBool(); });
    // An image that failed is complete as well, but its natural width is 0. A result of 6
    // therefore means the test picture was decoded, and 0 that it was not.
    return Js(image + ".naturalWidth").toInt();
  }

  lanternix::testing::LocalHttpServer server;
  // Atomic because the server's handlers run on its own threads while the test resets and reads
  // the counts.
  std::atomic<int> requests{0};
  std::atomic<int> pictureRequests{0};
};

TEST_F(PaperPageTest, EveryStyleLoadsWithoutScriptErrorsOnBothKindsOfPage) {
  const std::vector<model::RssItem> items = Items(3);
  for (int style = 0; style < 10; ++style) {
    SCOPED_TRACE(180 + style);
    frame->SetPaperSettings({style, 100, false});
    Show(items);
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(BlockCount(), 3);
    EXPECT_EQ(Js("document.title").toString(), "Channel");
    EXPECT_EQ(Js("document.getElementById('channel').textContent").toString(), "Channel");
    EXPECT_EQ(Js("document.body.style.margin").toString(), "5px");
    EXPECT_EQ(Js("document.characterSet").toString(), "GBK");
    // Styles 7 and 8 fold their items on a channel page: style 7 starts with the text hidden, and
    // style 8 shows a plus sign to open it.
    if (style == 7) {
      EXPECT_EQ(Js("document.getElementById('i0').style.display").toString(), "none");
    }
    if (style == 8) {
      EXPECT_EQ(Js("document.getElementById('t0').textContent").toString(), "＋");
    }

    Show(items, false);
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(BlockCount(), 1);
    EXPECT_EQ(Js("document.title").toString(), "item 0");
    // The double negation turns a missing element into false, so an item page must have no channel
    // heading.
    EXPECT_FALSE(Js("!!document.getElementById('channel')").toBool());
    // With a single item there is nothing to fold, so the same styles must start open here: the
    // text is displayed and the sign of style 8 is a minus.
    if (style == 7) {
      EXPECT_EQ(Js("document.getElementById('i0').style.display").toString(), "block");
    }
    if (style == 8) {
      EXPECT_EQ(Js("document.getElementById('i0').style.display").toString(), "block");
      EXPECT_EQ(Js("document.getElementById('t0').textContent").toString(), "－");
    }
    if (style == 9) {
      EXPECT_EQ(Js("document.getElementById('block').style.width").toString(), "100%");
    }
  }
}

TEST_F(PaperPageTest, StyleBackgroundsFollowTheStyleTable) {
  // Indexed by style. The colours are in the rgb form that getComputedStyle returns, whatever
  // notation the style itself uses.
  const char* backgrounds[] = {"rgb(243, 247, 248)", "rgb(218, 229, 233)", "rgb(237, 225, 229)", "rgb(239, 239, 239)",
                               "rgb(0, 0, 0)",       "rgb(246, 248, 245)", "rgb(246, 251, 255)", "rgb(240, 239, 245)",
                               "rgb(239, 242, 247)", "rgb(255, 255, 255)"};
  for (int style = 0; style < 10; ++style) {
    frame->SetPaperSettings({style, 100, false});
    Show(Items(1));
    EXPECT_EQ(Js("getComputedStyle(document.body).backgroundColor").toString(), backgrounds[style]) << 180 + style;
  }
}

TEST_F(PaperPageTest, ChannelPageShowsAtMostNShowMemoUnreadItems) {
  // More than the limit of 100, so the cut is visible: 150 unread items give 100 blocks.
  std::vector<model::RssItem> items = Items(150);
  Show(items);
  EXPECT_EQ(BlockCount(), 100);
  // With nothing unread left, the page still has one block, which holds the notice instead of an
  // item.
  for (auto& item : items) item.read = 1;
  Show(items);
  EXPECT_EQ(BlockCount(), 1);
  EXPECT_EQ(Js("document.getElementById('block').textContent").toString(), "没有未读信息");
  EXPECT_EQ(Js("document.title").toString(), "Channel");
}

TEST_F(PaperPageTest, ItemLinkWithSpaceAndQuoteOpensTheRightAddressAndAddsNoAttribute) {
  std::vector<model::RssItem> items = Items(1);
  // If the quote were written out raw, it would end the href and onmouseover would become an
  // attribute of its own, which the list of names below would show. The names are compared in
  // document order.
  items[0].link = server.Url("/a b\"onmouseover=\"alert(1)");
  Show(items);
  EXPECT_EQ(Js("Array.from(document.querySelector('#title a').attributes).map(a => a.name).join(',')").toString(),
            "data-read-key,data-read-link,href,target");
  ASSERT_TRUE(testing::ClickAsTheUser(frame->currentView()->browser(), "#title a"));
  ASSERT_TRUE(WaitUntil([&] { return frame->tabCount() == 2; }));
  // The title comes from the server's catch-all answer, so it proves that the request arrived and
  // was not just that a tab opened.
  ASSERT_TRUE(WaitUntil([&] { return frame->viewAt(1)->title() == "away"; }))
      << frame->viewAt(1)->title().toStdString();
  // Compared fully encoded, so that the escapes count: the space must be %20 and each quote %22,
  // once and not twice.
  EXPECT_EQ(frame->viewAt(1)->locationUrl().toString(QUrl::FullyEncoded),
            QString::fromStdString(server.Url("/a%20b%22onmouseover=%22alert(1)")));
}

TEST_F(PaperPageTest, HostileFeedTextsRunNothingNavigateNowhereAndReadNoLocalFile) {
  const std::string frameUrl = server.Url("/frame");
  struct Case {
    std::string title, category, description;
  };
  const Case cases[] = {
      {"t", "c", "<script>alert(1)</script>"},
      {"t", "c", "<img src=x onerror=alert(1)>"},
      {"t", "c", "<a href=\"javascript:alert(1)\">js</a>"},
      {"t", "c", "<iframe src=\"" + frameUrl + "\"></iframe>"},
      {"t", "c", "<object data=\"" + frameUrl + "\"></object><embed src=\"" + frameUrl + "\">"},
      {"t", "c", "<meta http-equiv=\"refresh\" content=\"0;url=" + frameUrl + "\">"},
      {"t", "c", "<base href=\"" + server.Url("/") + "\"><a href=\"x\">rel</a>"},
      {"t", "c", "<svg onload=alert(1)><circle r=1 /></svg>"},
      {"t", "c", "<a href=\"data:text/html,<script>alert(1)</script>\">data</a>"},
      {"t", "c", "<img src=\"file:///etc/passwd\"><img src=\"/etc/passwd\">"},
      {"</a><script>alert(1)</script>", "</a><script>alert(1)</script>", "d"},
      {"\"><img src=x onerror=alert(1)>", "\"><img src=x onerror=alert(1)>", "d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description + " / " + c.title);
    std::vector<model::RssItem> items = Items(1);
    items[0].title = c.title;
    items[0].category = c.category;
    // The author gets the title's text too, so that one case covers three places where feed text
    // is inserted.
    items[0].author = c.title;
    items[0].description = c.description;
    // Reset before the page loads, because a frame, object or refresh would send its request
    // during loading.
    requests = 0;
    Show(items);
    const QUrl page = frame->currentView()->locationUrl();
    // Links are clicked by script to set off the javascript, data and relative addresses; the
    // settling time then lets late handlers, a refresh or a navigation happen before the checks.
    Js("document.querySelectorAll('#description a').forEach(function (a) { a.click(); })");
    Settle(400);
    EXPECT_EQ(Js("window.__ran").toInt(), 0);
    EXPECT_EQ(Js("document.scripts.length").toInt(), 2);  // the page's own two
    EXPECT_EQ(Js("document.querySelectorAll('iframe,object,embed,svg,base,meta[http-equiv=refresh]')"
                 ".length")
                  .toInt(),
              0);
    // Looks at what the engine actually tried to load: any resource whose address is not http or
    // https counts, which covers both the file address and the bare /etc/passwd path.
    EXPECT_EQ(Js("performance.getEntriesByType('resource').filter(function (e) {"
                 " return !/^https?:/.test(e.name); }).length")
                  .toInt(),
              0);
    // Looks at what was left in the document, even if never loaded. Only data addresses of a text
    // type are refused here; other data addresses do not match.
    EXPECT_EQ(Js("Array.from(document.querySelectorAll('[src],[href]')).filter(function (e) {"
                 " var v = e.getAttribute('src') || e.getAttribute('href');"
                 " return /^(file|javascript|data:text)/i.test(v); }).length")
                  .toInt(),
              0);
    EXPECT_EQ(frame->currentView()->locationUrl(), page);
    EXPECT_EQ(frame->tabCount(), 1);
    // The catch-all handler counts every GET except the picture, so a single fetched frame or
    // followed link would make this nonzero.
    EXPECT_EQ(requests.load(), 0);
    // Markup in a title must appear as plain text, character for character, and not be stripped.
    EXPECT_EQ(Js("document.querySelector('#title a').textContent").toString().toStdString(), c.title);
  }
}

// A page folder others can reach is never written to: the page goes to a
// fresh private folder instead.
TEST_F(PaperPageTest, AnUnsafePageFolderIsLeftForAFreshPrivateOne) {
  const std::vector<model::RssItem> items = Items(1);
  // The first page makes sure the folder exists and gives an address to compare with.
  Show(items);
  const QUrl shown = frame->currentView()->locationUrl();
  const QString unsafe = PageFolder();
  const QByteArray folder = QFile::encodeName(unsafe);
  ASSERT_FALSE(folder.isEmpty());
  ASSERT_EQ(chmod(folder.constData(), 0777), 0);
  const QString error = frame->ShowChannelPage(Rows(items), "Channel");
  // Put back right after the call, since the folder is judged while the page is being written.
  chmod(folder.constData(), 0700);
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  Settle();
  const QString page = frame->currentView()->locationUrl().toLocalFile();
  EXPECT_NE(frame->currentView()->locationUrl(), shown);
  // The added slash limits the match to files inside the folder; a sibling whose name merely
  // starts with the same text does not count.
  EXPECT_FALSE(page.startsWith(unsafe + QLatin1Char('/')));
  EXPECT_TRUE(platform::IsPrivateFolder(QFile::encodeName(QFileInfo(page).path()).toStdString()));
}

TEST_F(PaperPageTest, ScrollReadMarksExactlyTheItemsScrolledOutOfViewUpward) {
  std::vector<model::RssItem> items = Items(10);
  // Tall items give the page enough length to bring the fourth block to the top of the view with
  // more still below it.
  for (auto& item : items) item.description = "<div style=\"height:400px\">tall</div>";
  for (bool scrollRead : {true, false}) {
    SCOPED_TRACE(scrollRead);
    frame->SetPaperSettings({0, 100, scrollRead});
    Show(items);
    // Created after the page has loaded, so only marks caused by the scroll below are counted.
    QSignalSpy marked(frame->external(), &CExternalObject::setReadRequested);
    // The block's top in the view plus scrollY is its place in the document. Scrolling 5 pixels
    // past it puts blocks 0, 1 and 2 out of view, while block 3 is cut at the top but still
    // visible and must stay unread.
    Js("var b = document.querySelectorAll('[id=block]');"
       "window.scrollTo(0, b[3].getBoundingClientRect().top + window.scrollY + 5);");
    if (scrollRead) {
      ASSERT_TRUE(WaitUntil([&] { return marked.count() >= 3; }));
    }
    // Gives a wrong fourth mark time to arrive, or any mark at all when scroll-read is off.
    Settle(400);
    ASSERT_EQ(marked.count(), scrollRead ? 3 : 0);
    for (int i = 0; i < marked.count(); ++i) {
      // Marks come in page order, so mark i carries the key that Rows gave item i.
      EXPECT_EQ(marked[i][1].toUInt(), 0xFFFF0000u | static_cast<unsigned>(i));
      EXPECT_EQ(marked[i][0].toByteArray().toStdString(), items[i].link);
    }
  }
}

// Pictures from the web show on both kinds of page: the server sees the
// request and the picture has its size.
TEST_F(PaperPageTest, RemotePicturesLoadOnChannelAndItemPages) {
  std::vector<model::RssItem> items = Items(2);
  items[0].description = "<p>picture <img src=\"" + server.Url("/pic.png") + "\"></p>";
  for (bool channelPage : {true, false}) {
    SCOPED_TRACE(channelPage ? "channel page" : "item page");
    // Reset for each kind of page, so that the second cannot pass on the request made by the
    // first.
    pictureRequests = 0;
    Show(items, channelPage);
    EXPECT_EQ(LoadedWidth("#description img"), 6);
    EXPECT_GE(pictureRequests.load(), 1);
    EXPECT_EQ(Errors(), "");
  }
}

// Should a local picture or link ever reach a page (here written into the
// page folder as it stands, under the pages' own content policy), the file
// stays out of reach: the picture does not load and the link, clicked by
// the user, opens nothing, in this tab or a new one; the web picture beside
// them loads.
TEST_F(PaperPageTest, LocalPicturesAndLinksStayUnreachable) {
  const QString secrets = QDir::homePath() + QStringLiteral("/secrets");
  QDir().mkpath(secrets);
  {
    // The inner scope closes both files, which flushes them to disk before any page could refer to
    // them.
    QFile picture(secrets + QStringLiteral("/private.png"));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write(QByteArray::fromStdString(Picture()));
    QFile page(secrets + QStringLiteral("/private.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><head><title>private</title></head><body>private</body></html>");
  }
  const std::string pictureUrl = QUrl::fromLocalFile(secrets + "/private.png").toString().toStdString();
  const std::string pageUrl = QUrl::fromLocalFile(secrets + "/private.html").toString().toStdString();
  // Everything before the first block of the real template, so the page keeps the head and policy
  // of style 0. The body below closes the elements this leaves open.
  const std::string header = PaperTemplate(0).value().substr(0, PaperTemplate(0)->find("<div id='block'>"));
  const std::string body = "<div id='block'><img id='remote' src='" + server.Url("/pic.png") +
                           "'>"
                           "<img id='local' src='" +
                           pictureUrl +
                           "'>"
                           "<a id='link' href='" +
                           pageUrl +
                           "'>same tab</a> "
                           "<a id='blank' target='_blank' href='" +
                           pageUrl +
                           "'>new tab</a>"
                           "</div></div></center></body></html>";
  CHtmlViewEx* view = frame->currentView();
  const QString path = PageFilePath(view->identity());
  // Writes straight to the tab's own page file, past the cleaning of feed texts; an empty result
  // means success.
  ASSERT_TRUE(WritePageFile(path, header + body).isEmpty());
  ASSERT_TRUE(LoadWith(view, [&] { view->NavigateUrl(QUrl::fromLocalFile(path).toString()); }));

  // The control: since the web picture loads, a width of 0 for the local one is not caused by
  // pictures failing in general.
  EXPECT_EQ(LoadedWidth("#remote"), 6);
  EXPECT_EQ(LoadedWidth("#local"), 0);
  for (const char* link : {"#link", "#blank"}) {
    SCOPED_TRACE(link);
    ASSERT_TRUE(testing::ClickAsTheUser(view->browser(), link));
    Settle(800);
    EXPECT_EQ(view->locationUrl(), QUrl::fromLocalFile(path));
    // All tabs are searched, because the blank target may open a new one. A tab may appear, but
    // its address, title and text must not be those of the private page.
    for (int i = 0; i < frame->tabCount(); ++i) {
      EXPECT_NE(frame->viewAt(i)->browser()->url().toString().toStdString(), pageUrl);
      EXPECT_NE(frame->viewAt(i)->title(), "private");
      // A tab without a body yields no text here instead of a script error.
      EXPECT_FALSE(
          RunJs(PageOf(frame->viewAt(i)), "document.body && document.body.innerText").toString().contains("private"));
    }
  }
}

}  // namespace
}  // namespace lanternix::ui
