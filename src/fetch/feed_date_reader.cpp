// The date readers of FormatFeedDate: small hand-written scanners over the few
// forms that feeds and this program write, in the reader's locale order
// (year-month-day for numbers, English month names otherwise), and over the
// RFC 3339 / W3C-DTF form.
#include <array>
#include <cstddef>

#include "fetch/feed_date.h"

namespace lanternix::fetch {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsFiller(char c) { return c == ' ' || c == ',' || c == '\t'; }

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// Month number of an English month name or abbreviation in capitals, or 0.
int MonthFromName(std::string_view word) {
  static constexpr std::array<std::string_view, 12> kNames = {"JANUARY",   "FEBRUARY", "MARCH",    "APRIL",
                                                              "MAY",       "JUNE",     "JULY",     "AUGUST",
                                                              "SEPTEMBER", "OCTOBER",  "NOVEMBER", "DECEMBER"};
  if (word == "SEPT") return 9;
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (word.size() >= 3 && kNames[i].substr(0, word.size()) == word) return static_cast<int>(i) + 1;
  }
  return 0;
}

// Two-digit years follow the usual window: 00..29 are 20xx, 30..99 are 19xx.
int FullYear(int year, std::size_t digits) {
  if (digits > 2) return year;
  return year < 30 ? 2000 + year : 1900 + year;
}

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

  void SkipFiller() {
    while (!AtEnd() && IsFiller(text_[pos_])) ++pos_;
  }
  bool SkipBlanks() {
    const std::size_t start = pos_;
    while (!AtEnd() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    return pos_ > start;
  }
  bool Take(char c) {
    if (Peek() != c) return false;
    ++pos_;
    return true;
  }
  // Reads 1 to maxDigits digits; digits counts them (0 when none were there).
  bool Number(int& value, std::size_t& digits, std::size_t maxDigits) {
    value = 0;
    digits = 0;
    while (!AtEnd() && IsDigit(text_[pos_])) {
      if (++digits > maxDigits) return false;
      value = value * 10 + (text_[pos_++] - '0');
    }
    return digits > 0;
  }
  std::string_view Word() {
    const std::size_t start = pos_;
    while (!AtEnd() && IsUpper(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
  }
  std::size_t Position() const { return pos_; }
  void Rewind(std::size_t pos) { pos_ = pos; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

bool IsDateSeparator(char c) { return c == '-' || c == '/' || c == '.'; }

// 2005-06-01, 2005/06/01 or 2005.06.01 (the same separator twice).
bool ReadNumericDate(Scanner& in, FeedDateTime& date) {
  std::size_t digits = 0;
  if (!in.Number(date.year, digits, 4) || digits != 4) return false;
  const char separator = in.Peek();
  if (!IsDateSeparator(separator)) return false;
  in.Take(separator);
  if (!in.Number(date.month, digits, 2)) return false;
  if (!in.Take(separator)) return false;
  return in.Number(date.day, digits, 2);
}

// A blank or a "-" between the parts of a date with a month name.
bool SkipNamedDateSeparator(Scanner& in) {
  const bool blanks = in.SkipBlanks();
  if (in.Take('-')) {
    in.SkipBlanks();
    return true;
  }
  return blanks;
}

bool ReadYear(Scanner& in, int& year) {
  std::size_t digits = 0;
  if (!in.Number(year, digits, 4) || digits == 3) return false;
  year = FullYear(year, digits);
  return true;
}

bool ReadTime(Scanner& in, FeedDateTime& date);

// After the day: blanks and then a time, as in asctime's "JAN  4 16:29:06 2004".
bool TimeFollows(Scanner& in) {
  const std::size_t start = in.Position();
  in.SkipBlanks();
  int value = 0;
  std::size_t digits = 0;
  const bool time = in.Number(value, digits, 2) && in.Peek() == ':';
  in.Rewind(start);
  return time;
}

// asctime's time and four-digit year after its month and day.
bool ReadAsctimeRest(Scanner& in, FeedDateTime& date) {
  in.SkipBlanks();
  if (!ReadTime(in, date) || !in.SkipBlanks()) return false;
  std::size_t digits = 0;
  return in.Number(date.year, digits, 4) && digits == 4;
}

// 01 JUN 2005, 13 FEB, 2012, 1-JUN-05, JUN 01, 2005, JAN  4 16:29:06 2004.
bool ReadNamedDate(Scanner& in, FeedDateTime& date) {
  std::size_t digits = 0;
  if (IsDigit(in.Peek())) {
    if (!in.Number(date.day, digits, 2) || !SkipNamedDateSeparator(in)) return false;
    date.month = MonthFromName(in.Word());
    in.Take(',');  // "13 Feb, 2012"
    if (date.month == 0 || !SkipNamedDateSeparator(in)) return false;
    return ReadYear(in, date.year);
  }
  date.month = MonthFromName(in.Word());
  if (date.month == 0 || !SkipNamedDateSeparator(in)) return false;
  if (!in.Number(date.day, digits, 2)) return false;
  if (TimeFollows(in)) return ReadAsctimeRest(in, date);
  in.Take(',');
  if (!SkipNamedDateSeparator(in)) return false;
  return ReadYear(in, date.year);
}

// H:MM or H:MM:SS.
bool ReadTime(Scanner& in, FeedDateTime& date) {
  std::size_t digits = 0;
  if (!in.Number(date.hour, digits, 2) || !in.Take(':')) return false;
  if (!in.Number(date.minute, digits, 2) || digits != 2) return false;
  if (in.Take(':') && (!in.Number(date.second, digits, 2) || digits != 2)) return false;
  return date.hour <= 23 && date.minute <= 59 && date.second <= 59;
}

bool IsValidDay(const FeedDateTime& date) {
  return date.year >= 100 && date.year <= 9999 && date.month >= 1 && date.month <= 12 && date.day >= 1 &&
         date.day <= DaysInMonth(date.year, date.month);
}

// Exactly `count` digits; the digits after them are left for the next part.
bool FixedNumber(Scanner& in, int& value, std::size_t count) {
  value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = in.Peek();
    if (!IsDigit(c)) return false;
    in.Take(c);
    value = value * 10 + (c - '0');
  }
  return true;
}

// "Z", "+hh:mm", "+hhmm" or "+hh" at the end of a W3C-DTF time.
bool ReadW3cZone(Scanner& in, std::optional<int>& minutesEast) {
  if (in.Take('Z')) {
    minutesEast = 0;
    return true;
  }
  const char sign = in.Peek();
  if (sign != '+' && sign != '-') return false;
  in.Take(sign);
  int hours = 0;
  int minutes = 0;
  if (!FixedNumber(in, hours, 2)) return false;
  if (in.Take(':')) {
    if (!FixedNumber(in, minutes, 2)) return false;
  } else if (IsDigit(in.Peek()) && !FixedNumber(in, minutes, 2)) {
    return false;
  }
  if (hours > 23 || minutes > 59) return false;
  minutesEast = (sign == '-' ? -1 : 1) * (hours * 60 + minutes);
  return true;
}

// "hh:mm", "hh:mm:ss" or "hh:mm:ss.fraction" (the fraction is dropped).
bool ReadW3cTime(Scanner& in, FeedDateTime& date) {
  if (!FixedNumber(in, date.hour, 2) || !in.Take(':') || !FixedNumber(in, date.minute, 2)) return false;
  if (in.Take(':')) {
    if (!FixedNumber(in, date.second, 2)) return false;
    if (in.Take('.') || in.Take(',')) {
      if (!IsDigit(in.Peek())) return false;
      while (IsDigit(in.Peek())) in.Take(in.Peek());
    }
  }
  if (date.second == 60) date.second = 59;  // a leap second
  return date.hour <= 23 && date.minute <= 59 && date.second <= 59;
}

}  // namespace

std::optional<W3cDate> ReadW3cDate(std::string_view text) {
  Scanner in(text);
  W3cDate out;
  FeedDateTime& date = out.date;
  date.month = 1;
  date.day = 1;
  if (!FixedNumber(in, date.year, 4)) return std::nullopt;
  if (in.Take('-')) {
    if (!FixedNumber(in, date.month, 2)) return std::nullopt;
    if (in.Take('-')) {
      if (!FixedNumber(in, date.day, 2)) return std::nullopt;
      if (in.Take('T') || in.Take(' ')) {
        if (!ReadW3cTime(in, date)) return std::nullopt;
        if (!in.AtEnd() && !ReadW3cZone(in, out.minutesEastOfUniversal)) return std::nullopt;
      }
    }
  }
  if (!in.AtEnd() || !IsValidDay(date)) return std::nullopt;
  return out;
}

std::optional<FeedDateTime> ReadFeedDate(std::string_view text) {
  Scanner in(text);
  FeedDateTime date;
  in.SkipFiller();
  const std::size_t start = in.Position();
  if (!ReadNumericDate(in, date)) {
    in.Rewind(start);
    date = FeedDateTime{};
    if (!ReadNamedDate(in, date)) return std::nullopt;
  }
  in.SkipFiller();
  if (!in.AtEnd() && !ReadTime(in, date)) return std::nullopt;
  in.SkipFiller();
  if (!in.AtEnd() || !IsValidDay(date)) return std::nullopt;
  return date;
}

}  // namespace lanternix::fetch
