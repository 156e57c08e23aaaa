#include "extract/check_field.h"

#include <array>
#include <cassert>
#include <cstring>
#include <string>

#include "diag/report.h"
#include "extract/number_text.h"
#include "namesfile/datetime.h"

namespace brackwen {
namespace {

// Minutes at or above this are not a timestamp the data file can hold.
constexpr int TIMESTAMP_MINUTES_LIMIT = 1000000000;

// What a byte of a value asks of its field: a separator of the data file, or the backslash that
// escapes them, gets a backslash before it, so that a reader takes every backslash as an escape
// and gets each value back as it was; a line break inside a value, which would end the record's
// line early, becomes a space.
enum : unsigned char { kPlain = 0, kSeparator = 1, kLineBreak = 2 };

constexpr std::array<unsigned char, 256> BYTE_CLASS = [] {
  std::array<unsigned char, 256> table{};
  for (unsigned char c : {',', '.', ':', '|', '\\'}) table[c] = kSeparator;
  table['\r'] = table['\n'] = kLineBreak;
  return table;
}();

unsigned char ClassOf(char c) { return BYTE_CLASS[static_cast<unsigned char>(c)]; }

void SetText(FieldBuffer& field, std::string_view text) {
  std::memcpy(field.text, text.data(), text.size());
  field.text[text.size()] = '\0';
  field.length = text.size();
}

// Turns the line breaks of the value into spaces and returns the number of separators and
// backslashes in it, in one pass.
std::size_t FlattenAndCountSeparators(FieldBuffer& field) {
  std::size_t separators = 0;
  for (std::size_t k = 0; k < field.length; ++k) {
    const unsigned char kind = ClassOf(field.text[k]);
    if (kind == kPlain) [[likely]] {
      continue;
    }
    if (kind == kLineBreak) {
      field.text[k] = ' ';
    } else {
      ++separators;
    }
  }
  return separators;
}

std::size_t CountSeparators(const FieldBuffer& field) {
  std::size_t separators = 0;
  for (std::size_t k = 0; k < field.length; ++k) separators += ClassOf(field.text[k]) == kSeparator;
  return separators;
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
  assert(field.length <= FIELD_MAX_LENGTH && field.text[field.length] == '\0');
  if (is_null || field.length == 0) {
    SetText(field, "?");
    return true;
  }
  if (field.view() == "?" || field.view() == "N/A") return true;
  // Counted with the line breaks, and again where a check shortens the value.
  std::size_t separators = FlattenAndCountSeparators(field);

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
    if (TimestampMinutes(field.text, field.length, table.TimestampOriginDay) >=
        TIMESTAMP_MINUTES_LIMIT) {
      failed = ERR_BAD_TIMESTAMP;
    }
  } else if (a.AttributeFlags & ATT_DATE) {
    // The data file holds the date alone, without a time the database may add.
    if (field.length > 10) {
      field.length = 10;
      field.text[10] = '\0';
      separators = CountSeparators(field);
    }
    if (DateDayNumber(field.view()) < 1) failed = ERR_BAD_DATE;
  } else if (a.AttributeFlags & ATT_TIME) {
    // A time that the database delivers with a date in front: keep the 'HH:MM:SS' after it.
    if (field.length == 19) {
      std::memmove(field.text, field.text + 11, 8);
      field.length = 8;
      field.text[8] = '\0';
      separators = CountSeparators(field);
    }
    if (TimeOfDaySeconds(field.view()) < 0) failed = ERR_BAD_TIME;
  } else if (!IsNumberText(field.view())) {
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
