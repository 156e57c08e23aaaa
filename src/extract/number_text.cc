#include "extract/number_text.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace brackwen {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A power of ten beyond any double either way; counts stop here, so that a long run of digits
// cannot overflow them.
constexpr long POWER_CAP = 1000000;

// The largest double is 1.797...e308: a number whose first significant digit stands for 10^308
// is read to tell whether it fits; one whose digit stands for more never does.
constexpr long LARGEST_POWER = std::numeric_limits<double>::max_exponent10;

long Capped(long n) { return n > POWER_CAP ? POWER_CAP : n < -POWER_CAP ? -POWER_CAP : n; }

}  // namespace

bool IsNumberText(std::string_view text) {
  std::size_t end = text.size();
  std::size_t k = 0;
  while (k < end && IsSpace(text[k])) ++k;
  while (end > k && IsSpace(text[end - 1])) --end;
  const std::size_t number = k;
  if (k < end && (text[k] == '+' || text[k] == '-')) ++k;

  // The power of ten that the first digit other than 0 stands for, before the exponent.
  long power = 0;
  bool significant = false;
  std::size_t digits = 0;
  for (; k < end && IsDigit(text[k]); ++k, ++digits) {
    if (significant) {
      power = Capped(power + 1);
    } else {
      significant = text[k] != '0';
    }
  }
  if (k < end && text[k] == '.') {
    long place = 0;
    for (++k; k < end && IsDigit(text[k]); ++k, ++digits) {
      place = Capped(place - 1);
      if (!significant && text[k] != '0') {
        significant = true;
        power = place;
      }
    }
  }
  if (digits == 0) return false;

  long exponent = 0;
  if (k < end && (text[k] == 'e' || text[k] == 'E')) {
    ++k;
    bool negative = false;
    if (k < end && (text[k] == '+' || text[k] == '-')) negative = text[k++] == '-';
    if (k >= end || !IsDigit(text[k])) return false;
    for (; k < end && IsDigit(text[k]); ++k) exponent = Capped(exponent * 10 + (text[k] - '0'));
    if (negative) exponent = -exponent;
  }
  if (k != end) return false;
  // A number too small for a double is read as 0 or near it: still a finite number.
  if (!significant || power + exponent < LARGEST_POWER) return true;
  if (power + exponent > LARGEST_POWER) return false;
  // from_chars reads no "+", and reads the rest as strtod does in the "C" locale.
  const char* first = text.data() + number + (text[number] == '+');
  double value = 0;
  const std::from_chars_result read = std::from_chars(first, text.data() + end, value);
  return read.ec == std::errc() && read.ptr == text.data() + end;
}

}  // namespace brackwen
