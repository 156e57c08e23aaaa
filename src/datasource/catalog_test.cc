/*
 * Runs ReadCatalog against live databases and compares the catalog it fills with the tables
 * created beforehand, then checks SearchPattern by itself on plain strings. A database test
 * creates its tables with Execute, then calls Read, which connects and turns a FatalExit into a
 * number the test can compare. ColumnsByTable reshapes the index-linked vectors into a map, so
 * most comparisons do not depend on the order in which a driver lists tables, while the order of
 * columns within a table still counts.
 */
#include "datasource/catalog.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>

#include "db_fixture.h"
#include "diag/fatal.h"

namespace brackwen {
namespace {

// The catalog as table -> its columns in order, for comparison.
std::map<std::string, std::vector<std::string>> ColumnsByTable(const Catalog& catalog) {
  std::map<std::string, std::vector<std::string>> out;
  // Indexing alone inserts an empty entry, so a table without columns still shows up in the
  // comparison.
  for (int t = 1; t <= catalog.TableCount(); ++t) out[catalog.TableList[t]];
  for (int c = 1; c <= catalog.ColumnCount(); ++c) {
    out[catalog.TableOf(c)].push_back(catalog.ColumnName[c]);
  }
  return out;
}

class ReadingCatalog : public DatabaseTest {
 protected:
  // ReadCatalog on a fresh connection; the status of its FatalExit, or -1.
  int Read(Catalog& catalog) {
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot compile in a
    // function that returns int.
    EXPECT_TRUE(Connect());
    try {
      ReadCatalog(run, odbc, catalog);
    } catch (const FatalExit& e) {
      return e.status();
    }
    return -1;
  }
};

TEST_P(ReadingCatalog, CreditsEveryColumnToItsOwnTableOnly) {
  // Unescaped, the pattern my_tab also matches myXtab, and my%tab matches both.
  // MariaDB also matches without regard to case; SQLite names ignore case anyway.
  std::map<std::string, std::vector<std::string>> expected = {
      {"my_tab", {"a", "b"}}, {"myXtab", {"x"}}, {"my%tab", {"p", "q", "r"}},
      {"my\\tab", {"s"}},     {"mytab", {"m"}},  {"Cased", {"u"}},
  };
  if (Driver() != "sqlite") expected["cased"] = {"l"};
  for (const auto& [table, columns] : expected) {
    std::string sql = "CREATE TABLE " + Quote(table) + " (";
    // The first column is recognised by its name, so a table's names must differ: {"a", "b"} gives
    // "a INTEGER, b INTEGER".
    for (const std::string& column : columns)
      sql += (column == columns[0] ? "" : ", ") + column + " INTEGER";
    ASSERT_TRUE(Execute(sql + ")"));
  }
  Catalog catalog;
  ASSERT_EQ(Read(catalog), -1);
  // A column credited to a wrong table lengthens that table's list: with an unescaped pattern,
  // my_tab would also receive x from myXtab.
  EXPECT_EQ(ColumnsByTable(catalog), expected);
  // Each column's type as the driver names it ("INTEGER", "int4", "INT"), to show in lists.
  ASSERT_EQ(catalog.ColumnType.size(), catalog.ColumnName.size());
  for (int c = 1; c <= catalog.ColumnCount(); ++c) {
    std::string type = catalog.TypeOf(c);
    // The cast keeps a negative char from reaching std::tolower, which would be undefined.
    for (char& ch : type) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_TRUE(type.starts_with("int")) << catalog.ColumnName[c] << ": " << type;
  }
  EXPECT_TRUE(ui.events.empty());
}

TEST_P(ReadingCatalog, APointInATableNameBecomesAHash) {
  ASSERT_TRUE(Execute(
      {"CREATE TABLE " + Quote("orders.csv") + " (id INTEGER, " + Quote("price.net") + " REAL)",
       "CREATE TABLE plain (n INTEGER)"}));
  Catalog catalog;
  ASSERT_EQ(Read(catalog), -1);
  // Only table names are rewritten; the point in the column name price.net stays.
  std::map<std::string, std::vector<std::string>> expected = {{"orders#csv", {"id", "price.net"}},
                                                              {"plain", {"n"}}};
  EXPECT_EQ(ColumnsByTable(catalog), expected);
  for (int t = 1; t <= catalog.TableCount(); ++t) {
    if (catalog.TableList[t] == "orders#csv") {
      EXPECT_EQ(catalog.TableSourceName[t], "orders.csv");
    }
  }
}

TEST_P(ReadingCatalog, ADataSourceWithoutTablesEndsTheRun) {
  Catalog catalog;
  EXPECT_EQ(Read(catalog), 1);
  EXPECT_EQ(ui.Messages(),
            std::vector<std::string>{"Data Source Error: No tables found in data source"});
  // Stops here unless there is exactly one event, so that events[0] exists.
  ASSERT_EQ(ui.events.size(), 1u);
  EXPECT_EQ(ui.events[0].icon, Icon::kError);
}

BRACKWEN_ALL_DATABASES(ReadingCatalog);

// A suite of its own, so that it can be instantiated for SQLite alone.
class ReadingLargeCatalog : public ReadingCatalog {};

// SQLite only: its tables are cheap, and it allows names beyond 1023 bytes.
TEST_P(ReadingLargeCatalog, GrowsPastTheFirstThousandAndCutsLongNames) {
  const int tables = 1030;
  ASSERT_TRUE(Execute("PRAGMA synchronous = OFF"));
  // One transaction around all the CREATE statements spares a commit for each table.
  ASSERT_TRUE(Execute("BEGIN"));
  for (int t = 1; t <= tables; ++t) {
    ASSERT_TRUE(Execute("CREATE TABLE t" + std::to_string(t) + " (a INTEGER)"));
  }
  ASSERT_TRUE(Execute("COMMIT"));
  const std::string long_name(1100, 'c');
  ASSERT_TRUE(Execute("ALTER TABLE t1 ADD COLUMN " + long_name + " INTEGER"));

  Catalog catalog;
  ASSERT_EQ(Read(catalog), -1);
  // The driver reports the cut with SQL_SUCCESS_WITH_INFO, which passes silently.
  EXPECT_TRUE(ui.events.empty());
  ASSERT_EQ(catalog.TableCount(), tables);
  // One column a in each of the 1030 tables plus the long one in t1 makes 1031.
  ASSERT_EQ(catalog.ColumnCount(), tables + 1);
  std::map<std::string, std::vector<std::string>> columns = ColumnsByTable(catalog);
  EXPECT_EQ(columns["t1"], (std::vector<std::string>{"a", long_name.substr(0, 1023)}));
  EXPECT_EQ(columns["t1030"], std::vector<std::string>{"a"});
}

INSTANTIATE_TEST_SUITE_P(Drivers, ReadingLargeCatalog, ::testing::Values("sqlite"),
                         DatabaseTestName);

TEST(SearchPattern, EscapesOnlyThePatternCharactersAndTheEscape) {
  EXPECT_EQ(SearchPattern("my_tab%x\\y", "\\", true), "my\\_tab\\%x\\\\y");
  // The backslash before y stays single here, while "_" and "%" are still escaped.
  EXPECT_EQ(SearchPattern("my_tab%x\\y", "\\", false), "my\\_tab\\%x\\y");
  EXPECT_EQ(SearchPattern("plain.name", "\\", true), "plain.name");
  // An empty escape leaves "_" as it is, even with escape_escape set.
  EXPECT_EQ(SearchPattern("my_tab", "", true), "my_tab");
}

}  // namespace
}  // namespace brackwen
