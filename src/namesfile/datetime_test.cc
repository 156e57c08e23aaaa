/*
 * Checks the conversions of dates, times and timestamps to numbers, for the most part from tables
 * of texts and the numbers expected for them. The loops use EXPECT macros and print the text at
 * hand, so a wrong row is named and the rows after it still run. The timestamp tests take their
 * origin from InitTimestampBase, which has a test of its own against DateDayNumber.
 */
#include "namesfile/datetime.h"

#include <gtest/gtest.h>

#include <string>

namespace brackwen {
namespace {

// Worked row: 2008-05-29 is month 3 counted from March, so the year gives 733407, the months (367
// * 3) / 12 = 91, and 733407 + 91 + 29 - 30 = 733497.
TEST(DateDayNumber, GoodAndBadDates) {
  static const struct {
    const char* text;
    int day;  // 0 for any bad date
  } kCases[] = {
      {"2008-05-29", 733497},
      {"2008/05/29", 733497},
      {"1970-01-01", 719469},
      {"2000-01-01", 730426},
      {"2000-02-29", 730485},
      {"2004-02-29", 731946},
      {"0000-03-01", 1},
      {"0000-02-29", 1},
      {"9999-12-31", 3652365},
      // Malformed texts.
      {"2008-05/29", 0},
      {"2008/05-29", 0},
      {"2008.05.29", 0},
      {"2008-5-29", 0},
      {"2008-05-29 ", 0},
      {"", 0},
      {"20O8-05-29", 0},
      {"2008-0x-29", 0},
      {"2008-05-2x", 0},
      {"+008-05-29", 0},
      // Days that do not exist.
      {"1900-02-29", 0},
      {"2001-02-29", 0},
      {"2000-02-30", 0},
      {"2008-04-31", 0},
      {"2008-11-31", 0},
      {"2008-13-01", 0},
      {"2008-00-10", 0},
      {"2008-01-00", 0},
      {"2008-01-32", 0},
  };
  for (const auto& c : kCases) {
    int got = DateDayNumber(c.text);
    // A good date must match exactly; for a bad one the function promises only a number below 1.
    if (c.day > 0) {
      EXPECT_EQ(got, c.day) << c.text;
    } else {
      EXPECT_LT(got, 1) << c.text;
    }
  }
  // Every date of year 0 before its leap day is bad: the divisions truncate toward zero.
  EXPECT_LT(DateDayNumber("0000-02-28"), 1);
  // January counts as month 11 of year -1: -365 + 336 + 1 - 30 = -58, so a bad date need not give
  // exactly 0.
  EXPECT_LT(DateDayNumber("0000-01-01"), 1);
}

// From 2008-02-29 to 2008-03-01 the month term falls from 367 to 30 while the year term rises by
// 366; the sum must still grow by exactly 1.
TEST(DateDayNumber, ConsecutiveDaysAcrossMonthAndYearEnds) {
  static const char* const kPairs[][2] = {
      {"2007-12-31", "2008-01-01"}, {"2008-02-28", "2008-02-29"}, {"2008-02-29", "2008-03-01"},
      {"2007-02-28", "2007-03-01"}, {"2008-04-30", "2008-05-01"}, {"1999-12-31", "2000-01-01"},
  };
  for (const auto& p : kPairs) EXPECT_EQ(DateDayNumber(p[0]) + 1, DateDayNumber(p[1])) << p[1];
}

TEST(TimeOfDaySeconds, GoodAndBadTimes) {
  static const struct {
    const char* text;
    int seconds;
  } kCases[] = {
      {"00:00:00", 0},  {"23:59:59", 86399}, {"14:30:29", 52229}, {"24:00:00", -1},
      {"12:60:00", -1}, {"12:00:60", -1},    {"7:30:00", -1},     {"07:30:00 ", -1},
      {"07-30-00", -1}, {"07:30.00", -1},    {"0a:30:00", -1},    {"07:30:0b", -1},
      {"", -1},
  };
  for (const auto& c : kCases) EXPECT_EQ(TimeOfDaySeconds(c.text), c.seconds) << c.text;
}

TEST(ReadDigits, StopsAtTheCountAndRejectsNonDigits) {
  EXPECT_EQ(ReadDigits("0912x", 4), 912);
  EXPECT_EQ(ReadDigits("09", 2), 9);
  EXPECT_EQ(ReadDigits("9 ", 2), -1);
  EXPECT_EQ(ReadDigits("-1", 2), -1);
}

// The constant 93 in InitTimestampBase is 1 June as month 4 from March: (367 * 4) / 12 + 1 - 30.
TEST(InitTimestampBase, IsTheFirstOfJuneFifteenYearsBefore) {
  EXPECT_EQ(InitTimestampBase(2008), 728021);
  EXPECT_EQ(InitTimestampBase(2008), DateDayNumber("1993-06-01"));
  EXPECT_EQ(InitTimestampBase(2025), DateDayNumber("2010-06-01"));
}

// Worked row: 733497 - 728021 = 5476 days, times 1440 is 7885440, and 14:30 adds 870 minutes,
// which makes 7886310.
TEST(TimestampMinutes, WorkedValuesWithTheBaseOf2008) {
  const int origin = InitTimestampBase(2008);
  static const struct {
    const char* text;
    int minutes;
  } kCases[] = {
      {"2008-05-29 14:30:00", 7886310},
      {"2008-05-29 14:30:29", 7886310},
      {"2008-05-29 14:30:30", 7886311},
      {"1993-06-01 00:00:00", 0},
      {"1993-05-31 23:59:00", -1},
      {"2008-05-29\t14:30:00", 7886310},
      {"2008-05-29\r14:30:00", 7886310},
      {"2008-05-29\n\t 14:30:00", 7886310},
      {"2008-05-29   14:30:00", 7886310},
      // Half a minute before midnight rounds into the next day.
      {"2008-05-29 23:59:30", 7886880},
      {"2008-05-30 00:00:00", 7886880},
      // Bad texts.
      {"2008-05-29T14:30:00", BAD_TIMESTAMP},
      {"2008-05-29 14:30:00.000", BAD_TIMESTAMP},
      {"2008-05-29 14:30", BAD_TIMESTAMP},
      {"2008-02-30\t14:30:00", BAD_TIMESTAMP},
      {"2008-05-29\t24:30:00", BAD_TIMESTAMP},
      {"2008-05-29 14:30:00 ", BAD_TIMESTAMP},
      {"0000-01-01 00:00:00", BAD_TIMESTAMP},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(TimestampMinutes(c.text, origin), c.minutes) << c.text;
  }
}

// The limit 2147483647 is 1491308 days and 127 minutes, hence 02:07. Second 29 still rounds down
// to it, and second 30 gives one minute more, which no longer fits.
TEST(TimestampMinutes, FarFutureIsBadInsteadOfOverflowing) {
  const int origin = InitTimestampBase(2008);
  static const struct {
    const char* text;
    int minutes;
  } kCases[] = {
      {"3894-09-27 00:00:00", 999999360},
      {"3894-09-28 00:00:00", 1000000800},  // fits, but too large for the field check
      {"6076-06-23 02:07:29", 2147483647},  // the largest value that fits
      {"6076-06-23 02:07:30", BAD_TIMESTAMP},
      {"9999-12-31 23:59:59", BAD_TIMESTAMP},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(TimestampMinutes(c.text, origin), c.minutes) << c.text;
  }
}

}  // namespace
}  // namespace brackwen
