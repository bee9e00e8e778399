// The newspaper page in the whole window, on the real browser engine: the
// selected channel's page, and a click on one of its items marking the right
// row read and saving it, after the list was sorted anew.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTest>
#include <QWebEnginePage>

#include "../reading/browser_fixture.h"
#include "../reading_files.h"
#include "app/app_context.h"
#include "frame_panes.h"
#include "no_tray.h"
#include "platform/registry.h"
#include "ui/frame/main_frame.h"
#include "ui/reading/html_frame.h"
#include "ui/reading/html_view_ex.h"
#include "ui/reading/lanternix_view.h"
#include "ui/tools/channel_tree.h"

namespace lanternix::ui {
namespace {

// The frame is a local of the test body, so it is destroyed before the context, tray and registry
// that it was handed by reference or pointer.
class PaperInWindowTest : public testing::ReadingFilesTest {
 protected:
  void SetUp() override {
    ReadingFilesTest::SetUp();
    // The directory is made before TMPDIR names it, and both happen before a frame starts the
    // browser engine. HOME must be set, since a path cannot be built from a null pointer. The
    // final 1 replaces a TMPDIR that already exists, for the whole process.
    std::filesystem::create_directories(std::filesystem::path(std::getenv("HOME")) / "tmp");
    setenv("TMPDIR", (std::filesystem::path(std::getenv("HOME")) / "tmp").c_str(), 1);
    registry_ = std::make_unique<platform::Registry>(folder_ / "registry.sqlite");
    for (const auto& [name, value] : {std::pair{"UpdateAll", 0}, {"bReadTimer", 0}, {"bShowMemo", 1}})
      registry_->WriteNumber(platform::Hive::CurrentUser, app::kConfigSection, name, value);
  }

  // Stores one channel with three items and returns the document, so the test can compare links
  // with what was written. The titles are out of order on purpose: by title the items run 2, 0, 1.
  model::RssDoc StoreChannel() {
    model::RssDoc doc;
    doc.address = "http://127.0.0.1:9/feed.xml";
    const char* titles[] = {"b second", "c third", "a first"};
    for (int i = 0; i < 3; ++i) {
      model::RssItem item;
      item.title = titles[i];
      item.link = "http://127.0.0.1:9/item/" + std::to_string(i);
      item.description = "summary " + std::to_string(i);
      item.pubDate = "2024/01/0" + std::to_string(i + 1) + " 10:00";
      doc.items.push_back(item);
    }
    WriteDoc(doc);
    model::ChannelList list;
    model::ChannelInfo record;
    record.name = "news";
    record.link = doc.address;
    // These counts are written by hand and must agree with the three unread items above; the test
    // later expects 3 - 1 = 2 unread.
    record.AllNewsNum = 3;
    record.UnReadNewsNum = 3;
    list.AppendChannel(record);
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(model::SaveChannelList(list, ConfigFile()));
    return doc;
  }

  QWebEnginePage* CurrentPage(CMainFrame& frame) {
    CHtmlViewEx* view = PaneOf<CHtmlFrame>(frame)->currentView();
    return view ? view->browser()->page() : nullptr;
  }

  app::AppContext context_;
  NoTray tray_;
  std::unique_ptr<platform::Registry> registry_;
};

TEST_F(PaperInWindowTest, AClickOnAnItemOfThePageMarksItsRowReadAndSavesItAfterResorting) {
  const model::RssDoc stored = StoreChannel();
  FrameOptions options;
  options.registry = registry_.get();
  CMainFrame frame(context_, tray_, options);
  frame.show();
  CChannelTree* tree = PaneOf<CChannelTree>(frame);
  tree->SelectNode(tree->list().Record(0).item);
  // Gives false while there is no page yet, so it can be polled from the start. The selector is
  // put between single quotes in the script and must not contain one itself.
  const auto pageHas = [&](const char* selector) {
    QWebEnginePage* page = CurrentPage(frame);
    return page &&
           testing::RunJs(page, QStringLiteral("document.querySelectorAll('%1').length").arg(selector)).toInt() > 0;
  };
  ASSERT_TRUE(testing::WaitUntil([&] { return pageHas("[data-read-link]"); }));

  // Sorted by title now, so list order and document order differ.
  CLanternixView* list = PaneOf<CLanternixView>(frame);
  // Item 1, "c third", leaves the middle row in either direction: ascending puts it in row 2,
  // descending in row 0. A click handled by taking the document index for a row number would
  // therefore mark another item.
  list->header()->setSortIndicator(1, Qt::AscendingOrder);
  QTest::mouseClick(list->header()->viewport(), Qt::LeftButton, {},
                    QPoint(list->header()->sectionViewportPosition(1) + 5, 5));
  const std::string target = stored.items[1].link;
  // The link is compared as the attribute text in the page, and the loop stops after the first
  // match so that one click is sent.
  testing::RunJs(CurrentPage(frame),
                 QStringLiteral("for (const a of document.querySelectorAll('[data-read-link]'))"
                                "  if (a.getAttribute('data-read-link') === '%1') { a.click(); break; }")
                     .arg(QString::fromStdString(target)));
  // The click comes back from the page asynchronously, hence the wait. The items of shownDoc keep
  // document order, so index 1 is still the clicked item after the sort.
  ASSERT_TRUE(testing::WaitUntil([&] { return frame.session().shownDoc().items[1].read == 1; }));
  EXPECT_EQ(frame.session().shownDoc().items[0].read, 0);
  EXPECT_EQ(frame.session().shownDoc().items[2].read, 0);
  EXPECT_EQ(tree->list().Record(0).UnReadNewsNum, 2);
  model::DataFileLocks locks;
  model::RssDoc saved;
  // A new document is loaded from disk, so the read mark is checked in the file and not in the
  // session's memory.
  ASSERT_EQ(saved.LoadDocument(stored.address, 500, locks), "");
  EXPECT_EQ(saved.items[1].read, 1);
  EXPECT_EQ(saved.UnreadCount(), 2);
  frame.ShutDown();
}

}  // namespace
}  // namespace lanternix::ui
