#include "namesfile/datetime.h"

#include <cstdint>
#include <limits>

namespace brackwen {
namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// The year's share of a day number, for a year y that begins in March. The divisions truncate
// toward zero, which matters only for y = -1 (January and February of year 0).
int YearDays(int y) { return 365 * y + y / 4 - y / 100 + y / 400; }

}  // namespace

int ReadDigits(const char* text, int count) {
  int value = 0;
  for (int i = 0; i < count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

int DateDayNumber(std::string_view text) {
  if (text.size() != 10) return 0;
  const char* p = text.data();
  int year = ReadDigits(p, 4);
  int month = ReadDigits(p + 5, 2);
  int day = ReadDigits(p + 8, 2);
  if (year < 0 || month < 0 || day < 0) return 0;
  if (p[4] != p[7] || (p[4] != '-' && p[4] != '/')) return 0;
  if (month < 1 || month > 12 || day < 1 || day > 31) return 0;
  if (day == 31 && (month == 4 || month == 6 || month == 9 || month == 11)) return 0;
  if (month == 2 && (day >= 30 || (day == 29 && !IsLeapYear(year)))) return 0;
  // Count from March, so that the leap day is the last day of its year.
  int m = month - 2;
  int y = year;
  if (m <= 0) {
    m += 12;
    y -= 1;
  }
  return YearDays(y) + (367 * m) / 12 + day - 30;
}

int TimeOfDaySeconds(std::string_view text) {
  if (text.size() != 8) return -1;
  const char* p = text.data();
  int hours = ReadDigits(p, 2);
  int minutes = ReadDigits(p + 3, 2);
  int seconds = ReadDigits(p + 6, 2);
  if (hours < 0 || minutes < 0 || seconds < 0) return -1;
  if (p[2] != ':' || p[5] != ':') return -1;
  if (hours >= 24 || minutes >= 60 || seconds >= 60) return -1;
  return 3600 * hours + 60 * minutes + seconds;
}

int InitTimestampBase(int year) { return YearDays(year - 15) + 93; }

int TimestampMinutes(std::string_view text, int origin_day) {
  if (text.size() < 19) return BAD_TIMESTAMP;
  if (!IsSeparator(text[10])) return BAD_TIMESTAMP;
  int day = DateDayNumber(text.substr(0, 10));
  std::size_t start = 11;
  while (start < text.size() && IsSeparator(text[start])) ++start;
  int seconds = TimeOfDaySeconds(text.substr(start));
  if (day < 1 || seconds < 0) return BAD_TIMESTAMP;
  // Far dates overflow 32 bits: a year-9999 moment is about 4e9 minutes from the origin.
  std::int64_t minutes = (static_cast<std::int64_t>(day) - origin_day) * 1440 + (seconds + 30) / 60;
  if (minutes > std::numeric_limits<std::int32_t>::max() ||
      minutes < std::numeric_limits<std::int32_t>::min()) {
    return BAD_TIMESTAMP;
  }
  return static_cast<int>(minutes);
}

}  // namespace brackwen
