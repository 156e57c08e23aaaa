/*
 * Exercises OdbcStatement through an ODBC driver in each way of reading a result: columns bound
 * one by one, single values read after a fetch, and whole blocks of rows. A test that needs a
 * table creates it with the fixture's Execute, then connects, and builds the statement from the
 * fixture's `run` and `odbc`. Columns are bound after the query has run and before the first
 * fetch. The fixture's `ui` records what was shown, so a test can demand an exact message or none
 * at all. Expectations that differ by system are chosen with Driver().
 */
#include "datasource/statement.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "db_fixture.h"
#include "diag/fatal.h"

namespace brackwen {
namespace {

// Digits that repeat, so that any cut shows where it fell.
std::string Digits(std::size_t length) {
  std::string text;
  // The character at index i is i % 10, so Digits(12) is "012345678901" and the first n characters
  // of a longer text equal Digits(n).
  for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('0' + i % 10);
  return text;
}

class StatementTest : public DatabaseTest {};

TEST_P(StatementTest, ReadsNullsEmptyTextsAndLongValuesInPieces) {
  const std::string long_value = Digits(20000);
  ASSERT_TRUE(Execute({"CREATE TABLE t (id INTEGER, a VARCHAR(20), b TEXT)",
                       "INSERT INTO t VALUES (1, NULL, '" + long_value + "')",
                       "INSERT INTO t VALUES (2, '', NULL)"}));
  ASSERT_TRUE(Connect());
  OdbcStatement statement(run, odbc);
  // Column b is selected twice so that one row serves both a read at full room and a short one.
  // The columns are read in rising order and lie after the bound one, the order that ODBC promises
  // for SQLGetData even from a driver without extensions.
  statement.Execute("SELECT id, a, b, b FROM t ORDER BY id", "executing query");
  EXPECT_EQ(statement.ResultColumns(), 4);
  // Column 1 bound to a buffer shorter than the value of column 4 would be.
  char id[3];
  ASSERT_TRUE(statement.BindText(1, id, sizeof id, "binding"));

  // Room for 10002 bytes: the first piece is small, the rest comes in a second read.
  std::vector<char> buffer(10003, '#');
  // `limit` leaves out the terminating NUL, so 10002 is the most that the 10003 bytes allow. The
  // check for the NUL comes before the look at `null`: the first read is of a NULL while the
  // buffer is still all '#', so a NULL has to leave a terminated text too.
  auto read = [&](int column, std::size_t limit) {
    TextValue value = statement.ReadText(column, buffer.data(), limit, "reading");
    EXPECT_EQ(buffer[value.length], '\0');
    return value.null ? std::string("<NULL>") : std::string(buffer.data(), value.length);
  };

  ASSERT_TRUE(statement.Fetch("fetching"));
  EXPECT_FALSE(statement.BoundText(1).null);
  EXPECT_EQ(std::string(id, statement.BoundText(1).length), "1");
  EXPECT_EQ(read(2, 10002), "<NULL>");
  EXPECT_EQ(read(3, 10002), long_value.substr(0, 10002));
  EXPECT_EQ(read(4, 100), long_value.substr(0, 100));

  // Most of the long value is still unread here; the next row has to start clean, without the rest
  // of it.
  ASSERT_TRUE(statement.Fetch("fetching"));
  EXPECT_EQ(std::string(id, statement.BoundText(1).length), "2");
  // An empty text has to stay apart from NULL, which the lambda would give as "<NULL>".
  EXPECT_EQ(read(2, 10002), "");
  EXPECT_EQ(read(3, 10002), "<NULL>");
  EXPECT_EQ(read(4, 10002), "<NULL>");

  EXPECT_FALSE(statement.Fetch("fetching"));
  EXPECT_TRUE(ui.Messages().empty());
}

TEST_P(StatementTest, BoundTextIsCutToItsBufferAndNullIsNull) {
  ASSERT_TRUE(Execute({"CREATE TABLE t (id INTEGER, a VARCHAR(200))",
                       "INSERT INTO t VALUES (1, '" + Digits(150) + "')",
                       "INSERT INTO t VALUES (2, NULL)"}));
  ASSERT_TRUE(Connect());
  OdbcStatement statement(run, odbc);
  statement.Execute("SELECT a FROM t ORDER BY id", "executing query");
  char a[101];
  ASSERT_TRUE(statement.BindText(1, a, sizeof a));
  ASSERT_TRUE(statement.Fetch("fetching"));
  TextValue value = statement.BoundText(1);
  EXPECT_FALSE(value.null);
  // Of the 150 digits the 101 bytes take 100 and a NUL. The length has to be that of the cut text,
  // since the string is built from it; 150 would read past the array.
  EXPECT_EQ(std::string(a, value.length), Digits(100));
  ASSERT_TRUE(statement.Fetch("fetching"));
  EXPECT_TRUE(statement.BoundText(1).null);
}

TEST_P(StatementTest, AColumnBeyondTheResultFailsWithoutAskingTheDriver) {
  ASSERT_TRUE(Connect());
  OdbcStatement statement(run, odbc);
  statement.Execute("SELECT 1, 2", "executing query");
  // The fetch succeeds, so the failure below can only come from the column number.
  ASSERT_TRUE(statement.Fetch("fetching"));
  char buffer[16];
  EXPECT_THROW(statement.ReadText(3, buffer, 15, "fetching results (SQLGetData)"), FatalExit);
  // A failed driver call would leave a diagnostic to quote; the fixed text in its place shows that
  // the column was refused before any call.
  EXPECT_EQ(ui.Messages(),
            std::vector<std::string>{
                "ODBC Error: Error while fetching results (SQLGetData)\n(no details available)"});
}

TEST_P(StatementTest, FailuresEndTheRunWithTheDriversDiagnostic) {
  ASSERT_TRUE(Connect());
  OdbcStatement statement(run, odbc);
  EXPECT_THROW(statement.Execute("SELECT * FROM no_such_table", "executing query"), FatalExit);
  ASSERT_EQ(ui.events.size(), 1u);
  // Only what the drivers have in common is checked: how the caption starts and that the text
  // names the missing table. The state code and the wording are each driver's own.
  EXPECT_TRUE(ui.events[0].caption.starts_with("ODBC Error (State ")) << ui.events[0].caption;
  EXPECT_NE(ui.events[0].text.find("no_such_table"), std::string::npos) << ui.events[0].text;
}

// What each driver says of the common SQL types, as measured: psqlODBC calls DOUBLE PRECISION
// SQL_FLOAT, SQLite does not report NOT NULL, and the size of a TEXT is each driver's own
// largest length, no bound on the values.
TEST_P(StatementTest, DescribeColumnGivesEachDriversTypes) {
  const bool mariadb = Driver() == "mariadb";
  ASSERT_TRUE(Execute(std::string("CREATE TABLE t (i INTEGER NOT NULL, r ") +
                      (mariadb                    ? "DOUBLE"
                       : Driver() == "postgresql" ? "DOUBLE PRECISION"
                                                  : "REAL") +
                      ", v VARCHAR(20), d DATE, ts " + (mariadb ? "DATETIME" : "TIMESTAMP") +
                      ", t TEXT)"));
  ASSERT_TRUE(Connect());
  OdbcStatement statement(run, odbc);
  // The table stays empty, because columns are described from the statement and need no row.
  statement.Execute("SELECT i, r, v, d, ts, t FROM t", "executing query");
  ASSERT_EQ(statement.ResultColumns(), 6);

  struct Expected {
    std::string name;
    std::string type_name;
    ColumnKind kind;
    std::size_t size;
    int digits;
    // Compared as an optional, so a driver's "unknown" would match neither true nor false.
    std::optional<bool> nullable;
  };
  using enum ColumnKind;
  // The sizes and digits that differ by driver: REAL/DOUBLE, TIMESTAMP and TEXT.
  struct PerDriver {
    std::string real_type;
    std::size_t real_size, timestamp_size;
    int timestamp_digits;
    std::size_t text_size;
    // When false, even the NOT NULL column `i` is expected as nullable: !false gives true for
    // SQLite, !true gives false for the other two.
    bool reports_not_null;
  };
  const PerDriver facts = Driver() == "sqlite"       ? PerDriver{"DOUBLE", 54, 32, 0, 65536, false}
                          : Driver() == "postgresql" ? PerDriver{"FLOAT", 17, 26, 6, 8190, true}
                                                     : PerDriver{"DOUBLE", 15, 19, 0, 65535, true};
  const Expected expected[] = {
      {"i", "INTEGER", kNumber, 10, 0, !facts.reports_not_null},
      {"r", facts.real_type, kNumber, facts.real_size, 0, true},
      {"v", "VARCHAR", kText, 20, 0, true},
      {"d", "DATE", kDate, 10, 0, true},
      {"ts", "TIMESTAMP", kTimestamp, facts.timestamp_size, facts.timestamp_digits, true},
      {"t", "LONGVARCHAR", kText, facts.text_size, 0, true},
  };
  for (int column = 1; column <= 6; ++column) {
    const Expected& e = expected[column - 1];
    SCOPED_TRACE(e.name);
    ColumnDescription d = statement.DescribeColumn(column, "describing");
    EXPECT_EQ(d.name, e.name);
    EXPECT_EQ(SqlTypeName(d.sql_type), e.type_name) << d.sql_type;
    EXPECT_EQ(d.kind, e.kind);
    EXPECT_EQ(d.size, e.size);
    EXPECT_EQ(d.decimal_digits, e.digits);
    EXPECT_EQ(d.nullable, e.nullable);
  }
}

// Blocks of rows with every column bound: psqlODBC reads a value again from any row of a block
// (SQLSetPos); the other drivers from the one row of a block of one. Long values fall at the
// start, inside and at the end of blocks.
TEST_P(StatementTest, BlocksReadValuesLongerThanTheirBuffersAgain) {
  // In blocks of three the rows fall as 0 to 2, 3 to 5 and 6 to 7: Digits(600) is inside its
  // block, Digits(20000) at the start and Digits(64) at the end, and the last block is only partly
  // filled. The lengths 63 and 64 probe the edge of the column bound with 64.
  const std::vector<std::optional<std::string>> values = {
      "a", Digits(600), std::nullopt, Digits(20000), "", Digits(64), Digits(63), "end"};
  ASSERT_TRUE(Execute("CREATE TABLE t (id INTEGER, v TEXT)"));
  for (std::size_t k = 0; k < values.size(); ++k) {
    ASSERT_TRUE(Execute("INSERT INTO t VALUES (" + std::to_string(k) + ", " +
                        (values[k] ? "'" + *values[k] + "'" : "NULL") + ")"));
  }
  ASSERT_TRUE(Connect());
  EXPECT_EQ(FamilyOf(odbc.Driver), Driver() == "sqlite"       ? DriverFamily::kSqlite
                                   : Driver() == "postgresql" ? DriverFamily::kPostgresql
                                                              : DriverFamily::kMariadb);
  EXPECT_TRUE(odbc.Driver.getdata_bound);
  const std::size_t rows = Driver() == "postgresql" ? 3 : 1;
  // The flag is expected of MariaDB's driver as well, although its blocks have one row here, so it
  // does not follow from `rows`.
  EXPECT_EQ(odbc.Driver.getdata_block, Driver() != "sqlite");

  OdbcStatement statement(run, odbc);
  statement.Execute("SELECT id, v FROM t ORDER BY id", "executing query");
  // BindBlock returns the rows that a block will have; the check in the loop relies on its being
  // the number asked for.
  ASSERT_EQ(statement.BindBlock({4, 64}, rows), rows);
  std::vector<char> buffer(10003);
  std::vector<std::optional<std::string>> read;
  // A result of 0 ends the loop. With blocks of three the eight rows arrive as 3, 3, 2 and then 0.
  for (std::size_t fetched; (fetched = statement.FetchBlock("fetching")) > 0;) {
    ASSERT_LE(fetched, rows);
    for (std::size_t row = 0; row < fetched; ++row) {
      OdbcStatement::BlockText id = statement.BlockValue(1, row);
      // The ids were given out from 0 in insertion order, so the number of values read so far is
      // the id due next; a skipped or repeated row shows here.
      EXPECT_EQ(std::string(id.text, id.length), std::to_string(read.size()));
      OdbcStatement::BlockText v = statement.BlockValue(2, row);
      if (v.cut) {
        // ReadBlockText takes the row before the column, the other way round from BlockValue; both
        // count rows from 0 and columns from 1. The value is read again before the next
        // FetchBlock, while its block is still the current one.
        TextValue whole = statement.ReadBlockText(row, 2, buffer.data(), 10002, "reading");
        ASSERT_FALSE(whole.null);
        read.push_back(std::string(buffer.data(), whole.length));
      } else {
        read.push_back(v.null ? std::nullopt : std::optional(std::string(v.text, v.length)));
      }
    }
  }
  ASSERT_EQ(read.size(), values.size());
  for (std::size_t k = 0; k < values.size(); ++k) {
    SCOPED_TRACE(k);
    // Only the value of 20000 digits is longer than the read limit of 10002; substr leaves the
    // shorter ones whole.
    EXPECT_EQ(read[k], values[k] ? std::optional(values[k]->substr(0, 10002)) : std::nullopt);
  }
  EXPECT_TRUE(ui.Messages().empty());
}

// A BIT is read as the number it is, by every way of reading: MariaDB's driver delivers the
// byte 0 or 1, which would be an empty value (cut at its NUL) and a control character.
TEST_P(StatementTest, BitsAreReadAsNumbers) {
  const bool postgresql = Driver() == "postgresql";
  ASSERT_TRUE(Execute({"CREATE TABLE t (id INTEGER, b BIT(1))",
                       postgresql ? "INSERT INTO t VALUES (1, B'0'), (2, B'1'), (3, NULL)"
                                  : "INSERT INTO t VALUES (1, 0), (2, 1), (3, NULL)"}));
  ASSERT_TRUE(Connect());
  const std::vector<std::string> expected = {"0", "1", "<NULL>"};
  {
    // The inner scope ends this statement before the next one is made on the same connection.
    OdbcStatement statement(run, odbc);
    statement.Execute("SELECT b, b FROM t ORDER BY id", "executing query");
    char bound[8];
    ASSERT_TRUE(statement.BindText(1, bound, sizeof bound, "binding"));
    char read[8];
    for (const std::string& bit : expected) {
      SCOPED_TRACE(bit);
      ASSERT_TRUE(statement.Fetch("fetching"));
      const TextValue first = statement.BoundText(1);
      EXPECT_EQ(first.null ? "<NULL>" : std::string(bound, first.length), bit);
      // BindText is given the whole size of its buffer, ReadText the size less one for the NUL.
      const TextValue second = statement.ReadText(2, read, sizeof read - 1, "reading");
      EXPECT_EQ(second.null ? "<NULL>" : std::string(read, second.length), bit);
    }
  }
  OdbcStatement statement(run, odbc);
  statement.Execute("SELECT b FROM t ORDER BY id", "executing query");
  ASSERT_EQ(statement.BindBlock({8}, 1), 1u);
  for (const std::string& bit : expected) {
    ASSERT_EQ(statement.FetchBlock("fetching"), 1u);
    const OdbcStatement::BlockText value = statement.BlockValue(1, 0);
    EXPECT_EQ(value.null ? "<NULL>" : std::string(value.text, value.length), bit);
  }
  EXPECT_TRUE(ui.Messages().empty());
}

BRACKWEN_ALL_DATABASES(StatementTest);

}  // namespace
}  // namespace brackwen
