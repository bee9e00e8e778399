// The browser pane on the real engine: first page, tabs and their close rules,
// menus, captions, interception and pages' new windows.
#include "ui/reading/html_frame.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <string>
#include <vector>

#include "browser_fixture.h"
#include "local_http_server.h"
#include "model/rss_item.h"
#include "ui/reading/res_scheme_handler.h"
#include "ui/reading/tab_caption.h"
#include "ui/reading/web_browser.h"

namespace lanternix::ui {
namespace {

using testing::BrowserTest;
using testing::RunJs;
using testing::Settle;
using testing::WaitUntil;

// Joins the browser frame of the base fixture to a local HTTP server whose pages each provoke one
// behaviour: feed links, new windows, pop-ups, self-navigation and closing. Tests navigate by
// server.Url() and find links by the element ids served here, so an id and the test that clicks it
// must change together.
class HtmlFrameTest : public BrowserTest {
 protected:
  void SetUp() override {
    // The link page most tests start from. It holds one link for each kind of request: a feed
    // scheme, a feed by its .xml ending, a new window, a script that closes the window, and a feed
    // in a new window.
    server.server().Get("/links", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(
          "<html><head><title>links</title></head><body>"
          "<a id=feed href='rssfeed://example.com/news/rss'>feed</a>"
          "<a id=xml href='/channel.xml'>xml</a>"
          "<a id=blank target=_blank href='/other'>other</a>"
          "<a id=close href='javascript:window.close()'>close</a>"
          "<a id=blankfeed target=_blank href='/blank.xml'>feed in a new window</a>"
          "</body></html>",
          "text/html");
    });
    // The title matters: tests wait for "other page" to know that the load got through, and look
    // for its tag in the source view.
    server.server().Get("/other", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html><head><title>other page</title></head><body>o</body></html>", "text/html");
    });
    // A page that sends itself to ever new feed addresses, as a hostile page does.
    server.server().Get(R"(/loop\d*\.xml)", [this](const httplib::Request&, httplib::Response& res) {
      // Counts the navigations that really reached the server, which is how a test tells a
      // followed address from one that was intercepted.
      ++feedRequests;
      // Date.now() gives a different address on each round, and the route's \d* accepts them all,
      // so the page keeps moving to addresses that end in .xml about 30 ms after each load.
      res.set_content(
          "<html><head><title>loop</title></head><body><script>"
          "setTimeout(function () { location.href = '/loop' + Date.now() + '.xml'; }, 30);"
          "</script></body></html>",
          "text/html");
    });
    // Enters the loop from a script at load, so no click precedes the first feed address.
    server.server().Get("/pushy", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(
          "<html><head><title>pushy</title></head><body><script>"
          "location.href = '/loop0.xml';</script></body></html>",
          "text/html");
    });
    // Asks for windows in three ways: 50 at load, one every 20 ms from a timer, and 50 more from a
    // click handler. The handler returns false so that the click doesn't also follow the "#" link.
    server.server().Get("/popups", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(
          "<html><head><title>popups</title></head><body>"
          "<a id=many href='#' onclick=\"for (var i = 0; i < 50; i++) window.open('/other');"
          " return false;\">many</a><script>"
          "for (var i = 0; i < 50; i++) window.open('/other');"
          "setInterval(function () { window.open('/other'); }, 20);"
          "</script></body></html>",
          "text/html");
    });
    // The 200 ms delay leaves the test time to see both tabs before this one goes. No route
    // answers /bye, as only the text "window.close" in the address counts.
    server.server().Get("/closer", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(
          "<html><head><title>closer</title></head><body><script>"
          "setTimeout(function () { location.href = '/bye?window.close'; }, 200);"
          "</script></body></html>",
          "text/html");
    });
    server.server().set_keep_alive_max_count(1);  // no idle connection delays the stop
    // The routes are registered before the start, so no request can arrive ahead of its handler.
    server.Start();
    // Comes last because it creates the frame and waits for its first page. A fatal failure in
    // there makes GoogleTest skip the test body.
    BrowserTest::SetUp();
  }

  // Identities of the tabs' views, in tab order.
  std::vector<int> Identities() const {
    // Positions shift when tabs close, but an identity stays with its view, so comparing these
    // lists shows which tabs survived and in what order.
    std::vector<int> ids;
    for (int i = 0; i < frame->tabCount(); ++i) ids.push_back(frame->viewAt(i)->identity());
    return ids;
  }

  // Turns a menu into a list that can be compared at once, with "-" for a separator. It takes over
  // the menu and deletes it, so the caller must pass one it owns, not null, and not use it
  // afterwards.
  QStringList MenuTexts(QMenu* menu) const {
    QStringList texts;
    for (QAction* action : menu->actions()) texts << (action->isSeparator() ? "-" : action->text());
    delete menu;
    return texts;
  }

  // Outlives the browser: TearDown() resets the frame before the fixture's members are destroyed,
  // so pages are gone when the server stops.
  lanternix::testing::LocalHttpServer server;
  // Atomic because the server's handler raises it on another thread while the test polls it.
  std::atomic<int> feedRequests{0};
};

TEST_F(HtmlFrameTest, FirstTabShowsTheIntroductionPageFromTheResScheme) {
  // SetUp() has already waited for the first load, so the address can be read at once.
  const QUrl url = frame->currentView()->locationUrl();
  EXPECT_EQ(url.scheme(), "res");
  EXPECT_TRUE(url.path().endsWith(QCoreApplication::applicationFilePath() + "/intro.html"));
  // The title reaches the view separately from the end of the load, hence the wait.
  EXPECT_TRUE(WaitUntil([&] { return frame->currentView()->title().contains("Lanternix"); }));
  EXPECT_EQ(frame->tabCount(), 1);
  EXPECT_FALSE(frame->tabStripVisible());
  // The introduction is no blank page, so it can't take a style, yet it can be a favourite.
  EXPECT_FALSE(frame->styleAction()->isEnabled());
  EXPECT_TRUE(frame->favoritesAction()->isEnabled());
  EXPECT_TRUE(frame->addressBox()->currentText().isEmpty());
}

TEST_F(HtmlFrameTest, ClosingTheOnlyTabLeavesABlankPageAndTheStripHidden) {
  frame->CloseWindow();
  // The close starts loading a blank page in place of the old one. The load ends through the event
  // loop, so connecting to its signal after the call is early enough.
  ASSERT_TRUE(WaitLoaded(frame->currentView()));
  EXPECT_EQ(frame->tabCount(), 1);
  EXPECT_EQ(frame->tabCaption(0), "空白页");
  EXPECT_FALSE(frame->tabStripVisible());
  EXPECT_TRUE(frame->styleAction()->isEnabled());  // blank pages may take a newspaper

  // The strip follows the number of tabs: a second tab brings it out, and going back to one hides
  // it again.
  frame->NewWindow(QString(), true);
  EXPECT_TRUE(frame->tabStripVisible());
  frame->CloseWindow();
  EXPECT_FALSE(frame->tabStripVisible());
}

TEST_F(HtmlFrameTest, TheStyleButtonIsDrawnUpAgainOnceItsMenuIsUsed) {
  frame->CloseWindow();  // a blank page takes a style
  ASSERT_TRUE(WaitLoaded(frame->currentView()));
  ASSERT_TRUE(frame->styleAction()->isEnabled());
  QToolButton* button = nullptr;
  // The action doesn't hand out its button directly, so it is looked up among the objects the
  // action was added to.
  for (QObject* object : frame->styleAction()->associatedObjects())
    if (auto* found = qobject_cast<QToolButton*>(object)) button = found;
  ASSERT_NE(button, nullptr);
  // Puts the real pointer well away from the button, so that a hover seen later can only be a
  // leftover of the attribute set below.
  QCursor::setPos(button->mapToGlobal(QPoint(-500, -500)));
  QSignalSpy chosen(frame.get(), &CHtmlFrame::styleChosen);
  // Two rounds, as a button left pressed or hovered by the first would spoil the second. Each
  // number is both the position in the menu and the style expected in the signal.
  for (int style : {3, 7}) {
    // As under a real pointer: the button is hovered when its menu opens.
    button->setAttribute(Qt::WA_UnderMouse, true);
    // Armed before showMenu(), which doesn't return until the menu is closed. The timer fires
    // inside the menu's own event loop.
    QTimer::singleShot(50, button, [this, style] {
      QMenu* menu = frame->styleAction()->menu<QMenu*>();
      menu->actions()[style]->trigger();
      // trigger() alone leaves the menu open, so without this showMenu() would go on waiting.
      menu->hide();
    });
    button->showMenu();
    // Lets events queued by the closing menu be handled before the button's state is read.
    QTest::qWait(20);
    EXPECT_FALSE(button->isDown()) << style;
    EXPECT_FALSE(button->underMouse()) << style;
  }
  ASSERT_EQ(chosen.size(), 2);
  EXPECT_EQ(chosen[1][0].toInt(), 7);
}

TEST_F(HtmlFrameTest, CloseCommandsWithManyTabs) {
  using Command = void (CHtmlFrame::*)(int);
  // CloseWindow() acts on the current tab and takes no position, so the clicked one is dropped
  // here to fit the table's signature.
  const auto closeWindow = [](CHtmlFrame& f, int) { f.CloseWindow(); };
  struct Case {
    const char* name;
    std::function<void(CHtmlFrame&, int)> command;
    int current;
    int clicked;
    std::vector<int> remaining;  // positions of the five starting tabs
    int expectedCurrent;         // position among the starting tabs
  };
  // Wraps a member function that takes the clicked tab's position, so that all rows of the table
  // are called alike.
  const auto member = [](Command command) { return [command](CHtmlFrame& f, int clicked) { (f.*command)(clicked); }; };
  // Closing the current tab hands over to its right neighbour, or to the left one at the end: from
  // 0 to 4 with 2 current, 3 follows; with 4 current, 3 follows. When a group closes with the
  // current tab in it, the clicked tab takes over: "close left" on 3 with 1 current removes 0, 1
  // and 2 and shows 3. A current tab that survives stays current.
  const Case cases[] = {
      {"close window", closeWindow, 2, -1, {0, 1, 3, 4}, 3},
      {"close window on the last", closeWindow, 4, -1, {0, 1, 2, 3}, 3},
      {"close this, current", member(&CHtmlFrame::CloseThisWindow), 1, 1, {0, 2, 3, 4}, 2},
      {"close this, other", member(&CHtmlFrame::CloseThisWindow), 1, 3, {0, 1, 2, 4}, 1},
      {"close others", member(&CHtmlFrame::CloseOtherWindows), 0, 3, {3}, 3},
      {"close left, current among them", member(&CHtmlFrame::CloseLeftWindows), 1, 3, {3, 4}, 3},
      {"close left, current kept", member(&CHtmlFrame::CloseLeftWindows), 4, 2, {2, 3, 4}, 4},
      {"close right, current among them", member(&CHtmlFrame::CloseRightWindows), 4, 1, {0, 1}, 1},
      {"close right, current kept", member(&CHtmlFrame::CloseRightWindows), 0, 2, {0, 1, 2}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Resets to a single blank tab between cases, so the four added below make the five that the
    // positions refer to.
    frame->CloseAllWindows();
    for (int i = 0; i < 4; ++i) frame->NewWindow(QString(), false);
    const std::vector<int> start = Identities();
    ASSERT_EQ(start.size(), 5u);
    // The new tabs were opened behind, so the current one is set explicitly for each case.
    frame->ActivateTab(c.current);
    c.command(*frame, c.clicked);
    // Translates starting positions to identities: {0, 2, 3, 4} becomes the identities that stood
    // there before the command.
    std::vector<int> expected;
    for (int position : c.remaining) expected.push_back(start[position]);
    EXPECT_EQ(Identities(), expected);
    // expectedCurrent counts in the starting order, not the order left over. After "close this,
    // current" it is 2, although that tab now stands at position 1.
    EXPECT_EQ(frame->currentView()->identity(), start[c.expectedCurrent]);
    EXPECT_EQ(frame->tabStripVisible(), expected.size() > 1);
  }
  frame->CloseAllWindows();
  EXPECT_EQ(frame->tabCount(), 1);
}

TEST_F(HtmlFrameTest, TabContextMenuOffersWhatTheClickedTabAllows) {
  // With one tab there are no others and no sides, so only the closing of this or all tabs and the
  // new window remain.
  EXPECT_EQ(MenuTexts(frame->TabContextMenu(0)), QStringList({"关闭本窗口", "关闭全部窗口", "-", "新建窗口"}));
  // A click beside the tabs has position -1 and gets no menu. It is compared directly, since
  // MenuTexts() needs a real one.
  EXPECT_EQ(frame->TabContextMenu(-1), nullptr);
  frame->NewWindow(QString(), false);
  frame->NewWindow(QString(), false);
  // The first of three tabs has nothing to its left, the middle one has both sides, and the last
  // has nothing to its right.
  EXPECT_EQ(MenuTexts(frame->TabContextMenu(0)),
            QStringList({"关闭本窗口", "关闭全部窗口", "关闭其它窗口", "关闭右侧窗口", "-", "新建窗口"}));
  EXPECT_EQ(MenuTexts(frame->TabContextMenu(1)), QStringList({"关闭本窗口", "关闭全部窗口", "关闭其它窗口",
                                                              "关闭左侧窗口", "关闭右侧窗口", "-", "新建窗口"}));
  EXPECT_EQ(MenuTexts(frame->TabContextMenu(2)),
            QStringList({"关闭本窗口", "关闭全部窗口", "关闭其它窗口", "关闭左侧窗口", "-", "新建窗口"}));
}

TEST_F(HtmlFrameTest, PageMenuListsTheFirst21TabsAndChecksTheCurrentOne) {
  // Starts at 1 because the first tab exists already, which makes 25 tabs, four more than the menu
  // lists.
  for (int i = 1; i < 25; ++i) frame->NewWindow(QString(), false);
  frame->ActivateTab(3);
  QMenu* menu = frame->PageMenu();
  const QList<QAction*> actions = menu->actions();
  // Two commands and a separator come before the tabs, so tab n is action 3 + n.
  ASSERT_EQ(actions.size(), 3 + 21);
  EXPECT_EQ(actions[0]->text(), "打开新窗口");
  EXPECT_EQ(actions[1]->text(), "关闭全部窗口");
  EXPECT_TRUE(actions[2]->isSeparator());
  // Entries are numbered from 1: the last listed tab has index 20 and reads "21."
  EXPECT_EQ(actions[3 + 20]->text(), "21. 空白页");
  EXPECT_TRUE(actions[3 + 3]->isChecked());
  EXPECT_FALSE(actions[3 + 2]->isChecked());
  // Choosing an entry makes its tab the current one.
  actions[3 + 7]->trigger();
  EXPECT_EQ(frame->currentTab(), 7);
  // The caller owns the menu that PageMenu() returns.
  delete menu;
}

TEST_F(HtmlFrameTest, DoubleClicksCloseATabOrOpenABlankOne) {
  frame->NewWindow(QString(), false);
  auto* strip = frame->findChild<QTabBar*>("TabStrip");
  ASSERT_NE(strip, nullptr);
  const QRect last = strip->tabRect(strip->count() - 1);
  // 20 pixels past the right edge of the last tab lies the empty part of the strip, where a double
  // click opens a blank tab at the end and in front.
  QTest::mouseDClick(strip, Qt::LeftButton, {}, QPoint(last.right() + 20, last.center().y()));
  EXPECT_EQ(frame->tabCount(), 3);
  EXPECT_EQ(frame->currentTab(), 2);
  QTest::mouseDClick(strip, Qt::LeftButton, {}, strip->tabRect(2).center());
  // The tab need not be gone when the double click returns, so its closing is waited for.
  EXPECT_TRUE(WaitUntil([&] { return frame->tabCount() == 2; }));
}

TEST_F(HtmlFrameTest, NextAndPreviousTabWrapAround) {
  frame->NewWindow(QString(), false);
  frame->NewWindow(QString(), false);
  // Three tabs with the first still current, as the others were opened behind: going back from 0
  // leads to 2, and forward from 2 to 0.
  frame->PreviousTab();
  EXPECT_EQ(frame->currentTab(), 2);
  frame->NextTab();
  EXPECT_EQ(frame->currentTab(), 0);
  frame->NextTab();
  EXPECT_EQ(frame->currentTab(), 1);
}

TEST(TabCaptionTest, CaptionsToolTipsAndPageMenuEntriesAreCut) {
  const QString longTitle = QStringLiteral(
      "新闻标题很长很长很长很长很长很长很长很长很长很长很长很长很长很长很长很长很长很长很长很长很长很长很长很长很长很长"
      "很长很长很长很长很长很长很长很长很长很长很长很长很长很长很长结尾");
  struct Case {
    QString title;
    QString caption;
    QString toolTip;
  };
  // Captions and tool tips are cut by bytes, with two for a Chinese character, and no character is
  // split. A caption holds 19 bytes: 19 letters, or "a" and 9 characters (1 + 18). A tool tip
  // holds 79: "a" and 39 characters (1 + 78), while without the "a" a 40th character would end at
  // byte 80.
  const Case cases[] = {
      {"about:blank", "空白页", "空白页"},
      {"short", "short", "short"},
      {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrs", "abcdefghijklmnopqrstuvwxyz"},
      // 9 characters are 18 bytes; the 10th would be split at byte 19.
      {longTitle, longTitle.left(9), longTitle.left(39)},
      {"a" + longTitle, "a" + longTitle.left(9), "a" + longTitle.left(39)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title.toStdString());
    EXPECT_EQ(TabCaption(c.title), c.caption);
    EXPECT_EQ(TabToolTip(c.title), c.toolTip);
  }
  // Page menu entries are cut by characters instead, with the number counted in: "3. " and 17
  // characters make 20, as do "12. " and 16. The dots come on top, and a short title gets none.
  EXPECT_EQ(PageMenuEntry(3, "12345678901234567890"), "3. 12345678901234567...");
  EXPECT_EQ(PageMenuEntry(3, "新闻"), "3. 新闻");
  EXPECT_EQ(PageMenuEntry(12, longTitle), "12. " + longTitle.left(16) + "...");
}

TEST_F(HtmlFrameTest, FeedAddressesGoToTheAddChannelEntryPointAndNavigateNowhere) {
  CHtmlViewEx* view = frame->currentView();
  ASSERT_TRUE(LoadWith(view, [&] { frame->NavigateUrl(QString::fromStdString(server.Url("/links"))); }));
  // Made after the load, so it records what the clicks cause.
  QSignalSpy wizard(frame.get(), &CHtmlFrame::addChannelRequested);
  // The two ways an address is known as a feed: by its scheme and by its ending.
  for (const char* id : {"feed", "xml"}) {
    ASSERT_TRUE(testing::ClickAsTheUser(view->browser(), QStringLiteral("#%1").arg(id)));
    ASSERT_TRUE(WaitUntil([&] { return wizard.count() > 0; })) << id;
  }
  // Gives a repeated request or a stray navigation time to show before the exact counts are
  // checked.
  Settle();
  ASSERT_EQ(wizard.count(), 2);
  // The rssfeed scheme is replaced by http for the wizard, while the address of the .xml link
  // passes unchanged.
  EXPECT_EQ(wizard[0][0].toString(), "http://example.com/news/rss");
  EXPECT_EQ(wizard[1][0].toString(), QString::fromStdString(server.Url("/channel.xml")));
  // The link page, the single tab and the address box stay as they were, which shows that the
  // click was taken over and not also followed.
  EXPECT_EQ(view->locationUrl().toString(), QString::fromStdString(server.Url("/links")));
  EXPECT_EQ(frame->tabCount(), 1);
  EXPECT_EQ(frame->addressBox()->currentText(), QString::fromStdString(server.Url("/links")));
}

TEST_F(HtmlFrameTest, PagesNewWindowsOpenAtTheEndBehindOrInFront) {
  for (bool atBack : {true, false}) {
    SCOPED_TRACE(atBack);
    // Back to one tab for the second round. The view must be fetched after this, as the old views
    // are closed.
    frame->CloseAllWindows();
    CHtmlViewEx* view = frame->currentView();
    ASSERT_TRUE(LoadWith(view, [&] { frame->NavigateUrl(QString::fromStdString(server.Url("/links"))); }));
    frame->SetNewViewAtBack(atBack);
    ASSERT_TRUE(testing::ClickAsTheUser(view->browser(), "#blank"));
    ASSERT_TRUE(WaitUntil([&] { return frame->tabCount() == 2; }));
    // The new tab goes to the end in both rounds; the setting decides just which tab is current
    // afterwards.
    CHtmlViewEx* opened = frame->viewAt(1);
    EXPECT_TRUE(opened->openedByPage());
    ASSERT_TRUE(WaitUntil([&] { return opened->title() == "other page"; }));
    EXPECT_EQ(opened->locationUrl().toString(), QString::fromStdString(server.Url("/other")));
    EXPECT_EQ(frame->currentTab(), atBack ? 0 : 1);
    EXPECT_EQ(frame->tabCaption(1), "other page");
  }
}

TEST_F(HtmlFrameTest, AScriptLinkClosingTheWindowClosesItsTab) {
  CHtmlViewEx* second = frame->NewWindow(QString::fromStdString(server.Url("/links")), true);
  ASSERT_TRUE(WaitLoaded(second));
  ASSERT_EQ(frame->tabCount(), 2);
  // A script's click is enough here, because closing by such a link needs no gesture of the user,
  // unlike feeds and new windows.
  RunJs(PageOf(second), "document.getElementById('close').click()");
  EXPECT_TRUE(WaitUntil([&] { return frame->tabCount() == 1; }));
  EXPECT_FALSE(frame->tabStripVisible());
}

TEST_F(HtmlFrameTest, WindowShortcutsApplyInPagesButNotInTheAddressBox) {
  QMap<QString, int> fired;
  for (const char* key : {"Del", "Ctrl+N", "Ctrl+C", "F11", "Esc"}) {
    auto* action = new QAction(frame.get());
    action->setShortcut(QKeySequence(key));
    // A window-wide shortcut would fire wherever the focus is in the window, so the address box
    // has to claim its keys first for the counts below to stay 0.
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, [&fired, key] { ++fired[key]; });
    frame->addAction(action);
  }
  // Qt gives window shortcuts only to the active window, and offscreen nobody else activates it.
  QApplication::setActiveWindow(frame.get());
  // The engine creates the widget that takes its input some time after the view, and key events
  // must go to that widget.
  ASSERT_TRUE(WaitUntil([&] { return frame->currentView()->browser()->focusProxy() != nullptr; }));

  QLineEdit* box = frame->addressBox()->lineEdit();
  box->setFocus();
  box->setText("abc");
  // With the cursor in front, Delete removes the "a". "bc" therefore shows that the key edited the
  // text, beside the count showing that no shortcut ran.
  box->setCursorPosition(0);
  QTest::keyClick(box, Qt::Key_Delete);
  QTest::keyClick(box, Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(box->text(), "bc");
  EXPECT_EQ(fired.value("Del"), 0);
  EXPECT_EQ(fired.value("Ctrl+N"), 0);

  QWidget* page = frame->currentView()->browser()->focusProxy();
  page->setFocus();
  QTest::keyClick(page, Qt::Key_N, Qt::ControlModifier);
  QTest::keyClick(page, Qt::Key_F11);
  QTest::keyClick(page, Qt::Key_Escape);
  QTest::keyClick(page, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(fired.value("Ctrl+N"), 1);
  EXPECT_EQ(fired.value("F11"), 1);
  EXPECT_EQ(fired.value("Esc"), 1);
  EXPECT_EQ(fired.value("Ctrl+C"), 0);  // copy belongs to the page
}

TEST_F(HtmlFrameTest, AddressBoxNavigatesTypedTextAndKeepsItInTheList) {
  const QString typed = QString::fromStdString(server.Url("/other")).mid(7);  // no scheme
  CHtmlViewEx* view = frame->currentView();
  // The Return key is pressed inside the action, so the listener for the end of the load is in
  // place before the load begins.
  ASSERT_TRUE(LoadWith(view, [&] {
    frame->addressBox()->setEditText(typed);
    QTest::keyClick(frame->addressBox()->lineEdit(), Qt::Key_Return);
  }));
  EXPECT_EQ(view->locationUrl().toString(), QString::fromStdString(server.Url("/other")));
  EXPECT_EQ(frame->addressBox()->count(), 1);
  // The list keeps the text as typed, while the edit field shows the full address that was loaded.
  EXPECT_EQ(frame->addressBox()->itemText(0), typed);
  EXPECT_EQ(frame->addressBox()->currentText(), QString::fromStdString(server.Url("/other")));
  EXPECT_FALSE(frame->styleAction()->isEnabled());
}

// A feed link that asks for a new window, clicked by the user, still goes to
// the wizard: the new tab's first navigation is the user's click.
TEST_F(HtmlFrameTest, AUsersClickOnAFeedLinkForANewWindowOpensTheWizard) {
  CHtmlViewEx* view = frame->currentView();
  ASSERT_TRUE(LoadWith(view, [&] { frame->NavigateUrl(QString::fromStdString(server.Url("/links"))); }));
  QSignalSpy wizard(frame.get(), &CHtmlFrame::addChannelRequested);
  ASSERT_TRUE(testing::ClickAsTheUser(view->browser(), "#blankfeed"));
  ASSERT_TRUE(WaitUntil([&] { return wizard.count() > 0; }));
  EXPECT_EQ(wizard[0][0].toString(), QString::fromStdString(server.Url("/blank.xml")));
  // The page with the link stays where it was, as the request belonged to the new window.
  EXPECT_EQ(view->locationUrl().toString(), QString::fromStdString(server.Url("/links")));
}

// The built-in help page, served from the resources, covers reading, keys,
// styles, search and import, in Chinese.
TEST_F(HtmlFrameTest, TheBuiltInHelpPageCoversTheMainTasks) {
  CHtmlViewEx* view = frame->currentView();
  ASSERT_TRUE(LoadWith(view, [&] { frame->NavigateUrl(BuiltInPageUrl(QStringLiteral("help.html"))); }));
  EXPECT_EQ(view->locationUrl().scheme(), "res");
  EXPECT_EQ(view->title(), QStringLiteral("Lanternix 帮助"));
  // Maps each section's element id to its exact heading, so renaming either in the help page
  // breaks the match.
  const QMap<QString, QString> sections = {{"reading", "阅读新闻"},
                                           {"keys", "快捷键"},
                                           {"styles", "简报样式"},
                                           {"search", "搜索"},
                                           {"import", "导入和导出"}};
  for (auto section = sections.begin(); section != sections.end(); ++section) {
    EXPECT_EQ(
        RunJs(PageOf(view), QStringLiteral("document.getElementById('%1').textContent").arg(section.key())).toString(),
        section.value());
  }
  EXPECT_TRUE(RunJs(PageOf(view), "document.body.innerText").toString().contains(QStringLiteral("F11")));
}

// A page that navigates to feed addresses by itself opens no wizard: its
// navigations go on as navigations (the server sees them), while a click of
// the user on a feed link still opens one (see above).
TEST_F(HtmlFrameTest, AScriptsNavigationsToFeedsOpenNoWizard) {
  // Listens from before the first navigation, so a wizard opened during the load would be counted
  // too.
  QSignalSpy wizard(frame.get(), &CHtmlFrame::addChannelRequested);
  frame->NavigateUrl(QString::fromStdString(server.Url("/pushy")));
  // Five requests mean that the page went round the loop several times, so the interception had
  // repeated chances to open a wizard.
  ASSERT_TRUE(WaitUntil([&] { return feedRequests.load() >= 5; }));
  EXPECT_EQ(wizard.count(), 0);
  // Leaves the looping page, which would otherwise go on requesting.
  frame->NavigateUrl("about:blank");
}

// Pop-ups need a user's gesture: a page's own window.open calls, at load and
// on a timer, open nothing; one click opens at most a few, however many the
// click's handler asks for.
TEST_F(HtmlFrameTest, PopUpsOpenOnlyAfterAClickAndAFewAtMost) {
  CHtmlViewEx* view = frame->currentView();
  ASSERT_TRUE(LoadWith(view, [&] { frame->NavigateUrl(QString::fromStdString(server.Url("/popups"))); }));
  // Long enough for the 50 calls at load and for about 40 ticks of the 20 ms timer.
  Settle(800);
  EXPECT_EQ(frame->tabCount(), 1);
  ASSERT_TRUE(testing::ClickAsTheUser(view->browser(), "#many"));
  ASSERT_TRUE(WaitUntil([&] { return frame->tabCount() >= 2; }));
  Settle(800);
  // The tab that was there plus the allowance for one input. The handler asks for 50, and the
  // timer goes on asking during the wait.
  EXPECT_LE(frame->tabCount(), 1 + UserGesture::kWindowsPerInput);
  frame->CloseAllWindows();
}

// An address holding "window.close" closes the tab whose page went there,
// even when another tab is the current one.
TEST_F(HtmlFrameTest, AWindowCloseAddressClosesItsOwnTabNotTheCurrentOne) {
  CHtmlViewEx* current = frame->currentView();
  ASSERT_TRUE(LoadWith(current, [&] { frame->NavigateUrl(QString::fromStdString(server.Url("/other"))); }));
  // Opened behind, so the page that will close itself isn't in the current tab.
  frame->NewWindow(QString::fromStdString(server.Url("/closer")), false);
  ASSERT_EQ(frame->tabCount(), 2);
  ASSERT_EQ(frame->currentView(), current);
  ASSERT_TRUE(WaitUntil([&] { return frame->tabCount() == 1; }));
  // Leaves time for a second, wrong close to show before the remaining tab is checked.
  Settle();
  EXPECT_EQ(frame->currentView(), current);
  EXPECT_EQ(current->locationUrl().toString(), QString::fromStdString(server.Url("/other")));
}

// "查看页面源代码" opens a tab with the page's source as text, for a web page
// and for a newspaper page.
TEST_F(HtmlFrameTest, ViewSourceShowsThePagesSourceText) {
  CHtmlViewEx* view = frame->currentView();
  ASSERT_TRUE(LoadWith(view, [&] { frame->NavigateUrl(QString::fromStdString(server.Url("/other"))); }));
  PageOf(view)->triggerAction(QWebEnginePage::ViewSource);
  ASSERT_TRUE(WaitUntil([&] { return frame->tabCount() == 2; }));
  CHtmlViewEx* source = frame->viewAt(1);
  QString text;
  // Asks again until the text is there: the new tab exists before its document does, so the script
  // allows for a missing body.
  EXPECT_TRUE(WaitUntil([&] {
    text = RunJs(PageOf(source), "document.body ? document.body.innerText : ''").toString();
    return text.contains("<title>other page</title>");
  })) << text.toStdString();
  EXPECT_EQ(source->locationUrl().scheme(), "view-source");

  // Destroys the tabs used so far, so the next part asks the frame for its current view again.
  frame->CloseAllWindows();
  model::RssItem item;
  item.title = "source item";
  item.link = server.Url("/item");
  item.description = "<p>body</p>";
  // The item is passed by address and lives to the end of the test. The call is made inside the
  // action so that the end of its load isn't missed.
  ASSERT_TRUE(LoadWith(frame->currentView(), [&] {
    EXPECT_TRUE(frame->ShowChannelPage({{0xFFFF0000u, &item}}, "Channel").isEmpty());
  }));
  PageOf(frame->currentView())->triggerAction(QWebEnginePage::ViewSource);
  ASSERT_TRUE(WaitUntil([&] { return frame->tabCount() == 2; }));
  source = frame->viewAt(1);
  EXPECT_TRUE(WaitUntil([&] {
    text = RunJs(PageOf(source), "document.body ? document.body.innerText : ''").toString();
    // One mark from the newspaper's markup and one from the item, so the source shown is that of
    // the generated page.
    return text.contains("<div id='block'>") && text.contains("source item");
  })) << text.toStdString();
}

}  // namespace
}  // namespace lanternix::ui
