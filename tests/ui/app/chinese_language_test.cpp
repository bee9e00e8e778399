// The program speaks Chinese under a system locale that does not (this test
// program runs with LANG=C.UTF-8): the search pane's calendar and the browser
// engine's own error page, after the start-up's language set-up.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLocale>
#include <QToolButton>
#include <QWebEngineView>
#include <cstdlib>
#include <mutex>
#include <string>

#include "../reading/browser_fixture.h"
#include "app/gui/console_and_language.h"
#include "local_http_server.h"
#include "model/channel_list.h"
#include "model/data_file_locks.h"
#include "ui/reading/html_frame.h"
#include "ui/tools/search_view.h"

namespace lanternix::app {
namespace {

using ui::testing::RunJs;
using ui::testing::WaitUntil;

class ChineseLanguageTest : public ::testing::Test {
 protected:
  // Once per program, before any widget or browser exists, as the start does.
  static void SetUpTestSuite() {
    ASSERT_STREQ(std::getenv("LANG"), "C.UTF-8");
    ASSERT_NE(QLocale::system().language(), QLocale::Chinese);
    UseChineseLanguage();
    InstallChineseQtTranslations();
  }
};

TEST_F(ChineseLanguageTest, TheSearchPanesCalendarNamesMonthsAndDaysInChinese) {
  model::ChannelList channels;
  model::DataFileLocks locks;
  ui::CSearchView pane(nullptr, ui::SearchPaneContext{channels, locks, [] { return model::kNoNode; }, [] {}});
  const QList<QDateEdit*> dates = pane.findChildren<QDateEdit*>();
  ASSERT_EQ(dates.size(), 2);
  for (QDateEdit* date : dates) {
    QCalendarWidget* calendar = date->calendarWidget();
    ASSERT_TRUE(calendar);
    calendar->setCurrentPage(2026, 12);
    auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    ASSERT_TRUE(month);
    EXPECT_EQ(month->text(), QStringLiteral("十二月"));
    // The first row of the calendar's table holds the names of the days.
    auto* days = calendar->findChild<QAbstractItemView*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_TRUE(days);
    QStringList names;
    for (int column = 0; column < 7; ++column) names << days->model()->data(days->model()->index(0, column)).toString();
    EXPECT_TRUE(names.contains(QStringLiteral("周一"))) << names.join(' ').toStdString();
    EXPECT_FALSE(names.contains(QStringLiteral("Mon")));
  }
}

TEST_F(ChineseLanguageTest, TheBrowsersErrorPageIsChinese) {
  std::string deadAddress;
  {
    lanternix::testing::LocalHttpServer server;
    server.Start();
    deadAddress = server.Url("/gone");
  }  // stopped: the port refuses connections
  ui::CHtmlFrame frame(nullptr, true);
  frame.resize(800, 600);
  frame.show();
  ui::CHtmlViewEx* view = frame.currentView();
  frame.NavigateUrl(QString::fromStdString(deadAddress));
  QString text;
  ASSERT_TRUE(WaitUntil(
      [&] {
        text =
            RunJs(view->browser()->page(), QStringLiteral("document.body ? document.body.innerText : ''")).toString();
        return text.contains(QStringLiteral("无法访问"));
      },
      20000))
      << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("This site can")));
}

// Pages are asked for in Chinese first.
TEST_F(ChineseLanguageTest, PagesAreAskedForInChinese) {
  lanternix::testing::LocalHttpServer server;
  std::mutex mutex;
  std::string language;
  server.server().Get("/page", [&](const httplib::Request& request, httplib::Response& response) {
    const std::lock_guard<std::mutex> lock(mutex);
    language = request.get_header_value("Accept-Language");
    response.set_content("<html><head><title>page</title></head><body>page</body></html>", "text/html");
  });
  server.Start();
  ui::CHtmlFrame frame(nullptr, true);
  frame.NavigateUrl(QString::fromStdString(server.Url("/page")));
  ASSERT_TRUE(WaitUntil([&] { return frame.currentView()->title() == QStringLiteral("page"); }));
  const std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(language.rfind("zh-CN", 0), 0u) << language;
}

}  // namespace
}  // namespace lanternix::app
