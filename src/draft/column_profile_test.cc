#include "draft/column_profile.h"

#include <gtest/gtest.h>

#include <deque>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "extract/check_field.h"
#include "namesfile/datetime.h"
#include "scripted_ui.h"

namespace brackwen {
namespace {

// A NULL among the values of a case.
const char* const NUL = nullptr;

ColumnProfile ProfileOf(const std::vector<const char*>& values) {
  ColumnProfile profile(InitTimestampBase(2024));
  for (const char* value : values) AddValue(profile, value ? value : "", value == nullptr);
  return profile;
}

std::vector<const char*> Numbered(const char* prefix, int count) {
  // Keeps the texts alive, and in place, for the pointers of every call.
  static std::deque<std::string> texts;
  std::vector<const char*> values;
  for (int i = 1; i <= count; ++i) {
    texts.push_back(prefix + std::to_string(i));
    values.push_back(texts.back().c_str());
  }
  return values;
}

TEST(DraftType, FromSqlTypeAndValues) {
  const auto whole_21 = Numbered("", 21);
  const struct {
    ColumnKind kind;
    const char* sql;
    std::vector<const char*> values;
    const char* type;
    const char* why;
  } kCases[] = {
      // The SQL type decides where every value passes the import's check of it.
      {ColumnKind::kNumber, "INTEGER", whole_21, "continuous", "SQL type INTEGER"},
      {ColumnKind::kNumber, "DOUBLE", {"0.5", "1", "2", "0.5"}, "continuous", "SQL type DOUBLE"},
      {ColumnKind::kNumber,
       "INTEGER",
       {NUL, NUL},
       "continuous",
       "SQL type INTEGER, no value in 2 rows"},
      {ColumnKind::kNumber, "INTEGER", {"7", "7"}, "continuous", "SQL type INTEGER"},
      {ColumnKind::kDate, "DATE", {"2008-05-29", NUL}, "date", "SQL type DATE"},
      {ColumnKind::kTime, "TIME", {"1899-12-30 14:05:00"}, "time", "SQL type TIME"},
      {ColumnKind::kTimestamp,
       "TIMESTAMP",
       {"2008-05-29 14:05:00"},
       "timestamp",
       "SQL type TIMESTAMP"},
      // A type that the values do not bear out leaves the choice to the values; a timestamp
      // with fractions of a second is never cut to its date.
      {ColumnKind::kTimestamp,
       "TIMESTAMP",
       {"2008-05-29 14:05:00.25", "2008-05-30 01:00:00"},
       "2008-05-29 14\\:05\\:00.25, 2008-05-30 01\\:00\\:00",
       "2 distinct values in 2 rows (SQL type TIMESTAMP, not every value YYYY-MM-DD HH:MM:SS)"},
      {ColumnKind::kTimestamp, "TIMESTAMP", Numbered("2008-05-29 14:05:00.", 21), "ignore",
       "more than 20 distinct values in 21 rows (SQL type TIMESTAMP, not every value "
       "YYYY-MM-DD HH:MM:SS)"},
      {ColumnKind::kDate,
       "DATE",
       {"2023-13-01", "soon"},
       "2023-13-01, soon",
       "2 distinct values in 2 rows (SQL type DATE, not every value a date)"},
      {ColumnKind::kNumber,
       "INTEGER",
       {"7", "nan"},
       "7, nan",
       "2 distinct values in 2 rows (SQL type INTEGER, not every value a number)"},
      // A date attribute takes a date and a time of day, a time attribute a time after a date.
      {ColumnKind::kDate, "DATE", {"2008-05-29 14:05:00.25+01"}, "date", "SQL type DATE"},
      {ColumnKind::kText,
       "VARCHAR",
       {"2008-05-29", "2008-05-2999"},
       "2008-05-29, 2008-05-2999",
       "2 distinct values in 2 rows"},
      // Few whole numbers are a list, in the order of their values.
      {ColumnKind::kNumber,
       "INTEGER",
       {"2", "10", NUL, "2", "-1"},
       "-1, 2, 10",
       "3 distinct values in 5 rows"},
      {ColumnKind::kText, "VARCHAR", {"10", "9", "+3"}, "+3, 9, 10", "3 distinct values in 3 rows"},
      {ColumnKind::kOther, "BIT", {"1", "0"}, "0, 1", "2 distinct values in 2 rows"},
      // Text of numbers, dates, times, timestamps.
      {ColumnKind::kText,
       "VARCHAR",
       {"1.5", "2", "1e3"},
       "continuous",
       "every value a number (SQL type VARCHAR)"},
      {ColumnKind::kText, "VARCHAR", whole_21, "continuous",
       "every value a number (SQL type VARCHAR)"},
      {ColumnKind::kText,
       "VARCHAR",
       {"2012/01/01", "2012-01-02", ""},
       "date",
       "every value a date (SQL type VARCHAR)"},
      {ColumnKind::kText,
       "VARCHAR",
       {"2012-01-01 10:00:00", "2012-01-01\t11:00:29"},
       "timestamp",
       "every value a timestamp (SQL type VARCHAR)"},
      {ColumnKind::kText,
       "VARCHAR",
       {"10:00:00", "23:59:59"},
       "time",
       "every value a time (SQL type VARCHAR)"},
      {ColumnKind::kText,
       "VARCHAR",
       {"2012-01-01", "2012-01-01 10:00"},
       "2012-01-01, 2012-01-01 10\\:00",
       "2 distinct values in 2 rows"},
      // Categories in the order of their first appearance, compared byte for byte; NULL, empty
      // texts and the marks "?" and "N/A" are no values.
      {ColumnKind::kText,
       "VARCHAR",
       {"b", "a", "b", "", "?", "N/A", NUL},
       "b, a",
       "2 distinct values in 7 rows"},
      {ColumnKind::kText,
       "VARCHAR",
       {"Yes", "yes", "Yes"},
       "Yes, yes",
       "2 distinct values in 3 rows"},
      // The import reads line breaks as spaces.
      {ColumnKind::kText,
       "VARCHAR",
       {"a\nb", "a\rb", "c"},
       "a b, c",
       "2 distinct values in 3 rows"},
      {ColumnKind::kText,
       "VARCHAR",
       {"a,b", "St. Ives", "x:y", "end.", "p|q", "back\\"},
       "a\\,b, St\\. Ives, x\\:y, end\\., p\\|q, back\\\\",
       "6 distinct values in 6 rows"},
      {ColumnKind::kText,
       "VARCHAR",
       {"[ordered]x", "y"},
       "y, [ordered]x",
       "2 distinct values in 2 rows"},
      // Values that no list can hold as they are: the names file's reader changes their blanks.
      {ColumnKind::kText,
       "VARCHAR",
       {"a  b", "c", "c"},
       "discrete 2",
       "2 distinct values in 3 rows, not every one of which a list can hold as it is"},
      {ColumnKind::kText,
       "VARCHAR",
       {"tab\there", " lead", "x"},
       "discrete 3",
       "3 distinct values in 3 rows, not every one of which a list can hold as it is"},
      // Nothing to tell apart.
      {ColumnKind::kText, "VARCHAR", {"x", "x", NUL}, "ignore", "the same value in 2 rows"},
      {ColumnKind::kText, "VARCHAR", {NUL, "", "?"}, "ignore", "no value in 3 rows"},
      // Many values: the database's count decides between label and ignore.
      {ColumnKind::kText, "VARCHAR", Numbered("n", 21), "ignore",
       "more than 20 distinct values in 21 rows"},
  };
  for (const auto& c : kCases) {
    const ColumnProfile profile = ProfileOf(c.values);
    const DraftedType type = DraftType(c.kind, c.sql, profile);
    const std::string input = std::string(c.sql) + " " + std::to_string(c.values.size()) +
                              " values, the first " +
                              (c.values[0] ? "`" + std::string(c.values[0]) + "'" : "NULL");
    EXPECT_EQ(TypeText(type), c.type) << input;
    EXPECT_EQ(type.why, c.why) << input;
  }
}

TEST(DraftType, TargetIsNeverLabelOrIgnore) {
  const struct {
    std::vector<const char*> values;
    std::optional<DistinctCount> count;
    const char* type;
    const char* why;
  } kCases[] = {
      {{NUL, NUL},
       std::nullopt,
       "discrete 2",
       "no value in 2 rows; a target is never ignore: set N to the number of its classes"},
      {{"x", "x"},
       std::nullopt,
       "discrete 2",
       "the same value in 2 rows; a target is never ignore: set N to the number of its classes"},
      {Numbered("k", 30), DistinctCount{.values = 30, .distinct = 30}, "discrete 30",
       "all 30 values different; a target is never label: set N to the number of its classes"},
      {Numbered("k", 30), std::nullopt, "discrete 30",
       "more than 20 distinct values in 30 rows; a target is never ignore: set N to the number "
       "of its classes"},
      {{"a", "b"}, std::nullopt, "a, b", "2 distinct values in 2 rows"},
  };
  for (const auto& c : kCases) {
    const ColumnProfile profile = ProfileOf(c.values);
    const DraftedType type =
        TargetType(DraftType(ColumnKind::kText, "VARCHAR", profile, c.count), profile, c.count);
    EXPECT_EQ(TypeText(type), c.type) << c.why;
    EXPECT_EQ(type.why, c.why);
  }
}

TEST(DraftType, CountOfDistinctValuesDecidesBetweenLabelAndIgnore) {
  std::vector<const char*> values = Numbered("k", 22);
  values.push_back(values[0]);
  const ColumnProfile profile = ProfileOf(values);
  EXPECT_EQ(profile.distinct.size(), LIST_LIMIT + 1);  // no more are kept
  EXPECT_TRUE(DraftType(ColumnKind::kText, "VARCHAR", profile).needs_count);

  const DraftedType label =
      DraftType(ColumnKind::kText, "VARCHAR", profile, DistinctCount{.values = 23, .distinct = 23});
  EXPECT_EQ(TypeText(label), "label");
  EXPECT_EQ(label.why, "all 23 values different");
  EXPECT_FALSE(label.needs_count);
  const DraftedType ignore =
      DraftType(ColumnKind::kText, "VARCHAR", profile, DistinctCount{.values = 23, .distinct = 22});
  EXPECT_EQ(TypeText(ignore), "ignore");
  EXPECT_EQ(ignore.why, "22 distinct values in 23 rows");
}

}  // namespace
}  // namespace brackwen

namespace brackwen {
namespace {

// A draft promises a clean import: the type that the draft gives a column of one value is one
// that the import's check takes the value for, and where the SQL type names a type, the draft
// keeps it exactly when the import takes the value for it.
TEST(DraftType, AgreesWithTheImportsChecks) {
  const char* const kValues[] = {
      "12",
      " -3.5e2 ",
      "1e309",
      "0x10",
      "nan",
      "2008-05-29",
      "2008/05/29",
      "2008-02-30",
      "2008-05-29 14:05",
      "2008-05-29T14:05:00Z",
      "2008-05-29  14:05:00.25 +02:00",
      "2008-05-29 25:05:00",
      "2008-05-29x",
      "14:05:00",
      "24:00:00",
      "14:05",
      "1899-12-30 14:05:00",
      "1899-12-30T14:05:00",
      "1899-12-30\t14:05:00",
      "1899-12-30\n14:05:00",
      "9999-12-31 23:59:59",
      "red",
  };
  struct Kind {
    ColumnKind sql;
    DraftedType::Kind drafted;
    unsigned char flags;
  };
  const Kind kKinds[] = {
      {ColumnKind::kNumber, DraftedType::kContinuous, 0},
      {ColumnKind::kDate, DraftedType::kDate, ATT_DATE},
      {ColumnKind::kTime, DraftedType::kTime, ATT_TIME},
      {ColumnKind::kTimestamp, DraftedType::kTimestamp, ATT_TIMESTAMP},
  };
  ScriptedUi ui;
  RunState run(ui);
  AttributeTable table;
  table.TimestampOriginDay = InitTimestampBase(2024);  // as ProfileOf takes it
  for (const Kind& kind : kKinds) {
    Attribute a;
    a.AttributeName = "a";
    a.AttributeFlags = kind.flags;
    table.Attributes.push_back(a);
  }
  auto field = std::make_unique<FieldBuffer>();
  const auto imports = [&](int attribute, std::string_view value) {
    value.copy(field->text, value.size());
    field->length = value.size();
    field->text[field->length] = '\0';
    run.ErrorCount = 0;
    return CheckField(run, table, attribute, *field, false);
  };
  for (const char* value : kValues) {
    const ColumnProfile profile = ProfileOf({value});
    const DraftedType by_values = DraftType(ColumnKind::kText, "VARCHAR", profile);
    for (std::size_t k = 0; k < std::size(kKinds); ++k) {
      const int attribute = static_cast<int>(k) + 1;
      const bool taken = imports(attribute, value);
      const DraftedType by_sql = DraftType(kKinds[k].sql, "T", profile);
      EXPECT_EQ(by_sql.kind == kKinds[k].drafted, taken)
          << "`" << value << "' as " << TypeText(by_sql) << ": " << by_sql.why;
      if (by_values.kind == kKinds[k].drafted) {
        EXPECT_TRUE(taken) << "`" << value << "' drafted as " << TypeText(by_values);
      }
    }
  }
}

}  // namespace
}  // namespace brackwen
