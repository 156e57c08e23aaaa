// The ODBC trace that BRACKWEN_ODBC_TRACE turns on, seen as a user sees it: the executable's
// standard error during an unattended import from SQLite.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "test_system.h"

namespace brackwen::testing {
namespace {

class OdbcTrace : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_POSIX_PROGRAMS();  // sqlite3
    ASSERT_EQ(RunProcess("/usr/bin/sqlite3", {dir / "t.db"},
                         {.input = "CREATE TABLE t (n INTEGER, note TEXT, class TEXT);"
                                   // 600 characters: longer than its column's buffer.
                                   "INSERT INTO t VALUES (1, 'abcdefghijklmnopqrstuvwxyz' || "
                                   "replace(hex(zeroblob(287)), '0', 'y'), 'a');"
                                   "INSERT INTO t VALUES (2, NULL, 'b');"})
                  .status,
              0);
    dir.Write("t.names", "class.\nn: continuous.\nnote: label.\nclass: a, b.\n");
  }

  // An unattended import of t.names from `database`, with a password the driver ignores.
  ProcessResult Import(const std::string& trace, const std::string& database = "t.db") {
    std::vector<std::string> env;
    if (!trace.empty()) env.push_back("BRACKWEN_ODBC_TRACE=" + trace);
    return RunProcess(
        BrackwenPath(),
        {"--batch", "--overwrite", "--connect",
         "Driver=SQLite3;Database=" + dir / database + ";NoCreat=1;PWD=s3cret", dir / "t.names"},
        {.env = env});
  }

  // The trace lines of `err`.
  static std::vector<std::string> TraceLines(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
      if (line.starts_with("odbc: ")) lines.push_back(line);
    }
    return lines;
  }

  static bool HasLine(const std::vector<std::string>& lines, const std::string& pattern) {
    const std::regex re(pattern);
    for (const std::string& line : lines) {
      if (std::regex_match(line, re)) return true;
    }
    return false;
  }

  TempDir dir;
};

TEST_F(OdbcTrace, EveryCallIsTracedWithItsResultButNoPasswordNorWholeValue) {
  ProcessResult r = Import("1");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string data = "1,abcdefghijklmnopqrstuvwxyz" + std::string(574, 'y') + ",a.\n2,?,b.\n";
  EXPECT_EQ(dir.Read("t.data"), data);

  std::vector<std::string> lines = TraceLines(r.err);
  const std::regex form(R"(odbc: SQL[A-Za-z]+\(.*\) = (SQL_[A-Z_]+|\d+)( -> .+)?)");
  for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, form)) << line;
  const std::string handle = "(stmt|dbc|env) 0x[0-9a-f]+";
  const std::string patterns[] = {
      R"(odbc: SQLAllocHandle\(SQL_HANDLE_ENV, null\) = SQL_SUCCESS -> env 0x[0-9a-f]+)",
      "odbc: SQLDriverConnect\\(" + handle +
          ", \"Driver=SQLite3;Database=[^;]*;NoCreat=1;"
          "PWD=\\*\\*\\*\", SQL_DRIVER_NOPROMPT\\) = SQL_SUCCESS",
      "odbc: SQLTables\\(" + handle + "\\) = SQL_SUCCESS",
      "odbc: SQLColumns\\(" + handle + ", table \"t\"\\) = SQL_SUCCESS",
      // The session made read-only; the statement described before it runs.
      "odbc: SQLGetInfo\\(" + handle + ", SQL_DBMS_NAME\\) = SQL_SUCCESS -> \"SQLite\"",
      "odbc: SQLExecDirect\\(" + handle + ", \"PRAGMA query_only = 1\"\\) = SQL_SUCCESS",
      "odbc: SQLPrepare\\(" + handle + ", \"SELECT\\\\n.*\"\\) = SQL_SUCCESS",
      "odbc: SQLNumResultCols\\(" + handle + "\\) = SQL_SUCCESS -> 3",
      "odbc: SQLExecute\\(" + handle + "\\) = SQL_SUCCESS",
      // Every column bound, a row a fetch; the value longer than its buffer read again, of
      // which only the first 16 bytes are shown.
      "odbc: SQLSetStmtAttr\\(" + handle + ", SQL_ATTR_ROW_ARRAY_SIZE, 1\\) = SQL_SUCCESS",
      "odbc: SQLBindCol\\(" + handle + ", 2, SQL_C_CHAR, 512\\) = SQL_SUCCESS",
      "odbc: SQLFetch\\(" + handle + "\\) = SQL_SUCCESS_WITH_INFO",
      "odbc: SQLGetData\\(" + handle +
          ", 2, SQL_C_CHAR, 512\\) = SQL_SUCCESS_WITH_INFO -> 600, \"abcdefghijklmnop\"\\.\\.\\.",
      "odbc: SQLFetch\\(" + handle + "\\) = SQL_NO_DATA",
      "odbc: SQLDisconnect\\(" + handle + "\\) = SQL_SUCCESS",
      "odbc: SQLFreeHandle\\(env 0x[0-9a-f]+\\) = SQL_SUCCESS",
  };
  for (const std::string& pattern : patterns) {
    EXPECT_TRUE(HasLine(lines, pattern)) << pattern << "\nin\n" << r.err;
  }
  EXPECT_EQ(r.err.find("s3cret"), std::string::npos);
  EXPECT_EQ(r.err.find("qrstuvwxyz"), std::string::npos);
  // The driver's SQLite library, configured for one reader per connection before it started.
  for (const char* configured : {"sqlite: sqlite3_config(SQLITE_CONFIG_MULTITHREAD) = 0\n",
                                 "sqlite: sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) = 0\n",
                                 "sqlite: sqlite3_auto_extension = 0\n"}) {
    EXPECT_NE(r.err.find(configured), std::string::npos) << configured << "in\n" << r.err;
  }

  // Off, the same import writes the same data file and traces nothing.
  for (const char* off : {"", "0"}) {
    ProcessResult quiet = Import(off);
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(dir.Read("t.data"), data);
    EXPECT_EQ(TraceLines(quiet.err), std::vector<std::string>{}) << "BRACKWEN_ODBC_TRACE=" << off;
  }
}

TEST_F(OdbcTrace, AFailedCallShowsItsCodeAndTheDiagnostic) {
  ProcessResult r = Import("1", "missing.db");
  EXPECT_EQ(r.status, 1);
  std::vector<std::string> lines = TraceLines(r.err);
  EXPECT_TRUE(HasLine(lines, R"(odbc: SQLDriverConnect\(.*\) = SQL_ERROR)")) << r.err;
  EXPECT_TRUE(HasLine(
      lines,
      R"(odbc: SQLGetDiagRec\(dbc 0x[0-9a-f]+, 1\) = SQL_SUCCESS -> "HY000", native 14, ".*connect failed")"))
      << r.err;
}

}  // namespace
}  // namespace brackwen::testing
