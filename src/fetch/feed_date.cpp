#include "fetch/feed_date.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

namespace lanternix::fetch {
namespace {

struct KnownZone {
  std::string_view word;
  int minutesToUniversal;
};

// North American zones first, then the European, Asian and Pacific names
// feeds write; IST is India's.
constexpr KnownZone kZones[] = {
    {"UT", 0},          {"GMT", 0},         {"UTC", 0},        {"EDT", 4 * 60},  {"EST", 5 * 60},
    {"CDT", 5 * 60},    {"CST", 6 * 60},    {"MDT", 6 * 60},   {"MST", 7 * 60},  {"PDT", 7 * 60},
    {"PST", 8 * 60},    {"AST", 4 * 60},    {"ADT", 3 * 60},   {"AKST", 9 * 60}, {"AKDT", 8 * 60},
    {"HST", 10 * 60},   {"MET", -60},       {"MEST", -2 * 60}, {"CET", -60},     {"CEST", -2 * 60},
    {"JST", -9 * 60},   {"KST", -9 * 60},   {"HKT", -8 * 60},  {"SGT", -8 * 60}, {"IST", -(5 * 60 + 30)},
    {"NZST", -12 * 60}, {"NZDT", -13 * 60},
};

// RFC 822's one-letter military zones, with the signs that RFC gives them:
// "A" to "I" and "K" to "M" are 1 to 12 hours west, "N" to "Y" 1 to 12 east,
// "Z" is universal time.
std::optional<int> MilitaryZoneMinutesToUniversal(std::string_view word) {
  if (word.size() != 1) return std::nullopt;
  const char c = word.front();
  if (c == 'Z') return 0;
  if (c >= 'A' && c <= 'I') return (c - 'A' + 1) * 60;
  if (c >= 'K' && c <= 'M') return (c - 'K' + 10) * 60;
  if (c >= 'N' && c <= 'Y') return -(c - 'N' + 1) * 60;
  return std::nullopt;
}

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string CapitalisedAndTrimmed(std::string_view text) {
  while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// "+0800" gives -8, "-0500" gives 5: the hours to add to reach universal time.
// Like atoi, reading stops at the first character that is not a digit; the
// value saturates far beyond any real offset so that hostile input cannot
// overflow.
int NumericZoneHours(std::string_view word) {
  const bool negative = word.front() == '-';
  long long value = 0;
  for (std::size_t i = 1; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) {
    if (value < 1'000'000'000) value = value * 10 + (word[i] - '0');
  }
  const long long hours = value / 100;
  return static_cast<int>(negative ? hours : -hours);
}

// "+08:00" or "-05:30", the RFC 3339 offset written as a word of its own.
std::optional<int> ColonZoneMinutesEast(std::string_view word) {
  const std::optional<W3cDate> offset = ReadW3cDate("2000-01-01T00:00" + std::string(word));
  if (!offset || !offset->minutesEastOfUniversal) return std::nullopt;
  return offset->minutesEastOfUniversal;
}

std::optional<std::int64_t> ZoneSecondsToUniversal(std::string_view word);

// The offset after "GMT" or "UTC": "+8" and "-05" are hours, "+0530" and
// "-01:01" hours and minutes.
std::optional<std::int64_t> PrefixedOffsetSeconds(std::string_view offset) {
  std::size_t digits = 1;
  while (digits < offset.size() && offset[digits] >= '0' && offset[digits] <= '9') ++digits;
  if (digits == offset.size() && digits >= 2 && digits <= 3) {
    const int hours = std::stoi(std::string(offset.substr(1)));
    if (hours > 23) return std::nullopt;
    return std::int64_t{offset.front() == '-' ? hours : -hours} * 3600;
  }
  if (offset.find(':') != std::string_view::npos) return ZoneSecondsToUniversal(offset);
  if (digits != 5 || digits != offset.size()) return std::nullopt;
  const int value = std::stoi(std::string(offset.substr(1)));
  const int minutes = value / 100 * 60 + value % 100;
  return std::int64_t{offset.front() == '-' ? minutes : -minutes} * 60;
}

// Seconds to add to reach universal time, when the word is a zone.
std::optional<std::int64_t> ZoneSecondsToUniversal(std::string_view word) {
  if (word.empty()) return std::nullopt;
  if (word.front() == '+' || word.front() == '-') {
    if (word.find(':') != std::string_view::npos)
      if (const std::optional<int> east = ColonZoneMinutesEast(word)) return -std::int64_t{*east} * 60;
    return std::int64_t{NumericZoneHours(word)} * 3600;
  }
  for (const KnownZone& zone : kZones)
    if (zone.word == word) return std::int64_t{zone.minutesToUniversal} * 60;
  if (const std::optional<int> military = MilitaryZoneMinutesToUniversal(word)) return std::int64_t{*military} * 60;
  // "GMT-01:01", "UTC+8": a named universal time with its offset.
  for (std::string_view prefix : {"GMT", "UTC", "UT"}) {
    if (word.size() > prefix.size() && word.substr(0, prefix.size()) == prefix &&
        (word[prefix.size()] == '+' || word[prefix.size()] == '-'))
      return PrefixedOffsetSeconds(word.substr(prefix.size()));
  }
  return std::nullopt;
}

// Removes leading characters by set, once for each day name in week order.
void StripDayName(std::string& text) {
  static constexpr std::array<std::string_view, 7> kDaySets = {"MON,", "TUE,", "WED,", "THU,", "FRI,", "SAT,", "SUN,"};
  std::size_t start = 0;
  for (std::string_view set : kDaySets)
    while (start < text.size() && set.find(text[start]) != std::string_view::npos) ++start;
  text.erase(0, start);
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian calendar).
std::int64_t DaysFromCivil(int year, int month, int day) {
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

FeedDateTime CivilFromSeconds(std::int64_t seconds) {
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  FeedDateTime out;
  out.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  out.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  out.year = static_cast<int>(yearOfEra + era * 400 + (out.month <= 2));
  out.hour = static_cast<int>(rest / 3600);
  out.minute = static_cast<int>(rest / 60 % 60);
  out.second = static_cast<int>(rest % 60);
  return out;
}

// The offset of the system's time zone in force now, in seconds east of UTC.
long CurrentLocalOffsetSeconds() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_gmtoff;
}

// Moves a time read with a known zone into local time; nullopt when the result
// leaves the years a date can be shown with.
std::optional<FeedDateTime> ToLocalTime(const FeedDateTime& date, std::int64_t secondsToUniversal) {
  const std::int64_t seconds = DaysFromCivil(date.year, date.month, date.day) * 86400 + date.hour * 3600 +
                               date.minute * 60 + date.second + secondsToUniversal + CurrentLocalOffsetSeconds();
  const FeedDateTime local = CivilFromSeconds(seconds);
  if (local.year < 1 || local.year > 9999) return std::nullopt;
  return local;
}

std::string DisplayForm(const FeedDateTime& date) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d %02d:%02d", date.year, date.month, date.day, date.hour,
                date.minute);
  return buffer;
}

}  // namespace

std::string FormatFeedDate(std::string_view text) {
  std::string dateText = CapitalisedAndTrimmed(text);
  if (const std::optional<W3cDate> w3c = ReadW3cDate(dateText)) {
    std::optional<FeedDateTime> date = w3c->date;
    if (w3c->minutesEastOfUniversal) date = ToLocalTime(*date, -std::int64_t{*w3c->minutesEastOfUniversal} * 60);
    if (date) return DisplayForm(*date);
  }

  // The last word is the zone when it is one. Otherwise the whole text is
  // tried first, so that a date without a zone keeps its time; a last word
  // that is neither zone nor part of the date is dropped.
  std::optional<std::int64_t> zoneSeconds;
  std::string withoutLastWord = dateText;
  if (const std::size_t blank = dateText.rfind(' '); blank != std::string::npos) {
    zoneSeconds = ZoneSecondsToUniversal(std::string_view(dateText).substr(blank + 1));
    withoutLastWord.erase(blank);
  }
  StripDayName(withoutLastWord);

  std::optional<FeedDateTime> date;
  if (zoneSeconds) {
    date = ReadFeedDate(withoutLastWord);
    if (date) date = ToLocalTime(*date, *zoneSeconds);
  } else {
    StripDayName(dateText);
    date = ReadFeedDate(dateText);
    if (!date) date = ReadFeedDate(withoutLastWord);
  }
  if (!date) return withoutLastWord;
  return DisplayForm(*date);
}

std::string CurrentDisplayTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M", &local);
  return buffer;
}

}  // namespace lanternix::fetch
