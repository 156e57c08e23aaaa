// DatabaseTest: one test body run against every real ODBC driver, each time on a fresh, empty
// database that is dropped afterwards.
//
// Usage:
//
//   class MyFeature : public DatabaseTest {};
//   TEST_P(MyFeature, DoesIt) {
//     ASSERT_TRUE(Execute({"CREATE TABLE t (a INTEGER, " + Quote("b.c") + " VARCHAR(20))",
//                          "INSERT INTO t VALUES (1, 'x')"}));
//     ASSERT_TRUE(Connect());          // ConnectDataSource(run, odbc, ConnectionString())
//     ... the code under test with run, odbc, ui ...
//     EXPECT_EQ(ui.Messages(), ...);
//   }
//   BRACKWEN_ALL_DATABASES(MyFeature);
//
// For a subset: INSTANTIATE_TEST_SUITE_P(Servers, MyFeature,
//     ::testing::Values("postgresql", "mariadb"), DatabaseTestName);
//
// The drivers are "sqlite" (SQLite3 on a file in WorkDirectory(), always available),
// "postgresql" and "mariadb" (servers named by BRACKWEN_TEST_PG_SERVER and
// BRACKWEN_TEST_MARIADB_SERVER, which `scripts/test-env.sh start DIR` writes into DIR/env.sh).
// Without its variable a server's tests are skipped, or fail when BRACKWEN_REQUIRE_DATABASES=1
// (as in scripts/test.sh). A derived fixture's SetUp calls DatabaseTest::SetUp() first; once
// the test is skipped, Execute and Query succeed without doing anything, so the derived SetUp
// may go on unchecked (the body does not run). Setup statements run on the fixture's own
// connection, which is separate from `odbc`; plain autocommit, so what they do is visible at once.
#ifndef BRACKWEN_TESTS_DB_FIXTURE_H_
#define BRACKWEN_TESTS_DB_FIXTURE_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "datasource/odbc.h"
#include "datasource/odbc_calls.h"
#include "diag/run_state.h"
#include "scripted_ui.h"
#include "test_system.h"

namespace brackwen {

// A plain ODBC connection for the tests' own statements, outside the code under test.
class TestConnection {
 public:
  TestConnection() = default;
  TestConnection(const TestConnection&) = delete;
  TestConnection& operator=(const TestConnection&) = delete;
  ~TestConnection() { Close(); }

  // Connects without prompting; the failure carries the driver's diagnostic.
  ::testing::AssertionResult Open(const std::string& connection);
  ::testing::AssertionResult Execute(std::string_view sql);
  // Every row of a query, each field as text; NULL as "<NULL>".
  ::testing::AssertionResult Query(std::string_view sql,
                                   std::vector<std::vector<std::string>>& rows);
  void Close();

 private:
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  bool connected_ = false;
};

class DatabaseTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override;
  void TearDown() override;

  // "sqlite", "postgresql" or "mariadb".
  const std::string& Driver() const { return GetParam(); }
  // The fresh database, as a user would name it with --connect (password included).
  const std::string& ConnectionString() const { return connection_; }
  // Its name on the server; for SQLite the file's path.
  const std::string& DatabaseName() const { return database_; }
  // A folder of this test's own, removed afterwards (the SQLite file lives here too).
  const std::filesystem::path& WorkDirectory() const { return work_; }

  // Runs setup statements in order on the fixture's connection; stops at the first failure.
  ::testing::AssertionResult Execute(std::string_view sql);
  ::testing::AssertionResult Execute(std::initializer_list<std::string> statements);
  // Every row of a query, each field as text; NULL as "<NULL>".
  ::testing::AssertionResult Query(std::string_view sql,
                                   std::vector<std::vector<std::string>>& rows);
  // `name` quoted for this driver's SQL: "name" or `name` (MariaDB).
  std::string Quote(std::string_view name) const;

  // ConnectDataSource(run, odbc, ConnectionString()); a FatalExit becomes a failure that shows
  // the messages the ui received.
  ::testing::AssertionResult Connect();

  ScriptedUi ui;
  RunState run{ui};
  OdbcHandles odbc;

 private:
  std::string connection_;
  std::string database_;
  std::string server_;  // connection string of the server without a database
  std::unique_ptr<testing::TempDir> work_dir_;
  std::filesystem::path work_;
  TestConnection setup_;
  bool created_ = false;
};

std::vector<std::string> AllDatabaseDrivers();

// Test name suffix: the driver's name.
std::string DatabaseTestName(const ::testing::TestParamInfo<std::string>& info);

#define BRACKWEN_ALL_DATABASES(suite)                                                             \
  INSTANTIATE_TEST_SUITE_P(Drivers, suite, ::testing::ValuesIn(::brackwen::AllDatabaseDrivers()), \
                           ::brackwen::DatabaseTestName)

}  // namespace brackwen

#endif  // BRACKWEN_TESTS_DB_FIXTURE_H_
