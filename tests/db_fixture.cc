/*
 * Prepares a database for a parameterized test on SQLite, PostgreSQL or MariaDB and removes it
 * afterwards. SetUp picks a branch by driver name, creates a file or a server database and leaves
 * setup_ connected to it, while connection_ holds the string for the same database. Execute and
 * Query pass the test's SQL through setup_, whereas Connect goes through ConnectDataSource. Errors
 * travel back as assertion results carrying the ODBC diagnostic, so a test can stream or assert
 * them.
 */
#include "db_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <random>

#include "datasource/connect.h"
#include "datasource/connection_string.h"
#include "diag/fatal.h"

namespace brackwen {
namespace {

// Call this before anything else uses the handle, since the next ODBC call on it discards its
// diagnostics.
std::string Diagnostic(SQLSMALLINT type, SQLHANDLE handle) {
  std::string state, message;
  if (!FirstDiagnostic(type, handle, state, message)) return "(no diagnostic)";
  return state + ": " + message;
}

// An empty variable counts as unset, so callers need to test only for nullptr.
const char* Environment(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// A database name that no other test, in this process or another, is using.
std::string UniqueName() {
  std::random_device random;
  char name[40];
  // The prefix and two 8-digit halves make 19 characters, well within the buffer. Lowercase
  // matters: the name goes unquoted into SQL, where PostgreSQL folds case, and must still match
  // the one in the connection string.
  std::snprintf(name, sizeof name, "bw_%08x%08x", random(), random());
  return name;
}

}  // namespace

::testing::AssertionResult TestConnection::Open(const std::string& connection) {
  Close();
  // The order is fixed by ODBC: the version must be set on the environment before a connection can
  // be allocated from it. After a failure the members keep whatever was allocated, and Close
  // releases it.
  if (!OdbcSucceeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_)) ||
      !OdbcSucceeded(SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION,
                                   reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), SQL_IS_UINTEGER)) ||
      !OdbcSucceeded(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_))) {
    return ::testing::AssertionFailure() << "cannot allocate ODBC handles";
  }
  SQLRETURN rc = SQLDriverConnect(dbc_, nullptr,
                                  reinterpret_cast<SQLCHAR*>(const_cast<char*>(connection.c_str())),
                                  SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
  if (!OdbcSucceeded(rc)) {
    return ::testing::AssertionFailure()
           << "cannot connect to " << connection << ": " << Diagnostic(SQL_HANDLE_DBC, dbc_);
  }
  connected_ = true;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult TestConnection::Execute(std::string_view sql) {
  std::vector<std::vector<std::string>> ignored;
  return Query(sql, ignored);
}

::testing::AssertionResult TestConnection::Query(std::string_view sql,
                                                 std::vector<std::vector<std::string>>& rows) {
  rows.clear();
  if (!connected_) return ::testing::AssertionFailure() << "no test connection for: " << sql;
  OdbcHandle stmt(SQL_HANDLE_STMT);
  if (!OdbcSucceeded(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, stmt.out()))) {
    return ::testing::AssertionFailure()
           << "cannot allocate a statement: " << Diagnostic(SQL_HANDLE_DBC, dbc_);
  }
  // SQL_NTS requires a terminating null, which a string_view doesn't promise, hence the copy.
  std::string text(sql);
  SQLRETURN rc = SQLExecDirect(stmt.get(), reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
  // SQL_NO_DATA: a searched UPDATE or DELETE that touched no row.
  if (!OdbcSucceeded(rc) && rc != SQL_NO_DATA) {
    return ::testing::AssertionFailure()
           << sql << "\n  " << Diagnostic(SQL_HANDLE_STMT, stmt.get());
  }
  // Statements without a result set report 0 columns, so the fetch loop is skipped and rows stays
  // empty.
  SQLSMALLINT columns = 0;
  SQLNumResultCols(stmt.get(), &columns);
  while (columns > 0 && OdbcSucceeded(rc = SQLFetch(stmt.get()))) {
    std::vector<std::string>& row = rows.emplace_back();
    for (SQLUSMALLINT c = 1; c <= columns; ++c) {
      std::string value;
      char buffer[4096];
      SQLLEN indicator = 0;
      // Long values arrive in pieces: a full buffer holds 4095 characters and a null. A
      // 5000-character ASCII value gives 4095 with SQL_SUCCESS_WITH_INFO, then 905 with
      // SQL_SUCCESS, which ends the loop.
      while (OdbcSucceeded(
          rc = SQLGetData(stmt.get(), c, SQL_C_CHAR, buffer, sizeof buffer, &indicator))) {
        if (indicator == SQL_NULL_DATA) {
          value = "<NULL>";
          break;
        }
        value += buffer;
        if (rc == SQL_SUCCESS) break;
      }
      row.push_back(value);
    }
  }
  // A result set read to its end leaves SQL_NO_DATA in rc.
  if (columns > 0 && rc != SQL_NO_DATA) {
    return ::testing::AssertionFailure()
           << "fetching " << sql << "\n  " << Diagnostic(SQL_HANDLE_STMT, stmt.get());
  }
  return ::testing::AssertionSuccess();
}

// Disconnect comes first, then the connection handle, then the environment that owns it. Resetting
// the members lets Close run again, or before any Open, without effect.
void TestConnection::Close() {
  if (connected_) SQLDisconnect(dbc_);
  connected_ = false;
  if (dbc_ != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
  if (env_ != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env_);
  dbc_ = SQL_NULL_HDBC;
  env_ = SQL_NULL_HENV;
}

// A new name needs its own branches: SetUp treats whatever is neither sqlite nor postgresql as
// MariaDB, yet Quote gives backticks to mariadb alone.
std::vector<std::string> AllDatabaseDrivers() { return {"sqlite", "postgresql", "mariadb"}; }

std::string DatabaseTestName(const ::testing::TestParamInfo<std::string>& info) {
  return info.param;
}

void DatabaseTest::SetUp() {
  work_dir_ = std::make_unique<testing::TempDir>();
  work_ = work_dir_->path();

  if (Driver() == "sqlite") {
    // As the driver takes it: under Wine, the host's driver opens the file by its Unix path.
    database_ = testing::DriverPath((work_ / "test.db").string());
    // Without NoCreat the driver creates the file; the code under test gets NoCreat=1.
    ASSERT_TRUE(setup_.Open(SqliteDriverAttribute() + ";Database=" + database_));
    connection_ = SqliteConnectionString(database_);
    return;
  }

  const char* variable =
      Driver() == "postgresql" ? "BRACKWEN_TEST_PG_SERVER" : "BRACKWEN_TEST_MARIADB_SERVER";
  const char* server = Environment(variable);
  if (server == nullptr) {
    const char* required = Environment("BRACKWEN_REQUIRE_DATABASES");
    // Exactly 1 turns a missing server into a failure; with any other value the test is skipped.
    if (required != nullptr && std::string(required) == "1") {
      FAIL() << variable << " is not set (source DIR/env.sh after scripts/test-env.sh start DIR)";
    }
    GTEST_SKIP() << variable << " is not set; run scripts/test-env.sh start DIR, source DIR/env.sh";
  }
  server_ = server;
  database_ = UniqueName();
  {
    TestConnection admin;
    // PostgreSQL sessions always belong to a database, and the new one doesn't exist yet, so this
    // one uses postgres.
    ASSERT_TRUE(admin.Open(Driver() == "postgresql" ? server_ + ";Database=postgres" : server_));
    // FILE_COPY: with fsync off it is about twice as fast as the WAL_LOG default.
    ASSERT_TRUE(admin.Execute("CREATE DATABASE " + database_ +
                              (Driver() == "postgresql" ? " STRATEGY FILE_COPY" : "")));
  }
  // Set before the last connection attempt, because TearDown runs even when SetUp fails and must
  // then drop the database.
  created_ = true;
  connection_ = server_ + (Driver() == "postgresql" ? ";Database=" : ";DATABASE=") + database_;
  ASSERT_TRUE(setup_.Open(connection_));
}

// Connections close before the database is dropped or the directory holding the SQLite file goes
// away. EXPECT rather than ASSERT lets the remaining cleanup run after a failure.
void DatabaseTest::TearDown() {
  CloseDataSource(odbc);
  setup_.Close();
  if (created_) {
    TestConnection admin;
    EXPECT_TRUE(admin.Open(Driver() == "postgresql" ? server_ + ";Database=postgres" : server_));
    EXPECT_TRUE(admin.Execute("DROP DATABASE IF EXISTS " + database_ +
                              (Driver() == "postgresql" ? " WITH (FORCE)" : "")));
  }
  work_dir_.reset();
}

::testing::AssertionResult DatabaseTest::Execute(std::string_view sql) {
  // GTEST_SKIP returns only from SetUp itself, so a derived SetUp may carry on and call this with
  // no connection open.
  if (IsSkipped()) return ::testing::AssertionSuccess();
  return setup_.Execute(sql);
}

::testing::AssertionResult DatabaseTest::Query(std::string_view sql,
                                               std::vector<std::vector<std::string>>& rows) {
  rows.clear();
  if (IsSkipped()) return ::testing::AssertionSuccess();
  return setup_.Query(sql, rows);
}

::testing::AssertionResult DatabaseTest::Execute(std::initializer_list<std::string> statements) {
  // Runs in list order and stops at the first failure; earlier statements are not undone.
  for (const std::string& sql : statements) {
    ::testing::AssertionResult result = Execute(sql);
    if (!result) return result;
  }
  return ::testing::AssertionSuccess();
}

// Doubles the quote character inside the name: a"b becomes "a""b" on PostgreSQL and SQLite, but
// stays "a"b" within backticks on MariaDB.
std::string DatabaseTest::Quote(std::string_view name) const {
  const char quote = Driver() == "mariadb" ? '`' : '"';
  std::string out(1, quote);
  for (char c : name) {
    out += c;
    if (c == quote) out += c;
  }
  return out + quote;
}

::testing::AssertionResult DatabaseTest::Connect() {
  // Catching FatalExit here turns a fatal error into a failed assertion that lists the collected
  // ui messages, and the test program keeps running.
  try {
    ConnectDataSource(run, odbc, ConnectionString());
  } catch (const FatalExit&) {
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    failure << "ConnectDataSource ended the run:";
    for (const std::string& message : ui.Messages()) failure << "\n  " << message;
    return failure;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace brackwen
