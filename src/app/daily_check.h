// The once-a-day routine: it identifies the installation to the maker's
// servers (a user number obtained once, a first-run report sent once, a daily
// page requested once a day) and refreshes the recommended menu, menu.xml.
//
// Every host is a setting; an empty host means "do not contact", so nothing is
// sent while the hosts are not configured. RunDailyCheck blocks on the network
// and is meant for a thread of its own; it reads and writes the settings store
// (safe across threads). Network failures are silent: the next run retries.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace lanternix::platform {
class Registry;
}

namespace lanternix::app {

inline constexpr const char* kNewDayValue = "NewDayRSS";

struct DailyCheckServers {
  std::string identityHost;   // user number and first-run report
  std::string webHost;        // the daily page
  std::string recommendHost;  // the recommended menu
  // Time limit of each request (tests shorten it).
  std::chrono::milliseconds timeout{25000};
  // Ends a request at once when it becomes non-zero (the program is closing).
  const std::atomic<std::int32_t>* stopFlag = nullptr;
};

struct DailyCheckOutcome {
  std::string userNumber;
  std::string identityAgent;   // empty when no user number could be had
  bool menuRefreshed = false;  // menu.xml was replaced: rebuild the menus
};

// Today as "%Y-%m-%d" in local time.
std::string LocalDateText(std::chrono::system_clock::time_point when);
// True unless "NewDayRSS" already holds today.
bool DailyCheckDue(platform::Registry& registry, const std::string& today);

std::string IdentityAgent(const std::string& userNumber, std::int32_t distribution);
std::string FirstRunAgent(std::int32_t distribution);

// menu.xml counts as current when it exists and the local day of the month of
// its last write is the local day of the month of now.
bool MenuIsCurrent(const std::filesystem::path& menuFile, std::chrono::system_clock::time_point now);

DailyCheckOutcome RunDailyCheck(platform::Registry& registry, const DailyCheckServers& servers,
                                const std::filesystem::path& menuFile, std::chrono::system_clock::time_point now);

}  // namespace lanternix::app
