#include "extract/check_field.h"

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

bool IsSeparator(char c) { return c == ',' || c == '.' || c == ':' || c == '|'; }

void SetText(FieldBuffer& field, std::string_view text) {
  std::memcpy(field.text, text.data(), text.size());
  field.text[text.size()] = '\0';
  field.length = text.size();
}

// A line break inside a value would end the record's line early.
void FlattenLineBreaks(FieldBuffer& field) {
  for (std::size_t k = 0; k < field.length; ++k) {
    if (field.text[k] == '\r' || field.text[k] == '\n') field.text[k] = ' ';
  }
}

// Puts a backslash before every separator, working from the end so that each character moves
// once, and only as far as the last separator from the start. The buffer has room for a
// backslash before every character.
void EscapeSeparators(FieldBuffer& field) {
  std::size_t separators = 0;
  for (std::size_t k = 0; k < field.length; ++k) separators += IsSeparator(field.text[k]);
  if (separators == 0) return;
  std::size_t from = field.length;
  std::size_t to = field.length + separators;
  assert(to < FIELD_BUFFER_SIZE);
  field.text[to] = '\0';
  while (from < to) {
    char c = field.text[--from];
    field.text[--to] = c;
    if (IsSeparator(c)) field.text[--to] = '\\';
  }
  field.length += separators;
}

// A value of a listed or "discrete" attribute: found in the list, learnt, or reported.
void CheckListed(RunState& run, Attribute& attribute, const FieldBuffer& field) {
  if (FindString(field.view(), attribute.ValueList, 1, attribute.ValueCount) >= 1) return;
  if (!(attribute.AttributeFlags & ATT_DISCRETE)) {
    ReportError(run, ERR_BAD_VALUE, attribute.AttributeName, field.view());
    return;
  }
  bool beyond = attribute.ValueCount >= attribute.DiscreteLimit;
  // A value beyond the maximum is kept so that it is reported only at its first occurrence.
  // Once the error limit has silenced the reports, keeping more would change nothing the user
  // sees, and a column of unique values would grow the list, and each search of it, without end.
  if (!beyond || run.ErrorCount < ERROR_LIMIT) {
    int count = ++attribute.ValueCount;
    if (attribute.ValueList.size() <= static_cast<std::size_t>(count)) {
      attribute.ValueList.resize(count + 1);
    }
    attribute.ValueList[count].assign(field.view());
  }
  if (beyond) {
    ReportError(run, ERR_TOO_MANY_VALUES, attribute.AttributeName,
                std::to_string(attribute.DiscreteLimit - 1));
  }
}

void CheckContinuous(RunState& run, const Attribute& attribute, const FieldBuffer& field) {
  if (!IsNumberText(field.view())) {
    ReportError(run, ERR_BAD_VALUE, attribute.AttributeName, field.view());
  }
}

}  // namespace

void CheckField(RunState& run, AttributeTable& table, int attribute, FieldBuffer& field,
                bool is_null) {
  assert(field.length <= FIELD_MAX_LENGTH && field.text[field.length] == '\0');
  if (is_null || field.length == 0) {
    SetText(field, "?");
    return;
  }
  if (field.view() == "?" || field.view() == "N/A") return;
  FlattenLineBreaks(field);

  Attribute& a = table[attribute];
  bool escaped =
      (a.AttributeFlags & ATT_IGNORE) || a.ValueCount != 0 || (a.AttributeFlags & ATT_DISCRETE);
  if (a.AttributeFlags & ATT_IGNORE) {
    // ignored and label values are written unchecked
  } else if (a.ValueCount != 0 || (a.AttributeFlags & ATT_DISCRETE)) {
    CheckListed(run, a, field);
  } else if (a.AttributeFlags & ATT_TIMESTAMP) {
    if (TimestampMinutes(field.text, field.length, table.TimestampOriginDay) >=
        TIMESTAMP_MINUTES_LIMIT) {
      ReportError(run, ERR_BAD_TIMESTAMP, a.AttributeName, field.view());
    }
  } else if (a.AttributeFlags & ATT_DATE) {
    // The data file holds the date alone, without a time the database may add.
    if (field.length > 10) {
      field.length = 10;
      field.text[10] = '\0';
    }
    if (DateDayNumber(field.view()) < 1) {
      ReportError(run, ERR_BAD_DATE, a.AttributeName, field.view());
    }
  } else if (a.AttributeFlags & ATT_TIME) {
    // A time that the database delivers with a date in front: keep the 'HH:MM:SS' after it.
    if (field.length == 19) {
      std::memmove(field.text, field.text + 11, 8);
      field.length = 8;
      field.text[8] = '\0';
    }
    if (TimeOfDaySeconds(field.view()) < 0) {
      ReportError(run, ERR_BAD_TIME, a.AttributeName, field.view());
    }
  } else {
    CheckContinuous(run, a, field);
  }
  if (escaped) EscapeSeparators(field);
}

}  // namespace brackwen
