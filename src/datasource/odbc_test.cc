/*
 * Checks how ODBC return codes become either a silent pass or a single error event with a
 * FatalExit, and how driver versions are compared. The first test needs no database, because its
 * handle is null and has no diagnostics. The second makes a real driver reject a statement and
 * compares the event with the record that FirstDiagnostic read. The last one runs through a table
 * of version texts.
 */
#include "datasource/odbc.h"

#include <gtest/gtest.h>

#include "datasource/odbc_calls.h"
#include "db_fixture.h"
#include "diag/fatal.h"
#include "scripted_ui.h"

namespace brackwen {
namespace {

TEST(CheckOdbc, OnlySuccessPassesAndNoHandleMeansNoDetails) {
  // SQL_NO_DATA is among the failures, so a caller that expects the end of the data must test for
  // it before calling CheckOdbc.
  static const struct {
    SQLRETURN rc;
    bool passes;
  } kCases[] = {
      {SQL_SUCCESS, true},         {SQL_SUCCESS_WITH_INFO, true}, {SQL_NO_DATA, false},
      {SQL_NEED_DATA, false},      {SQL_STILL_EXECUTING, false},  {SQL_ERROR, false},
      {SQL_INVALID_HANDLE, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.rc);
    ScriptedUi ui;
    RunState run(ui);
    // A handle whose allocation failed stays null: there is nothing to ask for a diagnostic.
    OdbcHandle never_allocated(SQL_HANDLE_DBC);
    // Stays -1 if nothing is thrown, which tells a pass from any exit status.
    int status = -1;
    try {
      CheckOdbc(run, c.rc, never_allocated, "allocating connection handle");
    } catch (const FatalExit& e) {
      status = e.status();
    }
    if (c.passes) {
      EXPECT_EQ(status, -1);
      EXPECT_TRUE(ui.events.empty());
    } else {
      EXPECT_EQ(status, 1);
      ASSERT_EQ(ui.events.size(), 1u);
      EXPECT_EQ(ui.events[0].icon, Icon::kError);
      EXPECT_EQ(ui.Messages(),
                std::vector<std::string>{"ODBC Error: Error while allocating connection handle\n"
                                         "(no details available)"});
    }
  }
}

// Adds nothing to DatabaseTest, whose connection, run state and scripted UI the test uses; it just
// gives the suite its own name.
class Diagnostics : public DatabaseTest {};

TEST_P(Diagnostics, TheFirstRecordIsShownWithItsStateAndWithoutTheActivity) {
  ASSERT_TRUE(Connect());
  // A statement of the test's own, made without the code under test.
  OdbcHandle statement(SQL_HANDLE_STMT);
  ASSERT_TRUE(
      OdbcSucceeded(SQLAllocHandle(SQL_HANDLE_STMT, odbc.ConnectionHandle.get(), statement.out())));
  std::string sql = "SELECT FROM WHERE";
  SQLRETURN rc = SQLExecDirect(statement.get(), reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS);
  ASSERT_EQ(rc, SQL_ERROR);
  std::string state, message;
  ASSERT_TRUE(FirstDiagnostic(SQL_HANDLE_STMT, statement.get(), state, message));
  // The drivers classify the same syntax error differently, so the expected state depends on the
  // driver.
  EXPECT_EQ(state, Driver() == "sqlite" ? "HY000" : Driver() == "postgresql" ? "42601" : "42000");
  EXPECT_FALSE(message.empty());

  // Reading a diagnostic record doesn't remove it, so CheckOdbc finds the one that FirstDiagnostic
  // has already read. No other call may use the statement in between, as that would clear its
  // records.
  EXPECT_THROW(CheckOdbc(run, rc, statement, "executing SQL statement"), FatalExit);
  ASSERT_EQ(ui.events.size(), 1u);
  EXPECT_EQ(ui.events[0].caption, "ODBC Error (State " + state + ")");
  EXPECT_EQ(ui.events[0].text, message);
}

BRACKWEN_ALL_DATABASES(Diagnostics);

TEST(VersionBelowTest, ComparesDottedNumbers) {
  struct Case {
    const char* version;
    bool below_3_1_17;
  };
  // Parts compare as numbers from the left: leading zeros don't count, 10 is above 3, and
  // 03.02.0000 is not below because 2 against 1 decides before the last part. Missing parts count
  // as 0, so "3.1" is below 3.1.17. A text without a leading number is not below, and a suffix
  // such as "-beta" is ignored.
  const Case cases[] = {
      {"03.01.0015", true},  {"03.01.0016", true}, {"03.01.0017", false}, {"3.1.18", false},
      {"03.02.0000", false}, {"02.99.0099", true}, {"10.00.0000", false}, {"3.1", true},
      {"3", true},           {"", false},          {"unknown", false},    {"3.1.17-beta", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VersionBelow(c.version, 3, 1, 17), c.below_3_1_17) << c.version;
  }
}

}  // namespace
}  // namespace brackwen
