#include "datasource/connect.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "datasource/connection_string.h"
#include "db_fixture.h"
#include "diag/fatal.h"
#include "scripted_ui.h"
#include "test_system.h"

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
    // A refused password is asked for once; giving none up ends the run as before.
    const bool password = std::string(c.key) == "PWD";
    if (password) case_ui.passwords.push_back(std::nullopt);
    EXPECT_EQ(FatalStatus([&] { ConnectDataSource(case_run, case_odbc, wrong); }), 1);
    ASSERT_EQ(case_ui.events.size(), password ? 2u : 1u);
    if (password) {
      EXPECT_EQ(case_ui.events[0].kind, "password");
    }
    const ScriptedUi::Event& box = case_ui.events.back();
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

TEST(IsPasswordRefusal, KnowsTheDriversReasons) {
  static const struct {
    const char* state;
    const char* message;
    bool refusal;
  } kCases[] = {
      // psqlODBC reports every failed connection as 08001, with libpq's or the server's reason.
      {"08001",
       "connection to server at \"127.0.0.1\", port 5432 failed: fe_sendauth: no password "
       "supplied\n",
       true},
      {"08001",
       "connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  password "
       "authentication failed for user \"ann\"\n",
       true},
      {"08001", "connection to server at \"127.0.0.1\", port 5432 failed: Connection refused",
       false},
      {"08001", "FATAL:  database \"bw_none\" does not exist", false},
      // MariaDB, with and without a password given.
      {"28000", "[ma-3.1.15]Access denied for user 'ann'@'localhost' (using password: NO)", true},
      {"28000", "[ma-3.1.15]Access denied for user 'ann'@'localhost' (using password: YES)", true},
      {"28P01", "", true},
      {"HY000", "[ma-3.1.15]Can't connect to MySQL server on '127.0.0.1' (111)", false},
      {"42000", "[ma-3.1.15]Unknown database 'bw_none'", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(IsPasswordRefusal(c.state, c.message), c.refusal) << c.state << " " << c.message;
  }
}

// The session of each system that the import knows is made read-only its own way; of others
// nothing is known (the import then warns before a statement of the user's runs).
TEST(ReadOnlyStatement, ByTheDatabaseSystem) {
  const struct {
    const char* dbms;
    const char* statement;
  } cases[] = {
      {"SQLite", "PRAGMA query_only = 1"},
      {"PostgreSQL", "SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"},
      {"MariaDB", "SET SESSION TRANSACTION READ ONLY"},
      {"MySQL", "SET SESSION TRANSACTION READ ONLY"},
      {"Microsoft SQL Server", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadOnlyStatement(c.dbms), c.statement) << c.dbms;
}

// A data source that wants a password: the environment's first, then the user's, once.
class AskingForThePassword : public DatabaseTest {
 protected:
  // The connection string of the test without its password, and the password.
  std::string Without() const { return RemovePasswords(ConnectionString()); }
  std::string Password() const { return *PasswordOf(ConnectionString()); }
};

TEST_P(AskingForThePassword, FromTheEnvironmentOrTheUser) {
  const std::string password = Password();
  const struct {
    const char* what;
    std::optional<std::string> environment;         // BRACKWEN_PASSWORD
    std::string connection;                         // as given
    std::vector<std::optional<std::string>> typed;  // answers to the prompt, if asked
    bool connects;
  } kCases[] = {
      {"the environment's", password, Without(), {}, true},
      {"an empty variable counts as none, then the user's", "", Without(), {password}, true},
      {"the user's after a missing one", std::nullopt, Without(), {password}, true},
      {"the user's after the environment's wrong one", "wrong-pw-x", Without(), {password}, true},
      {"the user's after a wrong one in the string",
       password,
       Without() + ";PWD=wrong-pw-x",
       {password},
       true},
      {"asked once only", "wrong-pw-x", Without(), {"wrong-pw-y"}, false},
      {"the user gives up", std::nullopt, Without(), {std::nullopt}, false},
      {"the environment's wrong one, and the user gives up",
       "wrong-pw-x",
       Without(),
       {std::nullopt},
       false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    testing::ScopedEnvironment environment(PASSWORD_VARIABLE, c.environment);
    ScriptedUi case_ui;
    RunState case_run(case_ui);
    OdbcHandles case_odbc;
    case_ui.passwords.assign(c.typed.begin(), c.typed.end());
    const int status = FatalStatus([&] { ConnectDataSource(case_run, case_odbc, c.connection); });
    EXPECT_EQ(status, c.connects ? -1 : 1);
    EXPECT_EQ(case_odbc.Connected, c.connects);
    EXPECT_TRUE(case_ui.passwords.empty()) << "asked fewer times than expected";
    const std::vector<ScriptedUi::Event> asked = case_ui.Of("password");
    ASSERT_EQ(asked.size(), c.typed.size());
    if (!asked.empty()) {
      EXPECT_EQ(asked[0].subject.topic, Topic::kPassword);
      EXPECT_EQ(asked[0].caption, "Password");
      EXPECT_THAT(asked[0].text,
                  HasSubstr(Driver() == "postgresql" ? "failed: " : "Access denied for user"));
      EXPECT_THAT(asked[0].text, HasSubstr("\nType the password to try again."));
    }
    // A refused password from the environment is told as such, not as if none had been tried.
    const bool environment_refused =
        c.environment && !c.environment->empty() && c.environment != password;
    const std::string refused = "The password in BRACKWEN_PASSWORD was refused:\n";
    if (!asked.empty()) EXPECT_EQ(asked[0].text.starts_with(refused), environment_refused);
    if (environment_refused && c.typed == std::vector<std::optional<std::string>>{std::nullopt}) {
      ASSERT_EQ(case_ui.Messages().size(), 1u);
      EXPECT_THAT(case_ui.Messages()[0], HasSubstr("): " + refused));
    }
    if (c.connects) {
      EXPECT_TRUE(case_ui.Messages().empty());
    } else {
      // The driver's own message, as for any failed connection.
      ASSERT_EQ(case_ui.Messages().size(), 1u);
      EXPECT_THAT(case_ui.Messages()[0],
                  HasSubstr(Driver() == "postgresql" ? "ODBC Error (State 08001)"
                                                     : "ODBC Error (State 28000)"));
    }
    for (const ScriptedUi::Event& event : case_ui.events) {
      EXPECT_THAT(event.text, Not(HasSubstr(password)));
      EXPECT_THAT(event.text, Not(HasSubstr("wrong-pw")));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, AskingForThePassword, ::testing::Values("postgresql", "mariadb"),
                         DatabaseTestName);

// unixODBC, and Wine's driver manager on top of it, have no data source dialog: they say so
// (IM002) rather than show one.
TEST(DriverDialog, WhereTheDriverManagerHasNoneTheUserIsAskedAnotherWay) {
  ScriptedUi ui;
  RunState run(ui);
  OdbcHandles odbc;
  const DataSourceChoice dialog{.kind = DataSourceChoice::kDriverDialog};
  ASSERT_TRUE(DriverDialogAvailable());
  EXPECT_FALSE(ConnectDataSource(run, odbc, dialog));
  EXPECT_FALSE(odbc.Connected);
  EXPECT_FALSE(DriverDialogAvailable());
  EXPECT_TRUE(ui.Messages().empty());
  // Offered once more all the same, nothing is left to ask: a refused connection.
  EXPECT_EQ(FatalStatus([&] { ConnectDataSource(run, odbc, dialog); }), 1);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"ODBC Error: Error while connecting to data "
                                                    "source\n(no details available)"});
}

}  // namespace
}  // namespace brackwen
