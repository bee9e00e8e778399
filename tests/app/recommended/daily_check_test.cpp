/*
 * Tests the daily check against a local HTTP server: which requests are sent, with which
 * User-Agent, and what the answers change in the registry and the menu file. The fixture fixes the
 * time zone and the moment passed as now, so results do not hang on the wall clock. Its handlers
 * read userNumber_ and menu_ when a request arrives, so a test sets these before calling Run.
 * MenuIsCurrent is tested apart from the server, on a file's write time alone.
 */
#include "app/daily_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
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
using Clock = std::chrono::system_clock;

// A moment given as local civil time in the test's zone.
Clock::time_point LocalTime(int year, int month, int day, int hour, int minute) {
  std::tm civil{};
  // tm counts years from 1900 and months from 0, so March 2026 becomes 126 and 2.
  civil.tm_year = year - 1900;
  civil.tm_mon = month - 1;
  civil.tm_mday = day;
  civil.tm_hour = hour;
  civil.tm_min = minute;
  // A negative value lets mktime find out itself whether daylight saving applies.
  civil.tm_isdst = -1;
  // mktime uses the zone in force at the call, so TZ has to be set before a moment is built.
  return Clock::from_time_t(std::mktime(&civil));
}

// Sets access and write time alike, in whole seconds. A failed ASSERT leaves only this helper; the
// calling test goes on.
void SetLastWrite(const std::filesystem::path& file, Clock::time_point when) {
  const std::time_t t = Clock::to_time_t(when);
  utimbuf times{t, t};
  ASSERT_EQ(::utime(file.c_str(), &times), 0);
}

// Sets TZ for one test and restores the zone before it afterwards.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    // Copied into a string at once, because the setenv below may invalidate the pointer getenv
    // returned.
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    // Makes the C library adopt the new TZ now; localtime_r is not required to look at the
    // variable again.
    tzset();
  }
  ~ScopedTimeZone() {
    setenv("TZ", old_.c_str(), 1);
    tzset();
  }
  // A copy would restore the zone a second time, at the end of its own life.
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::string old_ = "Asia/Shanghai";
};

// What a handler notes of one request; the tests compare these in order of arrival.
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
    for (const char* path :
         {"/cgi-bin/ticker/gettoluno.cgi", "/ticker/yfbinfo.html", "/allnews/day.html", "/yfb/rssmenu.xml"}) {
      // The handler captures this and runs on a server thread, so the server must be stopped
      // before the fixture's members go.
      server_.server().Get(path, [this](const httplib::Request& request, httplib::Response& response) {
        {
          // Guards requests_ against the test thread. The block ends before the answer is
          // composed, so the lock is held only for the note.
          std::lock_guard<std::mutex> guard(lock_);
          requests_.push_back({request.path, request.get_header_value("User-Agent")});
        }
        if (request.path == "/cgi-bin/ticker/gettoluno.cgi")
          response.set_content(userNumber_, "text/plain");
        else if (request.path == "/yfb/rssmenu.xml")
          response.set_content(menu_, "text/xml");
        else
          response.set_content("ok", "text/html");
      });
    }
    server_.Start();
    host_ = "127.0.0.1:" + std::to_string(server_.port());
  }
  void TearDown() override {
    // Stopped first, so that no handler runs during the rest. The registry is closed next, before
    // the base class tears down the folder its file lies in.
    server_.Stop();
    registry_.reset();
    FolderTest::TearDown();
  }
  // All three hosts are the same local server, so the tests tell requests apart by path.
  DailyCheckServers Servers() const { return {host_, host_, host_, std::chrono::milliseconds(5000)}; }
  DailyCheckOutcome Run(const DailyCheckServers& servers) {
    return RunDailyCheck(*registry_, servers, folder_ / "menu.xml", now_);
  }
  // Returns a copy made under the lock, which the test can walk through while the server is still
  // running.
  std::vector<Request> Requests() {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
  }

  // The check runs at a fixed moment in Shanghai, whatever the wall clock says.
  ScopedTimeZone zone_{"Asia/Shanghai"};
  // Members are initialised in the order of declaration, so this must stay below zone_: LocalTime
  // would otherwise use the machine's zone. Here 09:30 in Shanghai is 01:30 UTC.
  Clock::time_point now_ = LocalTime(2026, 3, 10, 9, 30);
  testing::LocalHttpServer server_;
  std::unique_ptr<platform::Registry> registry_;
  std::string host_;
  std::string userNumber_ = "12345";
  std::string menu_ = "<menu><item name=\"a\" url=\"http://a/\"/></menu>";
  std::mutex lock_;
  std::vector<Request> requests_;
};

TEST_F(DailyCheckTest, AFirstDaySendsEachRequestWithItsAgentAndRecordsTheAnswers) {
  // This number comes back in the agents: as name=777, and as the end of TL_R1108_12345___777,
  // where 12345 is the server's answer to the first request.
  registry_->WriteNumber(Hive::CurrentUser, kToluCommonKey, "tolu_comid", 777);
  const DailyCheckOutcome outcome = Run(Servers());
  // The order is part of the expectation, since the user number has to arrive before the agents
  // that carry it. An empty agent stands for a header that is absent or empty.
  const std::vector<Request> expected = {
      {"/cgi-bin/ticker/gettoluno.cgi", ""},
      {"/ticker/yfbinfo.html", "name=777;id=LANTERNIX"},
      {"/allnews/day.html", "TL_R1108_12345___777"},
      {"/yfb/rssmenu.xml", "TL_R1108_12345___777"},
  };
  const std::vector<Request> seen = Requests();
  // Fatal on purpose: the loop indexes both lists and must not run when their lengths differ.
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(expected[i].path);
    EXPECT_EQ(seen[i].path, expected[i].path);
    EXPECT_EQ(seen[i].agent, expected[i].agent);
  }
  EXPECT_EQ(outcome.userNumber, "12345");
  EXPECT_TRUE(outcome.menuRefreshed);
  EXPECT_EQ(registry_->ReadString(Hive::CurrentUser, kToluCommonKey, "tolu_id"), "12345");
  // The mark that yfbinfo.html has been requested; with it set beforehand, the test of the first
  // run below sees no such request.
  EXPECT_EQ(registry_->ReadNumber(Hive::CurrentUser, kToluCommonKey, "first_comid"), 1);
  EXPECT_EQ(registry_->ReadString(Hive::CurrentUser, kSettingsRoot, kNewDayValue), "2026-03-10");
  std::string menu;
  ASSERT_TRUE(platform::ReadWholeFile(folder_ / "menu.xml", menu));
  EXPECT_EQ(menu, menu_);

  // The same day again: nothing is sent.
  Run(Servers());
  // The list keeps growing over both runs, so a count still at four means that the second run sent
  // nothing.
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
  // The two answers are judged apart: a refused user number does not stop a good menu from
  // replacing the file, and a damaged menu does not stop 42 from being stored.
  const Case cases[] = {
      {"15 bytes are no user number", std::string(15, '1'), "<menu/>", "", true},
      {"a header line is no user number", "1\r\nX-Evil: 1", "<menu/>", "", true},
      {"a damaged menu leaves menu.xml", "42", "<menu><item", "42", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    // Clears what the previous case stored, under both spellings of the key, so that each case
    // starts from the same state.
    registry_->DeleteKey(Hive::CurrentUser, "Software");
    registry_->DeleteKey(Hive::CurrentUser, "SOFTWARE");
    std::filesystem::remove(folder_ / "menu.xml");
    // Written before its time is set, because writing stamps the file with the wall clock.
    platform::ReplaceFileContents(folder_ / "menu.xml", "<menu/>");
    // Written a day of the month other than today's: not current.
    SetLastWrite(folder_ / "menu.xml", now_ - std::chrono::hours(3 * 24));
    userNumber_ = c.userNumber;
    menu_ = c.menu;
    const DailyCheckOutcome outcome = Run(Servers());
    EXPECT_EQ(registry_->ReadString(Hive::CurrentUser, kToluCommonKey, "tolu_id"), c.storedNumber);
    EXPECT_EQ(outcome.menuRefreshed, c.menuReplaced);
    std::string menu;
    platform::ReadWholeFile(folder_ / "menu.xml", menu);
    // A refused menu must leave the old content in place, neither emptied nor partly overwritten.
    EXPECT_EQ(menu, c.menuReplaced ? c.menu : "<menu/>");
  }
}

TEST_F(DailyCheckTest, TheFirstRunIsReportedOnceAndACurrentMenuIsKept) {
  // With the first run marked, a user number stored and a menu written at 09:29 of the same day,
  // three of the four requests have no cause; only day.html remains.
  registry_->WriteNumber(Hive::CurrentUser, kToluCommonKey, "first_comid", 1);
  registry_->WriteString(Hive::CurrentUser, kToluCommonKey, "tolu_id", "99");
  platform::ReplaceFileContents(folder_ / "menu.xml", "<menu/>");
  SetLastWrite(folder_ / "menu.xml", now_ - std::chrono::minutes(1));
  Run(Servers());
  const std::vector<Request> seen = Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].path, "/allnews/day.html");
  // The agent carries the stored 99, and ends in 10001 here, where no tolu_comid was written.
  EXPECT_EQ(seen[0].agent, "TL_R1108_99___10001");
}

// Both the menu's last write and now are taken as local days, in Shanghai
// (UTC+8), where the UTC day lags the local one from 00:00 to 08:00.
class MenuIsCurrentTest : public testing::FolderTest {};

TEST_F(MenuIsCurrentTest, ComparesLocalDaysOfTheMonth) {
  // Must come before the table, whose moments are built by LocalTime in this zone.
  ScopedTimeZone zone("Asia/Shanghai");
  const std::filesystem::path file = folder_ / "menu.xml";
  ASSERT_TRUE(platform::ReplaceFileContents(file, "<menu/>"));
  struct Case {
    const char* trace;
    Clock::time_point written;
    Clock::time_point now;
    bool current;
  };
  // In the fifth case 07:00 on the 19th is 23:00 UTC on the 18th, and 09:00 is 01:00 UTC on the
  // 19th: days taken in UTC would differ, local ones agree. The sixth shows that month and year
  // play no part.
  const Case cases[] = {
      {"written a minute before local midnight, now just before it", LocalTime(2026, 12, 18, 23, 58),
       LocalTime(2026, 12, 18, 23, 59), true},
      {"written just before local midnight, now just after it", LocalTime(2026, 12, 18, 23, 59),
       LocalTime(2026, 12, 19, 0, 1), false},
      {"written and read just after local midnight (UTC day is yesterday's)", LocalTime(2026, 12, 19, 0, 1),
       LocalTime(2026, 12, 19, 0, 2), true},
      {"written at 01:00 local, read at 20:00 local (UTC days differ)", LocalTime(2026, 12, 19, 1, 0),
       LocalTime(2026, 12, 19, 20, 0), true},
      {"written at 07:00 local on the 19th, read at 09:00 (UTC 18th vs 19th)", LocalTime(2026, 12, 19, 7, 0),
       LocalTime(2026, 12, 19, 9, 0), true},
      {"the same day of an earlier month counts as current", LocalTime(2026, 11, 19, 10, 0),
       LocalTime(2026, 12, 19, 10, 0), true},
      {"yesterday is not current", LocalTime(2026, 12, 18, 10, 0), LocalTime(2026, 12, 19, 10, 0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    // One file serves every case; only its write time changes, and its content does not matter.
    SetLastWrite(file, c.written);
    EXPECT_EQ(MenuIsCurrent(file, c.now), c.current);
  }
  std::filesystem::remove(file);
  // A missing file has no write time and counts as not current.
  EXPECT_FALSE(MenuIsCurrent(file, LocalTime(2026, 12, 19, 10, 0)));
}

}  // namespace
}  // namespace lanternix::app
