// Display form of feed dates. The test main sets TZ=Asia/Shanghai (UTC+8, no
// daylight saving), so dates with a known zone land eight hours after UTC.
#include "fetch/feed_date.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace lanternix::fetch {
namespace {

struct DateCase {
  const char* input;
  const char* expected;
};

TEST(FormatFeedDate, ConvertsKnownZonesToLocalTime) {
  const DateCase cases[] = {
      {"Wed, 01 Jun 2005 12:30:00 GMT", "2005/06/01 20:30"},
      {"Wed, 01 Jun 2005 12:30:00 +0800", "2005/06/01 12:30"},
      {"Wed, 01 Jun 2005 12:30:00 EST", "2005/06/02 01:30"},
      {"Wed, 01 Jun 2005 12:30:00 UT", "2005/06/01 20:30"},
      {"Wed, 01 Jun 2005 12:30:00 PDT", "2005/06/02 03:30"},
      {"Wed, 01 Jun 2005 12:30:00 -0500", "2005/06/02 01:30"},
      // +0530 counts as whole hours only: 5 hours.
      {"Wed, 01 Jun 2005 12:30:00 +0530", "2005/06/01 15:30"},
      // An RFC 3339 offset as the last word, minutes included.
      {"Wed, 01 Jun 2005 12:30:00 +08:00", "2005/06/01 12:30"},
      {"2005-06-01 12:30:00 -05:30", "2005/06/02 02:00"},
      // Lower case, no seconds, two-digit year, surrounding white space.
      {"  sun, 31 dec 99 23:59 gmt\r\n", "2000/01/01 07:59"},
      // Crossing a month end and a leap day.
      {"Tue, 28 Feb 2012 20:00:00 GMT", "2012/02/29 04:00"},
      {"Sat, 31 Dec 2005 18:00:00 GMT", "2006/01/01 02:00"},
      // A zone alone with a date: midnight in that zone.
      {"2005-06-01 GMT", "2005/06/01 08:00"},
  };
  for (const DateCase& row : cases) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(FormatFeedDate(row.input), row.expected);
  }
}

TEST(FormatFeedDate, KeepsTheTimeOfADateWithoutZone) {
  const DateCase cases[] = {
      // The parser's own form for undated items.
      {"2005/06/01 12:30", "2005/06/01 12:30"},
      {"01 Jun 2005 12:30:00", "2005/06/01 12:30"},
      {"2004-07-08 23:56:58", "2004/07/08 23:56"},
      // An unknown zone word is dropped: the time is taken as local time.
      {"Wed, 01 Jun 2005 12:30:00 XYZ", "2005/06/01 12:30"},
      {"2005-06-01 12:30:00 QST", "2005/06/01 12:30"},
      {"2005/06/01 12:30:45 J", "2005/06/01 12:30"},
  };
  for (const DateCase& row : cases) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(FormatFeedDate(row.input), row.expected);
  }
}

TEST(FormatFeedDate, ReadsRfc3339AndW3cDtfDates) {
  const DateCase cases[] = {
      {"2003-12-31T10:14:55Z", "2003/12/31 18:14"},
      {"2003-12-31T10:14:55.123+08:00", "2003/12/31 10:14"},
      {"2003-12-31T10:14:55-05:00", "2003/12/31 23:14"},
      {"2003-12-31t23:30:00,5+0530", "2004/01/01 02:00"},
      {"2003-12-31T10:14Z", "2003/12/31 18:14"},
      {"2003-12-31 10:14:55Z", "2003/12/31 18:14"},
      // Without a zone the time is local.
      {"2003-12-31T10:14:55", "2003/12/31 10:14"},
      // A date alone, a year and month, a year.
      {"2003-12-31", "2003/12/31 00:00"},
      {"2003-12", "2003/12/01 00:00"},
      {"2003", "2003/01/01 00:00"},
  };
  for (const DateCase& row : cases) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(FormatFeedDate(row.input), row.expected);
  }
  // Not quite the form: left as the cleaned text.
  for (const char* text :
       {"2003-12-31T25:00Z", "2003-12-31T10:14:55+", "2003-13", "2003-12-31T10", "2003-02-30T00:00Z"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(FormatFeedDate(text), text);
  }
}

TEST(FormatFeedDate, ReadsATextWithoutBlankAsTheDate) {
  const DateCase cases[] = {
      {"2005-06-01", "2005/06/01 00:00"},
      {"2005/6/1", "2005/06/01 00:00"},
      {"", ""},
      {"   ", ""},
  };
  for (const DateCase& row : cases) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(FormatFeedDate(row.input), row.expected);
  }
}

TEST(FormatFeedDate, ReturnsTheCleanedDateTextWhenUnreadable) {
  const DateCase cases[] = {
      // Without its last word and its leading day name, capitalised.
      {"Wed, 32 Jun 2005 12:30:00 GMT", " 32 JUN 2005 12:30:00"},
      {"Fri, 29 Feb 2005 10:00 GMT", " 29 FEB 2005 10:00"},
      {"yesterday at noon", "YESTERDAY AT"},
      {"2005-13-01", "2005-13-01"},
      {"25:00 2005-06-01 x", "25:00 2005-06-01"},
      // Day names go by character set: "NOV" loses its "NO".
      {"Nov 6 2005 GMT", "V 6 2005"},
      // Code-page bytes pass through unchanged.
      {"\xD6\xD0\xCE\xC4 date", "\xD6\xD0\xCE\xC4"},
  };
  for (const DateCase& row : cases) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(FormatFeedDate(row.input), row.expected);
  }
}

TEST(FormatFeedDate, HostileZonesNeitherOverflowNorPrintImpossibleYears) {
  // Saturated offsets push the date out of the showable years: the cleaned text.
  EXPECT_EQ(FormatFeedDate("01 Jun 2005 12:30 +99999999999999999999"), "01 JUN 2005 12:30");
  EXPECT_EQ(FormatFeedDate("31 Dec 9999 23:00 -0500"), "31 DEC 9999 23:00");
  EXPECT_EQ(FormatFeedDate("01 Jun 2005 12:30 +"), "2005/06/01 20:30");
}

// Sets TZ for one test and restores the previous zone afterwards.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const std::string& zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone.c_str(), 1);
    tzset();
  }
  ~ScopedTimeZone() {
    setenv("TZ", old_.c_str(), 1);
    tzset();
  }

 private:
  std::string old_ = "Asia/Shanghai";
};

TEST(FormatFeedDate, UsesTheOffsetInForceNowNotTheOneOfThatDate) {
  // A zone at UTC+2 with daylight saving (UTC+3) only in the week around
  // today, so a date half a year away would have had UTC+2. The window wraps
  // over the new year (a rule that starts late and ends early), so the test
  // holds on every day, Dec 31 of a leap year included.
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  gmtime_r(&now, &today);
  // Julian days "Jn" count 1..365 and never Feb 29; one day off is within
  // the window's margin.
  const int dayOfYear = std::min(today.tm_yday + 1, 365);
  const auto julian = [](int day) { return (day - 1 + 365) % 365 + 1; };
  char zone[64];
  std::snprintf(zone, sizeof zone, "AAA-2BBB-3,J%d/0,J%d/0", julian(dayOfYear - 4), julian(dayOfYear + 4));
  ScopedTimeZone scoped(zone);

  const int otherMonth = (today.tm_mon + 6) % 12 + 1;
  char input[64];
  char expected[64];
  std::snprintf(input, sizeof input, "2010-%02d-10 GMT", otherMonth);
  std::snprintf(expected, sizeof expected, "2010/%02d/10 03:00", otherMonth);
  EXPECT_EQ(FormatFeedDate(input), expected);
}

TEST(ReadFeedDate, AcceptsTheFormsFeedsWrite) {
  struct ReadCase {
    const char* input;
    int year, month, day, hour, minute, second;
  };
  const ReadCase cases[] = {
      {"01 JUN 2005 12:30:00", 2005, 6, 1, 12, 30, 0},
      {" 1 JUN 2005 7:05", 2005, 6, 1, 7, 5, 0},
      {"01 JUN 05 12:30:59", 2005, 6, 1, 12, 30, 59},
      {"01 JUN 30", 1930, 6, 1, 0, 0, 0},
      {"1-JUN-2005", 2005, 6, 1, 0, 0, 0},
      {"JUNE 1, 2005 08:00", 2005, 6, 1, 8, 0, 0},
      {"SEPT 09 2005", 2005, 9, 9, 0, 0, 0},
      {"2005-06-01 12:30:00", 2005, 6, 1, 12, 30, 0},
      {"2005/06/01", 2005, 6, 1, 0, 0, 0},
      {"2005.6.1 23:59", 2005, 6, 1, 23, 59, 0},
      {"2000-02-29", 2000, 2, 29, 0, 0, 0},
  };
  for (const ReadCase& row : cases) {
    SCOPED_TRACE(row.input);
    const auto date = ReadFeedDate(row.input);
    ASSERT_TRUE(date.has_value());
    EXPECT_EQ(date->year, row.year);
    EXPECT_EQ(date->month, row.month);
    EXPECT_EQ(date->day, row.day);
    EXPECT_EQ(date->hour, row.hour);
    EXPECT_EQ(date->minute, row.minute);
    EXPECT_EQ(date->second, row.second);
  }
}

TEST(ReadFeedDate, RefusesWhatIsNotADate) {
  const char* cases[] = {
      "",
      "JUN",
      "01 JUN",
      "01 XYZ 2005",
      "2005-06/01",
      "05-06-01",
      "2005-06-01T12",
      "1900-02-29",
      "2005-04-31",
      "01 JUN 205",
      "01 JUN 2005 12",
      "01 JUN 2005 12:3",
      "01 JUN 2005 12:30:60",
      "01 JUN 2005 24:00",
      "01 JUN 2005 12:30 PM",
      "0099-01-01",
      "2005-06-01 12:30:00 EXTRA",
  };
  for (const char* input : cases) {
    SCOPED_TRACE(input);
    EXPECT_FALSE(ReadFeedDate(input).has_value());
  }
}

}  // namespace
}  // namespace lanternix::fetch
