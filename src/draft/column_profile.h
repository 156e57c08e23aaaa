// What the values of one column say about its type in a names file: one pass gathers the facts
// (ColumnProfile), and DraftType turns them, with the column's SQL type, into the type that a
// drafted names file gives the column and the reason that its comment shows.
#ifndef BRACKWEN_DRAFT_COLUMN_PROFILE_H_
#define BRACKWEN_DRAFT_COLUMN_PROFILE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datasource/statement.h"

namespace brackwen {

// A column with at most this many distinct values becomes a list of them.
inline constexpr std::size_t LIST_LIMIT = 20;

// The facts about the values of one column, gathered value by value (AddValue) in bounded
// memory: counts, whether every known value passes each check of the import, and the first
// LIST_LIMIT + 1 distinct values.
struct ColumnProfile {
  // The day number that timestamps are counted from (InitTimestampBase), as the import will
  // take it.
  explicit ColumnProfile(int timestamp_origin_day) : origin_day(timestamp_origin_day) {}

  int origin_day;
  long rows = 0;   // values seen, NULL included
  long known = 0;  // values that are neither NULL nor empty nor the marks "?" and "N/A"
  // Whether every known value passes as the import checks it: as a number; as a whole number
  // (digits after an optional sign); as a date exactly (YYYY-MM-DD or YYYY/MM/DD) and as a date
  // attribute takes it (DateFieldText); as a time exactly (HH:MM:SS) and as
  // a time attribute takes it (TimeFieldText); as a timestamp.
  bool all_numbers = true;
  bool all_whole = true;
  bool all_dates = true;
  bool all_dated = true;
  bool all_times = true;
  bool all_timed = true;
  bool all_timestamps = true;
  // The distinct known values in the order of their first appearance, compared byte for byte
  // after line breaks became spaces (as the import compares them); at most LIST_LIMIT + 1, so
  // that more than LIST_LIMIT shows.
  std::vector<std::string> distinct;

  bool many_distinct() const { return distinct.size() > LIST_LIMIT; }

 private:
  friend void AddValue(ColumnProfile& profile, std::string_view value, bool null);
  std::string scratch_;  // a value with its line breaks made spaces
};

// Adds one value as the import reads it: NULL, or the text (at most FIELD_MAX_LENGTH bytes, cut
// as the import cuts it).
void AddValue(ColumnProfile& profile, std::string_view value, bool null);

// What the database says of a column's values: COUNT(column) and COUNT(DISTINCT column).
struct DistinctCount {
  long values = 0;
  long distinct = 0;
};

// The type of an attribute in a drafted names file.
struct DraftedType {
  enum Kind { kContinuous, kDate, kTime, kTimestamp, kList, kDiscrete, kLabel, kIgnore };
  Kind kind = kIgnore;
  // kList: the values in the order to write them; the first never begins with "[ordered]",
  // which the reader would take for the mark of an ordered list.
  std::vector<std::string> values;
  std::size_t discrete_limit = 0;  // kDiscrete: N of "discrete N"
  std::string why;                 // the comment that says why, without its "|"
  // The choice between label and ignore needs DistinctCount, which was not given.
  bool needs_count = false;
};

// The type for a column whose SQL type is of `kind` (its name `sql_type` for the comment) and
// whose values gave `profile`; `count` when the database was asked (see needs_count).
//
// The SQL type decides numbers, dates, times and timestamps, as long as every known value
// passes the import's check of that type (a TIMESTAMP with fractions of a second does not, and
// is never cut to its date); otherwise, and for every other type, the values decide, and the
// comment says which check the SQL type's values failed, in this order: all numbers (continuous, or
// a list of at most LIST_LIMIT distinct whole numbers sorted by value), all timestamps, all dates,
// all times; then at most LIST_LIMIT distinct values become a list in the order of their first
// appearance (or "discrete N" when the names file cannot hold one of them as it is, see
// NamesFileWord), more become label when the database counts every value different, and ignore
// otherwise. A column without a known value, or with one value only, is ignored unless its SQL type
// gives it a type.
DraftedType DraftType(ColumnKind kind, std::string_view sql_type, const ColumnProfile& profile,
                      const std::optional<DistinctCount>& count = std::nullopt);

// The type of the target attribute, drafted as `type` for a column whose values gave `profile`
// (`count` when the database was asked): `type` itself, except where that is label or ignore,
// which no target can be. Then "discrete N", N the number of distinct values (at most the known
// values where they were not counted), at least 2; the comment asks for the number of classes.
DraftedType TargetType(const DraftedType& type, const ColumnProfile& profile,
                       const std::optional<DistinctCount>& count = std::nullopt);

// The text of `type` in the names file, before its closing period, each list value written as
// NamesFileWord does.
std::string TypeText(const DraftedType& type);

}  // namespace brackwen

#endif  // BRACKWEN_DRAFT_COLUMN_PROFILE_H_
