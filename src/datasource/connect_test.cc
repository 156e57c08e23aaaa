#include "datasource/connect.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "datasource/connection_string.h"
#include "db_fixture.h"
#include "diag/fatal.h"
#include "ui/scripted_ui.h"

namespace brackwen {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The status of the FatalExit that `connect` threw, or -1 when it returned normally.
template <typename F>
int FatalStatus(F connect) {
  try {
    connect();
  } catch (const FatalExit& e) {
    return e.status();
  }
  return -1;
}

// `connection` with the value of `key` replaced; `key` must be present.
std::string Replace(std::string connection, const std::string& key, const std::string& value) {
  std::size_t at = connection.find(key + "=");
  EXPECT_NE(at, std::string::npos) << key << " in " << connection;
  if (at == std::string::npos) return connection;
  std::size_t end = connection.find(';', at);
  return connection.substr(0, at + key.size() + 1) + value +
         (end == std::string::npos ? "" : connection.substr(end));
}

class Connecting : public DatabaseTest {};

TEST_P(Connecting, LearnsTheIdentifierQuote) {
  ASSERT_TRUE(Connect());
  EXPECT_TRUE(odbc.Connected);
  EXPECT_EQ(odbc.IdentifierQuote, Driver() == "mariadb" ? '`' : '"');
  EXPECT_TRUE(ui.events.empty());
}

TEST_P(Connecting, AFailureShowsTheDriversFirstDiagnosticAndNoPassword) {
  static const struct {
    const char* driver;
    const char* key;  // replaced in ConnectionString(); "" for SQLite's missing file
    const char* value;
    const char* caption;
    const char* text;  // part of the driver's message
  } kCases[] = {
      {"sqlite", "", "", "ODBC Error (State HY000)", "connect failed"},
      {"postgresql", "Database", "bw_none", "ODBC Error (State 08001)",
       "database \"bw_none\" does not exist"},
      {"postgresql", "Port", "1", "ODBC Error (State 08001)", "Connection refused"},
      {"postgresql", "PWD", "wrong-pw-x", "ODBC Error (State 08001)",
       "password authentication failed"},
      {"mariadb", "DATABASE", "bw_none", "ODBC Error (State 42000)", "Unknown database 'bw_none'"},
      {"mariadb", "PORT", "1", "ODBC Error (State HY000)", "Can't connect"},
      {"mariadb", "PWD", "wrong-pw-x", "ODBC Error (State 28000)", "Access denied"},
  };
  for (const auto& c : kCases) {
    if (Driver() != c.driver) continue;
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    ScriptedUi case_ui;
    RunState case_run(case_ui);
    OdbcHandles case_odbc;
    std::string wrong = *c.key ? Replace(ConnectionString(), c.key, c.value)
                               : SqliteConnectionString((WorkDirectory() / "none.db").string());
    EXPECT_EQ(FatalStatus([&] { ConnectDataSource(case_run, case_odbc, wrong); }), 1);
    ASSERT_EQ(case_ui.events.size(), 1u);
    const ScriptedUi::Event& box = case_ui.events[0];
    EXPECT_EQ(box.kind, "tell");
    EXPECT_EQ(box.icon, Icon::kError);
    EXPECT_EQ(box.caption, c.caption);
    EXPECT_THAT(box.text, HasSubstr(c.text));
    EXPECT_THAT(box.text, Not(HasSubstr("connecting to data source")));
    EXPECT_THAT(box.text, Not(HasSubstr("wrong-pw-x")));
    EXPECT_THAT(box.text, Not(HasSubstr("brackwen-test-pw")));
    EXPECT_FALSE(case_odbc.Connected);
  }
  // NoCreat: a missing SQLite file is not created empty.
  EXPECT_FALSE(std::filesystem::exists(WorkDirectory() / "none.db"));
}

BRACKWEN_ALL_DATABASES(Connecting);

// The interactive choice, through the default Ui::ChooseDataSource.
class ChoosingDataSource : public DatabaseTest {};

TEST_P(ChoosingDataSource, ConnectsToTheChosenEntry) {
  if (Driver() == "sqlite") {
    // The line after the known data sources and "Type an ODBC connection string...".
    ui.choices.push_back({Choice::kChosen, ListDataSources().size() + 1});
    ui.files.push_back(DatabaseName());
  } else {
    // scripts/test-env.sh registers brackwen_pg as a user DSN, brackwen_mariadb as a system one.
    const DataSourceEntry expected = Driver() == "postgresql"
                                         ? DataSourceEntry{"brackwen_pg", "PostgreSQL ANSI"}
                                         : DataSourceEntry{"brackwen_mariadb", "MariaDB Unicode"};
    std::vector<DataSourceEntry> known = ListDataSources();
    std::size_t index = 0;
    while (index < known.size() && known[index].name != expected.name) ++index;
    ASSERT_LT(index, known.size()) << expected.name << " is not registered (ODBCINI, ODBCSYSINI)";
    EXPECT_EQ(known[index].driver, expected.driver);
    ui.choices.push_back({Choice::kChosen, index});
  }
  ChooseAndConnectDataSource(run, odbc);
  EXPECT_TRUE(odbc.Connected);
  EXPECT_EQ(odbc.IdentifierQuote, Driver() == "mariadb" ? '`' : '"');
  EXPECT_TRUE(ui.Messages().empty());
}

BRACKWEN_ALL_DATABASES(ChoosingDataSource);

TEST(ChooseAndConnectDataSource, CancellingIsARefusedConnection) {
  ScriptedUi ui;
  RunState run(ui);
  OdbcHandles odbc;
  ui.choices.push_back({Choice::kCancelled, 0});
  EXPECT_EQ(FatalStatus([&] { ChooseAndConnectDataSource(run, odbc); }), 1);
  EXPECT_EQ(ui.Messages(),
            std::vector<std::string>{"ODBC Error: Error while connecting to data source\n"
                                     "(no details available)"});
  EXPECT_FALSE(odbc.Connected);
}

}  // namespace
}  // namespace brackwen
