/*
 * Runs a chain of small HTTP requests at most until the daily page has been answered for the
 * current local date, keeping its progress in the registry. The stored user number and
 * distribution number form the agent text that identifies later requests, so the number is settled
 * first. Each step records success separately, so one that failed is tried again by a later run.
 * The menu file comes last and is judged by its own modification time, not by the registry.
 */
#include "app/daily_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "app/app_settings.h"
#include "app/recommended_menu.h"
#include "app/server_settings.h"
#include "app/shell_registration.h"
#include "platform/atomic_file.h"
#include "platform/http_client.h"
#include "platform/registry.h"

namespace lanternix::app {
namespace {

using platform::Hive;

constexpr const char* kUserNumberPath = "/cgi-bin/ticker/gettoluno.cgi";
constexpr const char* kFirstRunPath = "/ticker/yfbinfo.html";
constexpr const char* kDailyPath = "/allnews/day.html";
constexpr const char* kMenuPath = "/yfb/rssmenu.xml";
// One MiB; the other requests keep the 64 KiB default of Get.
constexpr std::uint64_t kLargestMenu = 1024 * 1024;

struct Answer {
  bool opened = false;  // an answer arrived
  std::string body;
};

// Blocks until the request ends and collects the body piece by piece. The callback refers to the
// local answer, which is sound because PerformHttpGet is called and returns within this function.
Answer Get(const std::string& url, const std::string& agent, const DailyCheckServers& servers,
           std::uint64_t maxBytes = 64 * 1024) {
  const std::chrono::milliseconds timeout = servers.timeout;
  platform::HttpRequest request;
  request.stopFlag = servers.stopFlag;
  request.url = url;
  request.userAgent = agent;
  request.requestTimeout = timeout;
  request.stallTimeout = timeout;
  request.maxBodyBytes = maxBytes;
  request.pieceSize = 10240;
  Answer answer;
  platform::HttpCallbacks callbacks;
  callbacks.onBody = [&answer](std::string_view piece) {
    answer.body.append(piece);
    return true;
  };
  const platform::HttpResult result = platform::PerformHttpGet(request, callbacks);
  // Any status above 0 counts as an answer, not just 200, so the callers that use the body check
  // its content themselves.
  answer.opened = result.outcome == platform::HttpOutcome::Completed && result.answer.status > 0;
  return answer;
}

// The number goes into a header: only letters, digits, '-' and '_' are taken,
// so a hostile answer cannot add a header line.
bool UsableUserNumber(const std::string& text) {
  if (text.empty() || text.size() > 14) return false;
  return std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
  });
}

// zeroToo selects whether a stored 0 counts as missing: with fallback 50001 a stored 0 gives 50001
// when it is true and 0 when it is false.
std::int32_t Distribution(platform::Registry& registry, std::int32_t fallback, bool zeroToo) {
  const auto value = registry.ReadNumber(Hive::CurrentUser, kToluCommonKey, "tolu_comid");
  if (!value || (zeroToo && *value == 0)) return fallback;
  return *value;
}

int LocalDayOfMonth(std::time_t when) {
  std::tm local{};
  // localtime_r fills the caller's own record, so other threads converting times cannot disturb
  // it.
  localtime_r(&when, &local);
  return local.tm_mday;
}

void RefreshMenu(const DailyCheckServers& servers, const std::string& agent, const std::filesystem::path& menuFile,
                 DailyCheckOutcome& outcome) {
  if (servers.recommendHost.empty()) return;
  const Answer answer = Get(ServerAddress(servers.recommendHost, kMenuPath), agent, servers, kLargestMenu);
  // The body must parse as a menu before it may replace the file; otherwise the old menu stays and
  // menuRefreshed remains false.
  if (!answer.opened || !ParseRecommendedMenu(answer.body)) return;
  // Through a temporary file beside menu.xml: a crash leaves the old menu whole.
  outcome.menuRefreshed = platform::ReplaceFileContents(menuFile, answer.body);
}

}  // namespace

std::string LocalDateText(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&t, &local);
  // The date needs 10 characters and the terminating zero, so 16 bytes are enough for four-digit
  // years.
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

bool DailyCheckDue(platform::Registry& registry, const std::string& today) {
  // A missing value reads as empty text, which equals no date, so a first run is due.
  return registry.ReadString(Hive::CurrentUser, kSettingsRoot, kNewDayValue).value_or("") != today;
}

std::string IdentityAgent(const std::string& userNumber, std::int32_t distribution) {
  // User number "42" with distribution 10001 gives "TL_R1108_42___10001".
  return "TL_R1108_" + userNumber + "___" + std::to_string(distribution);
}

std::string FirstRunAgent(std::int32_t distribution) {
  return "name=" + std::to_string(distribution) + ";id=LANTERNIX";
}

bool MenuIsCurrent(const std::filesystem::path& menuFile, std::chrono::system_clock::time_point now) {
  struct stat info {};
  // A menu file that is missing or cannot be examined counts as out of date, which leads to a
  // download.
  if (::stat(menuFile.c_str(), &info) != 0) return false;
  // Both days are local: a menu written this morning is current all day, also
  // in the hours when the UTC day is still yesterday's.
  return LocalDayOfMonth(info.st_mtime) == LocalDayOfMonth(std::chrono::system_clock::to_time_t(now));
}

DailyCheckOutcome RunDailyCheck(platform::Registry& registry, const DailyCheckServers& servers,
                                const std::filesystem::path& menuFile, std::chrono::system_clock::time_point now) {
  DailyCheckOutcome outcome;
  const std::string today = LocalDateText(now);
  // This test guards the whole routine: once today is recorded, the menu is not looked at either.
  if (!DailyCheckDue(registry, today)) return outcome;

  registry.CreateKey(Hive::CurrentUser, kToluCommonKey);
  auto userNumber = registry.ReadString(Hive::CurrentUser, kToluCommonKey, "tolu_id");
  // Creates the value empty when it is missing; empty and missing are treated alike from here on.
  if (!userNumber) registry.WriteString(Hive::CurrentUser, kToluCommonKey, "tolu_id", "");
  outcome.userNumber = userNumber.value_or("");
  const std::int32_t distribution = Distribution(registry, 10001, false);
  if (outcome.userNumber.empty()) {
    if (!servers.identityHost.empty()) {
      const Answer answer = Get(ServerAddress(servers.identityHost, kUserNumberPath), "", servers);
      if (answer.opened) {
        // An unusable answer leaves the number empty, so the daily page is skipped and the next
        // due run asks again.
        if (UsableUserNumber(answer.body)) outcome.userNumber = answer.body;
        outcome.identityAgent = IdentityAgent(outcome.userNumber, distribution);
        registry.WriteString(Hive::CurrentUser, kToluCommonKey, "tolu_id", outcome.userNumber);
      }
    }
  } else {
    outcome.identityAgent = IdentityAgent(outcome.userNumber, distribution);
  }

  // A missing or zero first_comid means not yet reported. It becomes 1 after an answer, so a
  // failed report is repeated by a later run.
  if (!servers.identityHost.empty() &&
      registry.ReadNumber(Hive::CurrentUser, kToluCommonKey, "first_comid").value_or(0) == 0) {
    const Answer answer = Get(ServerAddress(servers.identityHost, kFirstRunPath),
                              FirstRunAgent(Distribution(registry, 50001, true)), servers);
    if (answer.opened) registry.WriteNumber(Hive::CurrentUser, kToluCommonKey, "first_comid", 1);
  }

  if (!outcome.userNumber.empty() && !servers.webHost.empty()) {
    const Answer answer = Get(ServerAddress(servers.webHost, kDailyPath), outcome.identityAgent, servers);
    // The date is stored only after an answer to the daily page. Without a web host or a user
    // number it is not written, and the check stays due.
    if (answer.opened) registry.WriteString(Hive::CurrentUser, kSettingsRoot, kNewDayValue, today);
  }

  // Does not depend on the earlier answers: the menu is requested even when identityAgent is still
  // empty.
  if (!MenuIsCurrent(menuFile, now)) RefreshMenu(servers, outcome.identityAgent, menuFile, outcome);
  return outcome;
}

}  // namespace lanternix::app
