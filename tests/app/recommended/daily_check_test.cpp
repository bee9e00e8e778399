#include "app/daily_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <mutex>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/shell_registration.h"
#include "local_http_server.h"
#include "platform/atomic_file.h"
#include "platform/registry.h"
#include "test_folder.h"

namespace lanternix::app {
namespace {

using platform::Hive;

struct Request {
  std::string path;
  std::string agent;
};

// The maker's servers on one local port, recording every request.
class DailyCheckTest : public testing::FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    registry_ = std::make_unique<platform::Registry>(folder_ / "registry.sqlite");
    for (const char* path : {"/cgi-bin/ticker/gettoluno.cgi", "/ticker/yfbinfo.html", "/allnews/day.html",
                             "/yfb/rssmenu.xml"}) {
      server_.server().Get(path, [this](const httplib::Request& request, httplib::Response& response) {
        {
          std::lock_guard<std::mutex> guard(lock_);
          requests_.push_back({request.path, request.get_header_value("User-Agent")});
        }
        if (request.path == "/cgi-bin/ticker/gettoluno.cgi") response.set_content(userNumber_, "text/plain");
        else if (request.path == "/yfb/rssmenu.xml") response.set_content(menu_, "text/xml");
        else response.set_content("ok", "text/html");
      });
    }
    server_.Start();
    host_ = "127.0.0.1:" + std::to_string(server_.port());
  }
  void TearDown() override {
    server_.Stop();
    registry_.reset();
    FolderTest::TearDown();
  }
  DailyCheckServers Servers() const { return {host_, host_, host_, std::chrono::milliseconds(5000)}; }
  DailyCheckOutcome Run(const DailyCheckServers& servers) {
    return RunDailyCheck(*registry_, servers, folder_ / "menu.xml", std::chrono::system_clock::now());
  }
  std::vector<Request> Requests() {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
  }

  testing::LocalHttpServer server_;
  std::unique_ptr<platform::Registry> registry_;
  std::string host_;
  std::string userNumber_ = "12345";
  std::string menu_ = "<menu><item name=\"a\" url=\"http://a/\"/></menu>";
  std::mutex lock_;
  std::vector<Request> requests_;
};

TEST_F(DailyCheckTest, AFirstDaySendsEachRequestWithItsAgentAndRecordsTheAnswers) {
  registry_->WriteNumber(Hive::CurrentUser, kToluCommonKey, "tolu_comid", 777);
  const DailyCheckOutcome outcome = Run(Servers());
  const std::vector<Request> expected = {
      {"/cgi-bin/ticker/gettoluno.cgi", ""},
      {"/ticker/yfbinfo.html", "name=777;id=LANTERNIX"},
      {"/allnews/day.html", "TL_R1108_12345___777"},
      {"/yfb/rssmenu.xml", "TL_R1108_12345___777"},
  };
  const std::vector<Request> seen = Requests();
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(expected[i].path);
    EXPECT_EQ(seen[i].path, expected[i].path);
    EXPECT_EQ(seen[i].agent, expected[i].agent);
  }
  EXPECT_EQ(outcome.userNumber, "12345");
  EXPECT_TRUE(outcome.menuRefreshed);
  EXPECT_EQ(registry_->ReadString(Hive::CurrentUser, kToluCommonKey, "tolu_id"), "12345");
  EXPECT_EQ(registry_->ReadNumber(Hive::CurrentUser, kToluCommonKey, "first_comid"), 1);
  EXPECT_EQ(registry_->ReadString(Hive::CurrentUser, kSettingsRoot, kNewDayValue),
            LocalDateText(std::chrono::system_clock::now()));
  std::string menu;
  ASSERT_TRUE(platform::ReadWholeFile(folder_ / "menu.xml", menu));
  EXPECT_EQ(menu, menu_);

  // The same day again: nothing is sent.
  Run(Servers());
  EXPECT_EQ(Requests().size(), expected.size());
}

TEST_F(DailyCheckTest, WithoutConfiguredHostsNothingIsSent) {
  const DailyCheckOutcome outcome = Run(DailyCheckServers{});
  EXPECT_TRUE(Requests().empty());
  EXPECT_FALSE(outcome.menuRefreshed);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "menu.xml"));
}

TEST_F(DailyCheckTest, AnswersThatCannotServeAreLeftAlone) {
  struct Case {
    const char* trace;
    std::string userNumber;
    std::string menu;
    std::string storedNumber;
    bool menuReplaced;
  };
  const Case cases[] = {
      {"15 bytes are no user number", std::string(15, '1'), "<menu/>", "", true},
      {"a header line is no user number", "1\r\nX-Evil: 1", "<menu/>", "", true},
      {"a damaged menu leaves menu.xml", "42", "<menu><item", "42", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    registry_->DeleteKey(Hive::CurrentUser, "Software");
    registry_->DeleteKey(Hive::CurrentUser, "SOFTWARE");
    std::filesystem::remove(folder_ / "menu.xml");
    platform::ReplaceFileContents(folder_ / "menu.xml", "<menu/>");
    // Written a day of the month other than today's: not current.
    const std::time_t old = std::time(nullptr) - 3 * 24 * 3600;
    utimbuf times{old, old};
    ::utime((folder_ / "menu.xml").c_str(), &times);
    userNumber_ = c.userNumber;
    menu_ = c.menu;
    const DailyCheckOutcome outcome = Run(Servers());
    EXPECT_EQ(registry_->ReadString(Hive::CurrentUser, kToluCommonKey, "tolu_id"), c.storedNumber);
    EXPECT_EQ(outcome.menuRefreshed, c.menuReplaced);
    std::string menu;
    platform::ReadWholeFile(folder_ / "menu.xml", menu);
    EXPECT_EQ(menu, c.menuReplaced ? c.menu : "<menu/>");
  }
}

TEST_F(DailyCheckTest, TheFirstRunIsReportedOnceAndACurrentMenuIsKept) {
  registry_->WriteNumber(Hive::CurrentUser, kToluCommonKey, "first_comid", 1);
  registry_->WriteString(Hive::CurrentUser, kToluCommonKey, "tolu_id", "99");
  platform::ReplaceFileContents(folder_ / "menu.xml", "<menu/>");
  Run(Servers());
  const std::vector<Request> seen = Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].path, "/allnews/day.html");
  EXPECT_EQ(seen[0].agent, "TL_R1108_99___10001");
}

TEST(MenuIsCurrent, ComparesTheDayOfTheMonthOnly) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "lanternix-menu-day.xml";
  platform::ReplaceFileContents(file, "<menu/>");
  const auto now = std::chrono::system_clock::now();
  // Written at this moment a month earlier (or on another day): current only on the same day.
  const std::time_t written = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&written, &utc);
  std::tm local{};
  localtime_r(&written, &local);
  EXPECT_EQ(MenuIsCurrent(file, now), utc.tm_mday == local.tm_mday);
  const std::time_t monthEarlier = written - 28 * 24 * 3600;
  utimbuf times{monthEarlier, monthEarlier};
  ::utime(file.c_str(), &times);
  std::tm earlier{};
  gmtime_r(&monthEarlier, &earlier);
  EXPECT_EQ(MenuIsCurrent(file, now), earlier.tm_mday == local.tm_mday);
  std::filesystem::remove(file);
  EXPECT_FALSE(MenuIsCurrent(file, now));
}

}  // namespace
}  // namespace lanternix::app
