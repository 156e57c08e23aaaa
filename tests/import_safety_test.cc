// What an import never does, on the real drivers: change its source, whatever statement it is
// given or the user edits; write a data file that another import is writing; leave the
// temporary file of a killed run for ever; wait for a slow query after an interrupt.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/run_import.h"
#include "datasource/statement.h"
#include "datasource/statement_count.h"
#include "db_fixture.h"
#include "diag/fatal.h"
#include "diag/interrupt.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "test_system.h"

namespace brackwen {
namespace {

using testing::ProcessResult;
using Rows = std::vector<std::vector<std::string>>;

const Rows kOrders = {{"1", "open"}, {"2", "shipped"}, {"3", "open"}};

class ImportSafety : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(Execute({"CREATE TABLE orders (id INTEGER, status VARCHAR(20))",
                         "INSERT INTO orders VALUES (1, 'open'), (2, 'shipped'), (3, 'open')"}));
    Write("shop.names", "status.\nid: continuous.\nstatus: open, shipped.\n");
  }

  std::string Path(const std::string& name) const { return (WorkDirectory() / name).string(); }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  bool Exists(const std::string& name) const {
    return std::filesystem::exists(WorkDirectory() / name);
  }

  // The rows of orders, or a note that the table is gone.
  Rows Orders() {
    Rows rows;
    if (!Query("SELECT id, status FROM orders ORDER BY id", rows)) return {{"no table orders"}};
    return rows;
  }

  std::vector<std::string> Args(std::vector<std::string> args) const {
    args.insert(args.begin(), {"--batch", "--connect", ConnectionString()});
    args.push_back(Path("shop.names"));
    return args;
  }
  ProcessResult Import(std::vector<std::string> args) {
    return testing::RunProcess(testing::BrackwenPath(), Args(std::move(args)));
  }

  // A query of both attributes that takes `seconds` on the server.
  std::string SlowQuery(int seconds) const {
    const std::string s = std::to_string(seconds);
    if (Driver() == "sqlite") {
      // Counting some millions of rows a second: the statement's one step takes that long.
      return "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < " + s +
             "0000000) SELECT count(*), 'open' FROM c";
    }
    return Driver() == "postgresql" ? "SELECT 1, 'open' FROM pg_sleep(" + s + ")"
                                    : "SELECT SLEEP(" + s + "), 'open'";
  }
};

const struct {
  const char* sql;
  const char* refusal;
} kWriting[] = {
    {"DELETE FROM orders", NO_QUERY_TEXT},
    {"UPDATE orders SET status = 'lost'", NO_QUERY_TEXT},
    {"INSERT INTO orders VALUES (4, 'open')", NO_QUERY_TEXT},
    {"DROP TABLE orders", NO_QUERY_TEXT},
    {"SELECT id, status FROM orders; DELETE FROM orders", SEVERAL_STATEMENTS_TEXT},
};

TEST_P(ImportSafety, StatementsThatWriteAreRefusedBeforeTheyRun) {
  for (const auto& c : kWriting) {
    for (const bool preview : {false, true}) {
      Write("given.sql", c.sql);
      std::vector<std::string> args = {"--sql", Path("given.sql")};
      if (preview) args.push_back("--preview");
      ProcessResult r = Import(args);
      EXPECT_EQ(r.status, 1) << c.sql;
      EXPECT_NE(r.err.find(std::string("SQL Statement\n") + c.refusal), std::string::npos)
          << c.sql << "\n"
          << r.err;
      EXPECT_EQ(Orders(), kOrders) << c.sql << (preview ? " (preview)" : "");
      EXPECT_FALSE(Exists("shop.data"));
    }
  }
}

// A draft runs the statement of --sql too, and refuses the same.
TEST_P(ImportSafety, DraftRefusesAStatementThatWrites) {
  Write("given.sql", "DELETE FROM orders");
  ProcessResult r = testing::RunProcess(
      testing::BrackwenPath(), {"--batch", "--draft-names", "--connect", ConnectionString(),
                                "--sql", Path("given.sql"), Path("drafted.names")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(std::string("SQL Statement\n") + NO_QUERY_TEXT), std::string::npos) << r.err;
  EXPECT_EQ(Orders(), kOrders);
  EXPECT_FALSE(Exists("drafted.names"));
}

// What the refusals rely on: a statement prepared and described has not run, even on a session
// that could write.
TEST_P(ImportSafety, DescribingAStatementRunsNothing) {
  ASSERT_TRUE(Connect());
  const char* writable = Driver() == "sqlite"       ? "PRAGMA query_only = 0"
                         : Driver() == "postgresql" ? "SET SESSION CHARACTERISTICS AS TRANSACTION "
                                                      "READ WRITE"
                                                    : "SET SESSION TRANSACTION READ WRITE";
  OdbcStatement(run, odbc).Execute(writable, "executing");
  for (const auto& c : kWriting) {
    if (c.refusal != NO_QUERY_TEXT) continue;
    OdbcStatement statement(run, odbc);
    statement.Prepare(c.sql, "preparing");
    EXPECT_EQ(statement.ResultColumns(), 0) << c.sql;
  }
  EXPECT_EQ(Orders(), kOrders);
  OdbcStatement(run, odbc).Execute("DELETE FROM orders WHERE id = 3", "executing");
  EXPECT_EQ(Orders(), (Rows{kOrders[0], kOrders[1]})) << "the session was not writable";
}

// The same statements typed into the editor.
TEST_P(ImportSafety, EditedStatementsThatWriteAreRefused) {
  const std::filesystem::path start = std::filesystem::current_path();
  for (const auto& c : kWriting) {
    ScriptedUi ui;
    RunState run(ui);
    ui.files = {Path("shop.names")};
    ui.yes_no = {true};  // see or edit the statement
    ui.edits = {std::string(c.sql)};
    ImportRequest request{.data_source =
                              DataSourceChoice{.kind = DataSourceChoice::kConnectionString,
                                               .text = ConnectionString()}};
    EXPECT_THROW(RunImport(run, request), FatalExit) << c.sql;
    std::filesystem::current_path(start);
    const std::vector<std::string> messages = ui.Messages();
    EXPECT_NE(
        std::find(messages.begin(), messages.end(), std::string("SQL Statement: ") + c.refusal),
        messages.end())
        << c.sql;
    EXPECT_EQ(Orders(), kOrders) << c.sql;
  }
}

// A query may call what writes; the read-only session refuses it. SQLite has no such function,
// but its session is read-only too.
TEST_P(ImportSafety, TheSessionIsReadOnly) {
  ASSERT_TRUE(Connect());
  EXPECT_TRUE(odbc.read_only) << odbc.Driver.dbms;
  {
    OdbcStatement statement(run, odbc);
    EXPECT_THROW(statement.Execute("DELETE FROM orders", "executing query"), FatalExit);
  }
  EXPECT_EQ(Orders(), kOrders);
  if (Driver() == "sqlite") return;
  ASSERT_TRUE(Execute("CREATE SEQUENCE counter"));
  Write("next.sql", Driver() == "postgresql" ? "SELECT nextval('counter'), 'open'"
                                             : "SELECT NEXTVAL(counter), 'open'");
  ProcessResult r = Import({"--sql", Path("next.sql")});
  EXPECT_EQ(r.status, 1) << r.err;
  Rows next;
  ASSERT_TRUE(Query(
      Driver() == "postgresql" ? "SELECT nextval('counter')" : "SELECT NEXTVAL(counter)", next));
  EXPECT_EQ(next, (Rows{{"1"}})) << "the query's call advanced the sequence";
}

BRACKWEN_ALL_DATABASES(ImportSafety);

class SlowQueries : public ImportSafety {};

// The first interrupt cancels the query that runs, instead of waiting for its end.
TEST_P(SlowQueries, AnInterruptCancelsTheRunningQuery) {
  // Windows delivers Ctrl-C only to a child on a console (Wine's test runs have none); the
  // next test asks for the interrupt as the desktop's Stop does, on every system.
  if (PathSeparator() == '\\') GTEST_SKIP() << "Ctrl-C reaches a child only on a console";
  Write("slow.sql", SlowQuery(8));
  testing::TestProcess import =
      testing::StartProcess(testing::BrackwenPath(), Args({"--sql", Path("slow.sql")}));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const auto stopped = std::chrono::steady_clock::now();
  import.Stop(ChildProcess::Request::kInterrupt);
  ProcessResult r = import.Wait();
  const auto took = std::chrono::steady_clock::now() - stopped;
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Interrupted\nImport interrupted\n"), std::string::npos) << r.err;
  EXPECT_LT(took, std::chrono::milliseconds(1500)) << r.err;
  EXPECT_FALSE(Exists("shop.data"));
}

// The desktop's Stop asks for an interrupt from another thread: the query is cancelled too.
TEST_P(SlowQueries, AnInterruptFromAnotherThreadCancelsTheQuery) {
  ASSERT_TRUE(Connect());
  InterruptGuard guard;
  std::chrono::steady_clock::time_point stopped;
  std::thread stop([&] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    stopped = std::chrono::steady_clock::now();
    RequestInterrupt();
  });
  {
    OdbcStatement statement(run, odbc);
    // MariaDB ends a cancelled SLEEP as done; the import's next look for the interrupt ends it.
    EXPECT_THROW(
        {
          statement.Execute(SlowQuery(8), "executing query");
          statement.Fetch("fetching query results");  // where SQLite runs it
          CheckInterrupt(ui);
        },
        FatalExit);
  }
  const auto took = std::chrono::steady_clock::now() - stopped;
  stop.join();
  EXPECT_LT(took, std::chrono::milliseconds(1500));
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Interrupted: Import interrupted"});
}

// Two imports into one data file: the second is refused while the first runs, naming it. The
// first, killed, leaves its temporary file, which the next import removes, saying so.
TEST_P(SlowQueries, OneImportPerDataFile) {
  Write("slow.sql", SlowQuery(20));
  testing::TestProcess first =
      testing::StartProcess(testing::BrackwenPath(), Args({"--sql", Path("slow.sql")}));
  std::string holder;
  for (int i = 0; i < 100 && holder.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    holder = testing::ReadFile(Path("shop.lock"));
  }
  ASSERT_TRUE(holder.ends_with(" brackwen\n")) << holder;
  const std::string pid = holder.substr(0, holder.find(' '));

  ProcessResult second = Import({});
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.err.find("Another import into shop.data is running: process " + pid +
                            " (brackwen).\n"),
            std::string::npos)
      << second.err;

  for (int i = 0; i < 100 && !Exists("shop.data.tmp-" + pid); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  first.Stop(ChildProcess::Request::kKill);
  first.Wait();
  ASSERT_TRUE(Exists("shop.data.tmp-" + pid));

  ProcessResult third = Import({});
  EXPECT_EQ(third.status, 0) << third.err;
  EXPECT_NE(third.err.find("Removed shop.data.tmp-" + pid + ", left by an import (process " + pid +
                           ") that is no longer running."),
            std::string::npos)
      << third.err;
  EXPECT_FALSE(Exists("shop.data.tmp-" + pid));
  EXPECT_FALSE(Exists("shop.lock"));
  EXPECT_EQ(testing::ReadFile(Path("shop.data")), "1,open.\n2,shipped.\n3,open.\n");
}

INSTANTIATE_TEST_SUITE_P(Drivers, SlowQueries, ::testing::Values("sqlite", "postgresql", "mariadb"),
                         DatabaseTestName);

}  // namespace
}  // namespace brackwen
