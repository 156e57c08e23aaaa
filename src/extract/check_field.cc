#include "extract/check_field.h"

#include <array>
#include <cassert>
#include <cstring>
#include <string>

#include "diag/report.h"
#include "namesfile/datetime.h"

namespace brackwen {
namespace {

// Minutes at or above this are not a timestamp the data file can hold.
constexpr int TIMESTAMP_MINUTES_LIMIT = 1000000000;

// What a byte of a value asks of its field: a separator of the data file, or the backslash that
// escapes them, gets a backslash before it, so that a reader takes every backslash as an escape
// and gets each value back as it was; a line break inside a value, which would end the record's
// line early, becomes a space; a NUL byte, which the data file cannot hold, ends the value.
enum : unsigned char { kPlain = 0, kSeparator = 1, kLineBreak = 2, kNul = 3 };

constexpr std::array<unsigned char, 256> BYTE_CLASS = [] {
  std::array<unsigned char, 256> table{};
  for (unsigned char c : {',', '.', ':', '|', '\\'}) table[c] = kSeparator;
  table['\r'] = table['\n'] = kLineBreak;
  table['\0'] = kNul;
  return table;
}();

unsigned char ClassOf(char c) { return BYTE_CLASS[static_cast<unsigned char>(c)]; }

// `text` may lie inside the field.
void SetText(FieldBuffer& field, std::string_view text) {
  std::memmove(field.text, text.data(), text.size());
  field.text[text.size()] = '\0';
  field.length = text.size();
}

// Puts a backslash before each of the `separators` separators and backslashes, working from the
// end so that each character moves once, and only as far as the first of them. The buffer has
// room for a backslash before every character.
void EscapeSeparators(FieldBuffer& field, std::size_t separators) {
  if (separators == 0) return;
  std::size_t from = field.length;
  std::size_t to = field.length + separators;
  assert(to < FIELD_BUFFER_SIZE);
  field.text[to] = '\0';
  while (from < to) {
    char c = field.text[--from];
    field.text[--to] = c;
    if (ClassOf(c) == kSeparator) field.text[--to] = '\\';
  }
  field.length += separators;
}

// A value of a listed or "discrete" attribute: found in the list, learnt, or reported. A value
// of a "discrete" attribute beyond its maximum does not fit, at every occurrence, though only
// the first is reported.
bool CheckListed(RunState& run, Attribute& attribute, const FieldBuffer& field) {
  if (int slot = FindValue(attribute, field.view())) {
    return !(attribute.AttributeFlags & ATT_DISCRETE) || slot <= attribute.DiscreteLimit;
  }
  if (!(attribute.AttributeFlags & ATT_DISCRETE)) {
    ReportError(run, ERR_BAD_VALUE, attribute.AttributeName, field.view());
    return false;
  }
  bool beyond = attribute.ValueCount >= attribute.DiscreteLimit;
  // A value beyond the maximum is kept so that it is reported only at its first occurrence.
  // Once the error limit has silenced the reports, keeping more would change nothing the user
  // sees, and a column of unique values would grow the list without end.
  if (!beyond || run.ErrorCount < ERROR_LIMIT) {
    int count = ++attribute.ValueCount;
    if (attribute.ValueList.size() <= static_cast<std::size_t>(count)) {
      attribute.ValueList.resize(count + 1);
    }
    attribute.ValueList[count].assign(field.view());
  }
  if (!beyond) return true;
  // The maximum is put in words only while messages are shown.
  if (run.ErrorCount < ERROR_LIMIT) {
    ReportError(run, ERR_TOO_MANY_VALUES, attribute.AttributeName,
                std::to_string(attribute.DiscreteLimit - 1));
  }
  return false;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Two digits at `text[at]` that make a number of at most `largest`.
bool ReadNumber(std::string_view text, std::size_t at, int largest) {
  if (text.size() < at + 2) return false;
  const int value = ReadDigits(text.data() + at, 2);
  return value >= 0 && value <= largest;
}

// A zone after a time of day: nothing, "Z", or white space or nothing and then a sign and HH,
// HHMM or HH:MM (HH:MM:SS, as some databases write an old local mean time).
bool IsZone(std::string_view text) {
  if (text.empty() || text == "Z") return true;
  if (IsBlank(text[0])) text.remove_prefix(1);
  if (text.empty() || (text[0] != '+' && text[0] != '-') || !ReadNumber(text, 1, 23)) return false;
  text.remove_prefix(3);
  for (int group = 0; group < 2 && !text.empty(); ++group) {
    if (text[0] == ':') text.remove_prefix(1);
    if (!ReadNumber(text, 0, 59)) return false;
    text.remove_prefix(2);
  }
  return text.empty();
}

// A time of day as a database writes it after a date: HH:MM, then :SS, then a point and the
// fraction of a second, then a zone.
bool IsTimeOfDay(std::string_view text) {
  if (!ReadNumber(text, 0, 23) || text.size() < 5 || text[2] != ':' || !ReadNumber(text, 3, 59)) {
    return false;
  }
  std::size_t k = 5;
  if (k < text.size() && text[k] == ':') {
    if (!ReadNumber(text, k + 1, 59)) return false;
    k += 3;
    if (k < text.size() && text[k] == '.') {
      const std::size_t digits = ++k;
      while (k < text.size() && text[k] >= '0' && text[k] <= '9') ++k;
      if (k == digits) return false;
    }
  }
  return IsZone(text.substr(k));
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

// The length of the UTF-8 sequence that `lead` begins, or 0 when it begins none.
std::size_t SequenceLength(char lead) {
  unsigned char c = static_cast<unsigned char>(lead);
  if (c >= 0xc2 && c <= 0xdf) return 2;
  if (c >= 0xe0 && c <= 0xef) return 3;
  if (c >= 0xf0 && c <= 0xf4) return 4;
  return 0;
}

}  // namespace

ValueScan ScanValue(char* text, std::size_t length) {
  ValueScan scan{.length = length};
  for (std::size_t k = 0; k < length; ++k) {
    const unsigned char kind = ClassOf(text[k]);
    if (kind == kPlain) [[likely]] {
      continue;
    }
    if (kind == kLineBreak) {
      text[k] = ' ';
    } else if (kind == kSeparator) {
      ++scan.separators;
    } else {
      scan.length = k;
      scan.nul = true;
      break;
    }
  }
  return scan;
}

std::optional<std::string_view> DateFieldText(std::string_view value) {
  if (value.size() < DATE_LENGTH || DateDayNumber(value.substr(0, DATE_LENGTH)) < 1) {
    return std::nullopt;
  }
  std::string_view rest = value.substr(DATE_LENGTH);
  if (rest.empty()) return value;
  if (rest[0] == 'T') {
    rest.remove_prefix(1);
  } else if (IsBlank(rest[0])) {
    while (!rest.empty() && IsBlank(rest[0])) rest.remove_prefix(1);
  } else {
    return std::nullopt;
  }
  if (!IsTimeOfDay(rest)) return std::nullopt;
  return value.substr(0, DATE_LENGTH);
}

std::optional<std::string_view> TimeFieldText(std::string_view value) {
  if (TimeOfDaySeconds(value) >= 0) return value;
  if (value.size() == DATE_TIME_LENGTH &&
      (IsBlank(value[DATE_LENGTH]) || value[DATE_LENGTH] == 'T') &&
      DateDayNumber(value.substr(0, DATE_LENGTH)) >= 1 &&
      TimeOfDaySeconds(value.substr(DATE_LENGTH + 1)) >= 0) {
    return value.substr(DATE_LENGTH + 1);
  }
  return std::nullopt;
}

bool FitsTimestamp(std::string_view value, int origin_day) {
  return TimestampMinutes(value, origin_day) < TIMESTAMP_MINUTES_LIMIT;
}

std::size_t CutLength(std::string_view text) {
  const std::size_t cut = FIELD_MAX_LENGTH;
  if (text.size() <= cut) return text.size();
  // The start of the character that the last kept byte belongs to.
  std::size_t start = cut - 1;
  while (start > cut - 4 && IsContinuation(text[start])) --start;
  std::size_t length = SequenceLength(text[start]);
  if (length == 0 || start + length <= cut || start + length > text.size()) return cut;
  for (std::size_t k = start + 1; k < start + length; ++k) {
    if (!IsContinuation(text[k])) return cut;
  }
  return start;
}

bool CheckField(RunState& run, AttributeTable& table, int attribute, FieldBuffer& field,
                bool is_null) {
  const ValueScan scan = ScanValue(field.text, field.length);
  assert(!scan.nul);
  return CheckScannedField(run, table, attribute, field, is_null, scan.separators);
}

bool CheckScannedField(RunState& run, AttributeTable& table, int attribute, FieldBuffer& field,
                       bool is_null, std::size_t separators) {
  assert(field.length <= FIELD_MAX_LENGTH && field.text[field.length] == '\0');
  if (is_null || field.length == 0) {
    SetText(field, "?");
    return true;
  }
  // Neither holds a separator or a line break, so the scan left them as they were.
  if (field.view() == "?" || field.view() == "N/A") return true;

  Attribute& a = table[attribute];
  const bool listed =
      (a.AttributeFlags & ATT_IGNORE) || a.ValueCount != 0 || (a.AttributeFlags & ATT_DISCRETE);
  // The code of a failed check of a continuous, date, time or timestamp value; 0 when it passed.
  unsigned failed = 0;
  bool fits = true;
  if (a.AttributeFlags & ATT_IGNORE) {
    // ignored and label values are written unchecked
  } else if (listed) {
    fits = CheckListed(run, a, field);
  } else if (a.AttributeFlags & ATT_TIMESTAMP) {
    if (FitsTimestamp(field.view(), table.TimestampOriginDay)) {
      field.text[DATE_LENGTH] = ' ';  // a tab after the date
    } else {
      failed = ERR_BAD_TIMESTAMP;
    }
  } else if (a.AttributeFlags & ATT_DATE) {
    // The data file holds the date alone, without a time the database may add.
    if (std::optional<std::string_view> date = DateFieldText(field.view())) {
      SetText(field, *date);
    } else {
      failed = ERR_BAD_DATE;
    }
  } else if (a.AttributeFlags & ATT_TIME) {
    // A time that the database delivers with a date in front: the time alone.
    if (std::optional<std::string_view> time = TimeFieldText(field.view())) {
      SetText(field, *time);
    } else {
      failed = ERR_BAD_TIME;
    }
  } else if (!FitsNumber(field.view())) {
    failed = ERR_BAD_VALUE;
  }
  if (failed != 0) {
    ReportError(run, failed, a.AttributeName, field.view());
    fits = false;
  }
  // A number, date, time or timestamp that passed its check keeps its points and colons, which
  // its type explains; any other value is escaped, so that it can never change the number of
  // fields of its line.
  if (listed || failed != 0) EscapeSeparators(field, separators);
  return fits;
}

}  // namespace brackwen
