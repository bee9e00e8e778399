// Display form of a feed item's date.
//
// Items keep their date as the feed wrote it; wherever a date is shown it first
// passes through FormatFeedDate, which reads the RFC 822 form of RSS 2.0, the
// RFC 3339 / W3C-DTF form of Atom and Dublin Core, and the numeric forms this
// program writes, moves dates with a known zone into local time and prints
// them as "%Y/%m/%d %H:%M". A date without a zone keeps its time as local time. Pure functions: any thread may call
// them; the only outside state read is the system's current time-zone offset.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lanternix::fetch {

// The display form of a feed date, or the cleaned-up input when no date can be
// read (capitalised, trimmed, without its last word and leading day name).
// Input and output are code-page text.
std::string FormatFeedDate(std::string_view text);

// The current local time in the display form: the date of items a feed gave
// none.
std::string CurrentDisplayTime();

// A civil date and time, as the date reader returns it.
struct FeedDateTime {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The date reader behind FormatFeedDate, for capitalised text without a zone or
// day name. Accepts "01 JUN 2005 12:30:00", "JUN 01, 2005 12:30", a two-digit
// year (00..29 meaning 20xx, 30..99 meaning 19xx), "2005-06-01 12:30:00",
// "2005/06/01" and the same with "." between the numbers; a date without a time
// means midnight. Surrounding blanks and commas are ignored. nullopt when the
// text is not such a date or names a day that does not exist.
std::optional<FeedDateTime> ReadFeedDate(std::string_view text);

// An RFC 3339 / W3C-DTF date in capitals: "2003-12-31T10:14:55Z", with a
// fraction of seconds and a "+hh:mm" offset ("+hhmm" and "+hh" too), with a
// blank for the "T", without seconds, without a zone, a date alone, a year and
// month alone ("2003-12": its first day) and a year alone.
struct W3cDate {
  FeedDateTime date;
  std::optional<int> minutesEastOfUniversal;  // nullopt without a zone: local time
};
std::optional<W3cDate> ReadW3cDate(std::string_view text);

}  // namespace lanternix::fetch
