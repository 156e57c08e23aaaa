// Date, time and timestamp texts as numbers, for the checks of date, time and timestamp fields.
//
// The numbers only decide whether a text is good; the data file keeps the texts. These run once
// per field of every row, so they take the caller's characters and allocate nothing.
#ifndef BRACKWEN_NAMESFILE_DATETIME_H_
#define BRACKWEN_NAMESFILE_DATETIME_H_

#include <cstddef>
#include <string_view>

namespace brackwen {

// What TimestampMinutes returns for a bad text (2^30). Every result of 1000000000 or more counts
// as a bad timestamp, so this one always does.
inline constexpr int BAD_TIMESTAMP = 1073741824;

// The lengths of a date 'YYYY-MM-DD' and of a time 'HH:MM:SS', and of both with one
// character between them.
inline constexpr std::size_t DATE_LENGTH = 10;
inline constexpr std::size_t TIME_LENGTH = 8;
inline constexpr std::size_t DATE_TIME_LENGTH = DATE_LENGTH + 1 + TIME_LENGTH;

// The value of the first `count` characters of `text` as a decimal number, or -1 when one of
// them is not a digit "0" to "9". `text` must hold at least `count` characters; `count` is small
// (2 or 4), so the value cannot overflow.
int ReadDigits(const char* text, int count);

// The day number of a date 'YYYY-MM-DD' or 'YYYY/MM/DD' of the proleptic Gregorian calendar:
// 1 March of year 0 is day 1, 1 January 1970 is day 719469. A bad date gives 0 or less.
int DateDayNumber(std::string_view text);

// Seconds since midnight, 0 to 86399, of a time 'HH:MM:SS'; -1 for a bad one.
int TimeOfDaySeconds(std::string_view text);

// The timestamp origin day for a run in calendar year `year`: the day number of 1 June fifteen
// years earlier (728021 for 2008). The caller keeps it in AttributeTable::TimestampOriginDay.
int InitTimestampBase(int year);

// Minutes from the start of day `origin_day` to the moment 'YYYY-MM-DD HH:MM:SS' in `text`, the
// seconds rounded to the nearest minute, half a minute up; negative before the origin. Date and
// time are separated by one or more spaces, tabs, carriage returns or line feeds. Returns
// BAD_TIMESTAMP for a bad text and for a moment whose minutes do not fit in a signed 32-bit
// integer.
int TimestampMinutes(std::string_view text, int origin_day);

}  // namespace brackwen

#endif  // BRACKWEN_NAMESFILE_DATETIME_H_
