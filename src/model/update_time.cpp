/*
 * Breaks a moment into local calendar fields, counts the days to that date and adds the time of
 * day as a fraction.
 */
#include "model/update_time.h"

namespace lanternix::model {
namespace {

// Days from 1970-01-01 to the civil date (proleptic Gregorian calendar).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // January and February count as months 10 and 11 of the previous year, which puts the leap day
  // last.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// 1899-12-30 lies 25569 days before 1970-01-01.
constexpr long long kEpochOffsetDays = 25569;

}  // namespace

UpdateTime UpdateTimeFromUnix(std::time_t moment) {
  std::tm local{};
  localtime_r(&moment, &local);
  const long long days = DaysFromCivil(local.tm_year + 1900LL, local.tm_mon + 1, local.tm_mday) + kEpochOffsetDays;
  const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
  // Noon adds 43200 / 86400 = 0.5, so local noon on 1970-01-01 is 25569.5.
  return UpdateTime{0, static_cast<double>(days) + seconds / 86400.0};
}

UpdateTime CurrentUpdateTime() { return UpdateTimeFromUnix(std::time(nullptr)); }

}  // namespace lanternix::model
