#include "extract/extraction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "datasource/connect.h"
#include "datasource/statement.h"
#include "db_fixture.h"
#include "diag/fatal.h"
#include "namesfile/reader.h"
#include "platform/platform.h"
#include "scripted_ui.h"
#include "test_system.h"

namespace brackwen {
namespace {

using testing::ReadFile;

class ExtractionTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    run.FileStem = "shop";
    run.CurrentFilePath = "shop.data";
    path = (WorkDirectory() / "shop.data").string();
  }

  // Reads the attribute table from a names file text, as the import does before it connects.
  void Define(std::string_view names) {
    ReadNamesFile(run, names, table, 2008);
    run.CurrentStep = 3;
    run.PositionCount = 1;
  }

  std::string TimestampType() const { return Driver() == "mariadb" ? "DATETIME" : "TIMESTAMP"; }

  // Connects `odbc` as the import does and runs the extraction of `statement` into a fresh data
  // file, committed when every row is in. Whatever it throws comes back after the lines written
  // were kept as the partial file.
  void Extract(const std::string& statement, const std::string& connection_options = "") {
    ConnectDataSource(run, odbc, ConnectionString() + connection_options);
    DataFileWriter data(run);
    ASSERT_EQ(data.Open(path, true), 0);
    try {
      extracted = RunExtraction(run, odbc, table, statement, data);
      data.Commit();
    } catch (...) {
      int error = 0;
      data.KeepPartial(error);
      EXPECT_EQ(error, 0);
      throw;
    }
  }

  std::string DataFile() { return ReadFile(path); }
  std::string Partial() { return ReadFile(path + ".partial"); }
  // Only the data file and the partial file may be left in the folder, besides the database.
  std::vector<std::string> FilesBesideTheDatabase() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(WorkDirectory())) {
      std::string name = entry.path().filename().string();
      if (!name.ends_with(".db")) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Every "tell" and "ask" of the extraction, but the warning before the query that MariaDB
  // Connector/ODBC before 3.1.17 holds the whole result (WarnsOnceBeforeTheQuery).
  std::vector<std::string> Errors() {
    std::vector<std::string> messages = ui.Messages();
    if (Driver() == "mariadb" && !messages.empty() && messages[0].starts_with("Memory: ")) {
      messages.erase(messages.begin());
    }
    return messages;
  }

  // The summary for after "Finished!", or nothing when there is none.
  std::string Summary() { return extracted.summary; }

  AttributeTable table;
  std::string path;
  ExtractionResult extracted;
};

TEST_P(ExtractionTest, WritesEveryKindEscapedAndDropsUnknownRows) {
  ASSERT_TRUE(
      Execute({"CREATE TABLE shop (id INTEGER, c DOUBLE PRECISION, ig VARCHAR(200), "
               "colour VARCHAR(50), d2 VARCHAR(50), dt DATE, tm TIME, ts " +
                   TimestampType() + ")",
               "INSERT INTO shop VALUES (1, 5.25, 'x.y:z|w', 'dark red', 'new,old', "
               "'2008-05-29', '14:05:00', '2008-05-29 14:05:00')",
               "INSERT INTO shop VALUES (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL)",
               "INSERT INTO shop VALUES (3, NULL, '', '?', '?', NULL, NULL, NULL)",
               "INSERT INTO shop VALUES (4, -2.5, NULL, 'red', 'N/A', NULL, NULL, NULL)",
               "INSERT INTO shop VALUES (5, NULL, 'line\nbreak', NULL, 'new,old', "
               "'1999-12-31', '00:00:01', '1999-12-31 23:59:59')"}));
  Define(
      "colour.\nc: continuous.\nig: ignore.\ncolour: red, dark red.\nd2: discrete 2.\n"
      "dt: date.\ntm: time.\nts: timestamp.\n");

  Extract("SELECT c, ig, colour, d2, dt, tm, ts FROM shop ORDER BY id");

  EXPECT_EQ(DataFile(),
            "5.25,x\\.y\\:z\\|w,dark red,new\\,old,2008-05-29,14:05:00,2008-05-29 14:05:00.\n"
            "-2.5,?,red,N/A,?,?,?.\n"
            "?,line break,?,new\\,old,1999-12-31,00:00:01,1999-12-31 23:59:59.\n");
  EXPECT_EQ(Errors(), std::vector<std::string>{});
  EXPECT_EQ(extracted.records, 3);
  EXPECT_EQ(Summary(), "");
  EXPECT_EQ(run.PositionCount, 4);
  EXPECT_EQ(table[4].ValueCount, 2);  // "new,old" learnt once
}

TEST_P(ExtractionTest, BadValuesAreReportedWithTheirRecordNumberAndWritten) {
  ASSERT_TRUE(
      Execute({"CREATE TABLE shop (id INTEGER, c VARCHAR(30), colour VARCHAR(30), "
               "d2 VARCHAR(30), dt VARCHAR(30), tm VARCHAR(30), ts VARCHAR(30))",
               "INSERT INTO shop VALUES (1, NULL, NULL, NULL, NULL, NULL, NULL)",
               "INSERT INTO shop VALUES (2, '1,5', 'Red', 'a', '2008-05-29', NULL, NULL)",
               "INSERT INTO shop VALUES (3, '', '', '', '', '', '?')",
               "INSERT INTO shop VALUES (4, NULL, NULL, 'b', '2008-02-30 10:00:00', "
               "'1899-12-30 24:00:00', NULL)",
               "INSERT INTO shop VALUES (5, NULL, NULL, 'c', NULL, NULL, "
               "'2008-05-29 14:05:00.000')",
               "INSERT INTO shop VALUES (6, NULL, 'blue', 'c', NULL, NULL, NULL)"}));
  Define(
      "colour.\nc: continuous.\ncolour: red, blue.\nd2: discrete 2.\ndt: date.\ntm: time.\n"
      "ts: timestamp.\n");

  Extract("SELECT c, colour, d2, dt, tm, ts FROM shop ORDER BY id");

  // A value that failed its check is written whole and escaped, so that "1,5" stays one field.
  EXPECT_EQ(DataFile(),
            "1\\,5,Red,a,2008-05-29,?,?.\n"
            "?,?,b,2008-02-30 10\\:00\\:00,1899-12-30 24\\:00\\:00,?.\n"
            "?,?,c,?,?,2008-05-29 14\\:05\\:00\\.000.\n"
            "?,blue,c,?,?,?.\n");
  EXPECT_EQ(Errors(), (std::vector<std::string>{
                          "Error: Record 1:\nbad value of `1,5' for attribute `c'\n",
                          "Error: Record 1:\nbad value of `Red' for attribute `colour'\n",
                          "Error: Record 2:\nbad date `2008-02-30 10:00:00' for attribute `dt'\n",
                          "Error: Record 2:\nbad time `1899-12-30 24:00:00' for attribute `tm'\n",
                          "Error: Record 3:\ntoo many values for attribute `d2' (max 2)\n",
                          "Error: Record 3:\nbad timestamp `2008-05-29 14:05:00.000' for "
                          "attribute `ts'\n",
                      }));
  // The second "c" beyond the maximum is not reported again, but it does not fit either.
  EXPECT_EQ(Summary(),
            "7 values did not fit their attributes:\n"
            "  `c': 1, first in record 1\n"
            "  `colour': 1, first in record 1\n"
            "  `d2': 2, first in record 3\n"
            "  `dt': 1, first in record 2\n"
            "  `tm': 1, first in record 2\n"
            "  `ts': 1, first in record 3\n");
}

TEST_P(ExtractionTest, LongValuesAreCutTo9999CharactersBeforeEscaping) {
  std::string pairs;
  for (int k = 0; k < 6000; ++k) pairs += "a,";  // 12000 characters
  ASSERT_TRUE(Execute({"CREATE TABLE shop (id INTEGER, t1 TEXT, t2 TEXT)",
                       "INSERT INTO shop VALUES (1, '" + pairs + "', '" + pairs + "')"}));
  Define("t1.\nt1: discrete 9.\nt2: label.\n");

  Extract("SELECT t1, t2 FROM shop");

  std::string cut;
  for (int k = 0; k < 4999; ++k) cut += "a\\,";
  cut += "a";  // the 9999th character
  EXPECT_EQ(DataFile(), cut + "," + cut + ".\n");
  EXPECT_EQ(Errors(), std::vector<std::string>{});
  EXPECT_EQ(Summary(),
            "2 values were cut:\n  2 longer than 9999 bytes, first in record 1 (`t1')\n");
}

TEST_P(ExtractionTest, CutValuesEndWithAWholeUtf8Character) {
  std::string e_acute;
  for (int k = 0; k < 6000; ++k) e_acute += "\xc3\xa9";  // 12000 bytes
  std::string table = "CREATE TABLE shop (id INTEGER, t1 TEXT, t2 TEXT)";
  if (Driver() == "mariadb") table += " CHARACTER SET utf8mb4";
  ASSERT_TRUE(
      Execute({table, "INSERT INTO shop VALUES (1, '" + e_acute + "', 'x" + e_acute + "')"}));
  Define("t1.\nt1: discrete 9.\nt2: label.\n");

  Extract("SELECT t1, t2 FROM shop");

  // 9999 bytes would end in half an "é"; the x before the second one shifts the cut.
  EXPECT_EQ(DataFile(), e_acute.substr(0, 9998) + ",x" + e_acute.substr(0, 9998) + ".\n");
  EXPECT_EQ(Summary(),
            "2 values were cut:\n  2 longer than 9999 bytes, first in record 1 (`t1')\n");
}

// MariaDB delivers a value with a NUL whole, SQLite's driver ends the value at the NUL itself
// and reports the shorter length; PostgreSQL refuses a NUL in a text.
class NulTest : public ExtractionTest {};

TEST_P(NulTest, NulEndsTheValueWhereverTheDriverDelivers) {
  auto text = [&](const std::string& before, const std::string& after) {
    return Driver() == "mariadb" ? "CONCAT('" + before + "', CHAR(0), " + after + ")"
                                 : "'" + before + "' || char(0) || " + after;
  };
  // Separators after the NUL byte: only those before it are escaped.
  std::string value =
      text("ab", Driver() == "mariadb" ? "REPEAT('y', 600), 'E,N.D'"
                                       : "replace(hex(zeroblob(300)), '0', 'y') || 'E,N.D'");
  ASSERT_TRUE(Execute({"CREATE TABLE shop (id INTEGER, t1 TEXT, t2 TEXT)",
                       "INSERT INTO shop VALUES (1, " + text("", "'x'") + ", NULL)",
                       "INSERT INTO shop VALUES (2, 'whole', 'whole')",
                       "INSERT INTO shop VALUES (3, " + value + ", " + value + ")"}));
  Define("t1.\nt1: discrete 9.\nt2: label.\n");

  Extract("SELECT t1, t2 FROM shop ORDER BY id");

  // The first row is left with unknown values only and gets no line; its cut is not counted.
  EXPECT_EQ(DataFile(), "whole,whole.\nab,ab.\n");
  EXPECT_EQ(Errors(), std::vector<std::string>{});
  EXPECT_EQ(Summary(), Driver() == "mariadb"
                           ? "2 values were cut:\n  2 at a NUL byte, first in record 2 (`t1')\n"
                           : "");
}

TEST_P(ExtractionTest, ValuesArriveWholeUpTo9999Characters) {
  const int lengths[] = {1, 511, 512, 513, 1200, 9998, 9999, 10000, 12000};
  std::string digits;
  while (digits.size() < 12000) digits += "0123456789";
  ASSERT_TRUE(Execute("CREATE TABLE shop (id INTEGER, t TEXT)"));
  for (int length : lengths) {
    ASSERT_TRUE(Execute("INSERT INTO shop VALUES (" + std::to_string(length) + ", '" +
                        digits.substr(0, length) + "')"));
  }
  Define("id.\nid: discrete 9.\nt: label.\n");

  Extract("SELECT id, t FROM shop ORDER BY id");

  std::string expected;
  for (int length : lengths) {
    expected += std::to_string(length) + "," + digits.substr(0, std::min(length, 9999)) + ".\n";
  }
  EXPECT_EQ(DataFile(), expected);
  EXPECT_EQ(Errors(), std::vector<std::string>{});
  EXPECT_EQ(Summary(), "2 values were cut:\n  2 longer than 9999 bytes, first in record 8 (`t')\n");
}

// Rows come in blocks where the driver allows it: lines, messages, record numbers, cuts and
// the count are those of reading row by row, across block ends, with values longer than their
// buffers (at the start, inside and at the end of a block), NULLs, and a dropped row.
TEST_P(ExtractionTest, BlocksWriteWhatRowByRowReadingWrites) {
  const int rows = 600;
  auto bad = [](int k) { return k == 256 || k == 257 || k == 513; };
  auto long_text = [](int k) {
    return k == 1 || k == 255 || k == 256 || k == 257 || k == 512 || k == 513 || k == 600;
  };
  std::string pairs;
  for (int k = 0; k < 6000; ++k) pairs += "a,";
  std::string digits;
  while (digits.size() < 600) digits += "0123456789";
  auto c_value = [&](int k) -> std::optional<std::string> {
    if (k % 50 == 0) return std::nullopt;
    return bad(k) ? "bad" : std::to_string(k) + ".25";
  };
  auto t_value = [&](int k) -> std::optional<std::string> {
    if (k % 7 == 0) return std::nullopt;
    if (k == 300) return pairs;
    return long_text(k) ? "x," + digits : "row," + std::to_string(k);
  };
  ASSERT_TRUE(Execute("CREATE TABLE shop (id INTEGER, c VARCHAR(20), t TEXT)"));
  for (int first = 1; first <= rows; first += 100) {
    std::string insert = "INSERT INTO shop VALUES ";
    for (int k = first; k < first + 100; ++k) {
      auto quoted = [](const std::optional<std::string>& v) {
        return v ? "'" + *v + "'" : std::string("NULL");
      };
      insert += (k > first ? ", (" : "(") + std::to_string(k) + ", " + quoted(c_value(k)) + ", " +
                quoted(t_value(k)) + ")";
    }
    ASSERT_TRUE(Execute(insert));
  }
  Define("t.\nc: continuous.\nt: discrete 999.\n");

  Extract("SELECT c, t FROM shop ORDER BY id");

  std::string expected;
  std::string cut;
  for (int k = 0; k < 4999; ++k) cut += "a\\,";
  cut += "a";
  std::vector<std::string> errors;
  long record = 1;
  for (int k = 1; k <= rows; ++k) {
    std::optional<std::string> c = c_value(k), t = t_value(k);
    if (!c && !t) continue;  // row 350: unknown values only, no line
    if (bad(k)) {
      errors.push_back("Error: Record " + std::to_string(record) +
                       ":\nbad value of `bad' for attribute `c'\n");
    }
    std::string t_field = !t ? "?" : k == 300 ? cut : t->replace(t->find(','), 1, "\\,");
    expected += c.value_or("?") + "," + t_field + ".\n";
    ++record;
  }
  EXPECT_EQ(DataFile(), expected);
  EXPECT_EQ(Errors(), errors);
  EXPECT_EQ(extracted.records, rows - 1);
  EXPECT_EQ(Summary(),
            "3 values did not fit their attributes:\n  `c': 3, first in record 256\n"
            "1 value was cut:\n  1 longer than 9999 bytes, first in record 300 (`t')\n");
}

TEST_P(ExtractionTest, WarnsOnceBeforeTheQueryOfADriverThatHoldsTheWholeResult) {
  ASSERT_TRUE(Execute({"CREATE TABLE shop (id INTEGER)", "INSERT INTO shop VALUES (1)",
                       "INSERT INTO shop VALUES (2)"}));
  Define("id.\nid: continuous.\n");
  std::string connection = ConnectionString();
  if (Driver() == "postgresql") {
    const std::size_t at = connection.find("UseDeclareFetch=1");
    ASSERT_NE(at, std::string::npos) << "the test servers' connection strings stream";
    connection[at + 16] = '0';
  }
  ConnectDataSource(run, odbc, connection);
  DataFileWriter data(run);
  ASSERT_EQ(data.Open(path, true), 0);
  // Twice on one connection, as a preview and then the import run it: told once.
  RunExtraction(run, odbc, table, "SELECT id FROM shop ORDER BY id", data);
  extracted = RunExtraction(run, odbc, table, "SELECT id FROM shop ORDER BY id", data);
  data.Commit();

  EXPECT_EQ(DataFile(), "1.\n2.\n1.\n2.\n");
  std::vector<std::string> expected;
  if (Driver() == "postgresql") {
    expected = {
        "Memory: The PostgreSQL driver will hold the whole result in memory.\n"
        "To read it in blocks, add UseDeclareFetch=1;Fetch=1000 to the connection "
        "string or the data source."};
  } else if (Driver() == "mariadb" && VersionBelow(odbc.Driver.version, 3, 1, 17)) {
    expected = {"Memory: MariaDB Connector/ODBC " + odbc.Driver.version +
                " will hold the whole result in memory.\nVersion 3.1.17 or later reads it in "
                "blocks with NO_CACHE=1 in the connection string or the data source."};
  }
  EXPECT_EQ(ui.Messages(), expected);
}

// Which drivers are warned of, by what they say of themselves.
TEST(WholeResultWarningTest, NamesPsqlodbcWithoutDeclareFetchAndOldMariadb) {
  struct Case {
    DriverFacts driver;
    std::string starts;  // empty for no warning
  };
  const Case cases[] = {
      {{.name = "psqlodbcw.so", .version = "13.02.0000", .declare_fetch = false},
       "The PostgreSQL driver will hold"},
      {{.name = "PSQLODBC35W.DLL", .version = "16.00.0000", .declare_fetch = false},
       "The PostgreSQL driver will hold"},
      {{.name = "psqlodbca.so", .version = "13.02.0000", .declare_fetch = true}, ""},
      {{.name = "psqlodbca.so", .version = "13.02.0000"}, ""},
      {{.name = "libmaodbc.so", .version = "03.01.0015"},
       "MariaDB Connector/ODBC 03.01.0015 will hold"},
      {{.name = "maodbc.dll", .version = "3.1.16"}, "MariaDB Connector/ODBC 3.1.16 will hold"},
      {{.name = "libmaodbc.so", .version = "03.01.0017"}, ""},
      {{.name = "libmaodbc.so", .version = "03.02.0001"}, ""},
      {{.name = "libmaodbc.so", .version = ""}, ""},
      {{.name = "sqlite3odbc.so", .version = "0.9998"}, ""},
      {{.name = "libmyodbc8w.so", .version = "08.00.0033"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver.name + " " + c.driver.version);
    const std::string warning = WholeResultWarning(c.driver);
    if (c.starts.empty()) {
      EXPECT_EQ(warning, "");
    } else {
      EXPECT_TRUE(warning.starts_with(c.starts)) << warning;
    }
  }
}

class ErrorLimitTest : public ExtractionTest {
 protected:
  void SetUp() override {
    ExtractionTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(Execute("CREATE TABLE shop (id INTEGER, c VARCHAR(10))"));
    for (int k = 1; k <= 12; ++k) {
      ASSERT_TRUE(Execute("INSERT INTO shop VALUES (" + std::to_string(k) + ", 'bad" +
                          std::to_string(k) + "')"));
    }
    Define("c.\nc: continuous.\n");
  }

  std::string Lines(int first, int last) {
    std::string out;
    for (int k = first; k <= last; ++k) out += "bad" + std::to_string(k) + ".\n";
    return out;
  }
};

TEST_P(ErrorLimitTest, YesWritesEveryRowSilently) {
  ui.yes_no = {true};
  Extract("SELECT c FROM shop ORDER BY id");
  EXPECT_EQ(DataFile(), Lines(1, 12));
  std::vector<std::string> errors = Errors();
  ASSERT_EQ(errors.size(), 11u);
  EXPECT_EQ(errors[9], "Error: Record 10:\nbad value of `bad10' for attribute `c'\n");
  EXPECT_EQ(errors[10], "Error Limit: Error message limit reached.\nDo you wish to continue?");
  // The summary counts the values whose messages the limit silenced.
  EXPECT_EQ(Summary(), "12 values did not fit their attributes:\n  `c': 12, first in record 1\n");
}

TEST_P(ErrorLimitTest, NoEndsTheRunWithTheLinesBeforeTheRecord) {
  ui.yes_no = {false};
  EXPECT_THROW(Extract("SELECT c FROM shop ORDER BY id"), FatalExit);
  EXPECT_EQ(Partial(), Lines(1, 9));
  EXPECT_EQ(FilesBesideTheDatabase(), std::vector<std::string>{"shop.data.partial"});
  EXPECT_EQ(Errors().size(), 11u);
  EXPECT_EQ(run.CurrentStep, 3);
}

TEST_P(ExtractionTest, CountIsShownEveryThousandRecords) {
  ASSERT_TRUE(Execute("CREATE TABLE digits (d INTEGER)"));
  for (int d = 0; d < 10; ++d)
    ASSERT_TRUE(Execute("INSERT INTO digits VALUES (" + std::to_string(d) + ")"));
  Define("n.\nn: continuous.\n");
  Extract(
      "SELECT n FROM (SELECT a.d * 1000 + b.d * 100 + c.d * 10 + e.d + 1 AS n "
      "FROM digits a, digits b, digits c, digits e) AS numbers WHERE n <= 2500 ORDER BY n");
  std::vector<std::pair<int, long>> shown;
  for (const auto& e : ui.Of("progress")) shown.push_back({e.step, e.records});
  EXPECT_EQ(shown, (std::vector<std::pair<int, long>>{{3, 0}, {3, 0}, {3, 1000}, {3, 2000}}));
  EXPECT_EQ(extracted.records, 2500);
  std::string data = DataFile();
  EXPECT_EQ(std::count(data.begin(), data.end(), '\n'), 2500);
  EXPECT_TRUE(data.ends_with("\n2500.\n"));
}

TEST_P(ExtractionTest, EmptyResultWritesNothing) {
  ASSERT_TRUE(Execute({"CREATE TABLE shop (id INTEGER, c VARCHAR(10))"}));
  Define("c.\nc: continuous.\n");
  Extract("SELECT c FROM shop");
  EXPECT_EQ(DataFile(), "");
  EXPECT_EQ(extracted.records, 0);
  EXPECT_TRUE(Errors().empty());
}

// Result column j is written as attribute j, so a result of another width is refused before
// its first row: fewer columns would leave fields out, more would be dropped unseen.
TEST_P(ExtractionTest, ResultOfAnotherWidthIsRefusedBeforeTheFirstRow) {
  ASSERT_TRUE(Execute(
      {"CREATE TABLE shop (id INTEGER, c VARCHAR(10))", "INSERT INTO shop VALUES (1, 'x')"}));
  const struct {
    const char* names;
    const char* statement;
    const char* message;
  } cases[] = {
      {"c.\nc: discrete 9.\nd: ignore.\n", "SELECT c FROM shop",
       "SQL Statement: The statement gives 1 column, but shop.names has 2 attributes."},
      {"c.\nc: discrete 9.\n", "SELECT id, c, c FROM shop",
       "SQL Statement: The statement gives 3 columns, but shop.names has 1 attribute."},
      {"c.\nc: discrete 9.\nd: ignore.\n", "UPDATE shop SET c = 'y'",
       "SQL Statement: The statement is no query: it gives no columns to import.\n"
       "It was not run: an import never changes its data source."},
  };
  for (const auto& c : cases) {
    CloseDataSource(odbc);
    ui.events.clear();
    table = AttributeTable();
    Define(c.names);
    EXPECT_THROW(Extract(c.statement), FatalExit) << c.statement;
    EXPECT_EQ(FilesBesideTheDatabase(), std::vector<std::string>{});
    EXPECT_EQ(Errors(), std::vector<std::string>{c.message});
  }
  std::vector<std::vector<std::string>> rows;
  ASSERT_TRUE(Query("SELECT c FROM shop", rows));
  EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"x"}})) << "a refused statement ran";
}

TEST_P(ExtractionTest, BrokenStatementEndsTheRun) {
  Define("c.\nc: continuous.\n");
  EXPECT_THROW(Extract("SELECT c FROM no_such_table"), FatalExit);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_TRUE(Errors()[0].starts_with("ODBC Error (State ")) << Errors()[0];
  EXPECT_TRUE(ui.Of("progress").empty());
}

TEST_P(ExtractionTest, FailedWriteGivesTheReasonAndKeepsOnlyCompleteLines) {
  ASSERT_TRUE(Execute({"CREATE TABLE shop (id INTEGER, c VARCHAR(10))",
                       "INSERT INTO shop VALUES (1, 'aaaa'), (2, 'bbbb'), (3, 'cccc')"}));
  Define("c.\nc: discrete 9.\n");
  // A file size limit of 10 bytes: the 18 bytes of the three lines reach the file only as far
  // as the middle of the second line.
  if (!testing::FileSizeLimit::Exists()) GTEST_SKIP() << "no limit of a process's file sizes";
  InterruptGuard guard;  // a write past the limit fails rather than ending the process
  {
    testing::FileSizeLimit limit(10);
    ASSERT_TRUE(limit.active());
    EXPECT_THROW(Extract("SELECT c FROM shop ORDER BY id"), FatalExit);
  }
  EXPECT_EQ(Errors(),
            std::vector<std::string>{"Error: cannot write file shop.data\nFile too large\n"});
  EXPECT_EQ(Partial(), "aaaa.\n");
  EXPECT_EQ(FilesBesideTheDatabase(), std::vector<std::string>{"shop.data.partial"});
}

// SQLite stops at row 2500 with an integer overflow, while it steps through the result: the run
// ends with the driver's diagnostic after every row before it, whichever thread fetched them.
class FailingRowTest : public ExtractionTest {};

TEST_P(FailingRowTest, AFetchThatFailsMidResultEndsTheRunAfterTheRowsBeforeIt) {
  Define("n.\nn: continuous.\n");
  EXPECT_THROW(Extract("WITH RECURSIVE g(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM g "
                       "WHERE i < 3000) SELECT CASE WHEN i = 2500 THEN "
                       "abs(-9223372036854775807 - 1) ELSE i END FROM g",
                       ";StepAPI=1"),
               FatalExit);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_TRUE(Errors()[0].starts_with("ODBC Error")) << Errors()[0];
  EXPECT_NE(Errors()[0].find("integer overflow"), std::string::npos) << Errors()[0];
  std::string expected;
  for (int i = 1; i < 2500; ++i) expected += std::to_string(i) + ".\n";
  EXPECT_EQ(Partial(), expected);
  EXPECT_EQ(run.PositionCount, 2500);
}

// An interrupt that comes while rows arrive slowly ends the run at once, not after the rows of a
// full batch: each row of this SQLite result takes some milliseconds, so that 2048 of them take
// many seconds.
class SlowRowsTest : public ExtractionTest {};

TEST_P(SlowRowsTest, AnInterruptEndsTheRunWithoutWaitingForAFullBatch) {
  Define("n.\nn: continuous.\n");
  InterruptGuard guard;
  RequestInterrupt();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(Extract("WITH RECURSIVE g(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM g "
                       "WHERE i < 3000) SELECT i FROM g WHERE (SELECT count(*) FROM ("
                       "WITH RECURSIVE h(j) AS (SELECT i UNION ALL SELECT j + 1 FROM h "
                       "WHERE j < i + 40000) SELECT j FROM h)) > 0",
                       ";StepAPI=1"),
               FatalExit);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  EXPECT_EQ(Errors(), std::vector<std::string>{"Interrupted: Import interrupted"});
  EXPECT_EQ(Partial(), "");
}

// Terminates the import's server session when the count reaches 1000, while rows are still
// being fetched through a cursor.
class TerminatingUi : public ScriptedUi {
 public:
  void ShowProgress(int step, long records, bool immediate) override {
    ScriptedUi::ShowProgress(step, records, immediate);
    if (step == 3 && records == 1000) {
      TestConnection killer;
      ASSERT_TRUE(killer.Open(connection));
      ASSERT_TRUE(killer.Execute("SELECT pg_terminate_backend(" + backend + ")"));
    }
  }

  std::string connection;
  std::string backend;  // the process id of the import's session
};

class ServerGoneTest : public ExtractionTest {};

TEST_P(ServerGoneTest, FetchFailureEndsTheRunWithCompleteLines) {
  TerminatingUi terminating;
  RunState streaming(terminating);
  streaming.CurrentStep = 3;
  ConnectDataSource(streaming, odbc, ConnectionString() + ";UseDeclareFetch=1;Fetch=100");
  {
    OdbcStatement query(streaming, odbc);
    query.Execute("SELECT pg_backend_pid()", "executing query");
    ASSERT_TRUE(query.Fetch("fetching query results"));
    char pid[32] = {};
    query.ReadText(1, pid, sizeof pid - 1, "fetching results (SQLGetData)");
    terminating.backend = pid;
  }
  terminating.connection = ConnectionString();
  Define("n.\nn: continuous.\n");

  DataFileWriter writer(streaming);
  ASSERT_EQ(writer.Open(path, true), 0);
  EXPECT_THROW(RunExtraction(streaming, odbc, table,
                             "SELECT i FROM generate_series(1, 1000000) AS g(i)", writer),
               FatalExit);
  int error = 0;
  EXPECT_EQ(writer.KeepPartial(error), streaming.PositionCount - 1);
  EXPECT_EQ(error, 0);
  EXPECT_FALSE(std::filesystem::exists(path));

  std::vector<ScriptedUi::Event> told = terminating.Of("tell");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].caption, "ODBC Error (State 57P01)");
  EXPECT_NE(told[0].text.find("terminating connection due to administrator command"),
            std::string::npos)
      << told[0].text;
  EXPECT_EQ(told[0].icon, Icon::kError);
  // Every line that reached the file is whole, and they are the records in order.
  std::string data = Partial();
  std::istringstream lines(data);
  std::string line;
  long expected = 1;
  while (std::getline(lines, line)) {
    ASSERT_EQ(line, std::to_string(expected) + ".");
    ++expected;
  }
  EXPECT_TRUE(data.ends_with(".\n"));
  EXPECT_GE(expected - 1, 1000);
  EXPECT_LT(expected - 1, 1000000);
  EXPECT_EQ(expected, streaming.PositionCount);
}

BRACKWEN_ALL_DATABASES(ExtractionTest);
BRACKWEN_ALL_DATABASES(ErrorLimitTest);
INSTANTIATE_TEST_SUITE_P(Drivers, NulTest, ::testing::Values("sqlite", "mariadb"),
                         DatabaseTestName);
INSTANTIATE_TEST_SUITE_P(Drivers, FailingRowTest, ::testing::Values("sqlite"), DatabaseTestName);
INSTANTIATE_TEST_SUITE_P(Drivers, SlowRowsTest, ::testing::Values("sqlite"), DatabaseTestName);
INSTANTIATE_TEST_SUITE_P(Servers, ServerGoneTest, ::testing::Values("postgresql"),
                         DatabaseTestName);

}  // namespace
}  // namespace brackwen
