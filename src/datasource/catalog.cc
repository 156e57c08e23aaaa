#include "datasource/catalog.h"

#include <algorithm>

#include "datasource/odbc_calls.h"
#include "datasource/statement.h"
#include "diag/fatal.h"

namespace brackwen {
namespace {

// Every name arrives in this buffer: a longer name comes cut to 1023 bytes by the driver.
constexpr std::size_t NAME_BUFFER_SIZE = 1024;

// A name column of a catalog result, bound as text.
struct BoundName {
  char text[NAME_BUFFER_SIZE];

  // The name in the row just fetched; a NULL is empty.
  std::string InFetchedRow(const OdbcStatement& statement, int column) const {
    TextValue value = statement.BoundText(column);
    return value.null ? std::string() : std::string(text, value.length);
  }
};

// The driver's escape for '_' and '%' in catalog search patterns; empty when it has none.
std::string SearchPatternEscape(const OdbcHandles& odbc) {
  SQLCHAR escape[8] = {};
  SQLSMALLINT length = 0;
  SQLRETURN rc = sql::GetInfoText(odbc.ConnectionHandle.get(), SQL_SEARCH_PATTERN_ESCAPE, escape,
                                  sizeof escape, &length);
  if (!OdbcSucceeded(rc)) return std::string();
  return std::string(reinterpret_cast<char*>(escape));
}

// The connection's current catalog (database); empty when the driver has none to tell.
std::string CurrentCatalog(const OdbcHandles& odbc) {
  SQLCHAR current[NAME_BUFFER_SIZE] = {};
  SQLINTEGER length = 0;
  SQLRETURN rc = sql::GetConnectAttrText(odbc.ConnectionHandle.get(), SQL_ATTR_CURRENT_CATALOG,
                                         current, sizeof current, &length);
  if (!OdbcSucceeded(rc)) return std::string();
  return std::string(reinterpret_cast<char*>(current));
}

// Adds every table that SQLTables lists, but those of another catalog than `current_catalog`.
void ReadTables(RunState& run, const OdbcHandles& odbc, Catalog& catalog,
                const std::string& current_catalog) {
  BoundName name, table_catalog;
  OdbcStatement statement(run, odbc);
  statement.ListTables("finding information about tables");
  statement.BindText(3, name.text, NAME_BUFFER_SIZE, "binding columns (SQLTables)");
  statement.BindText(1, table_catalog.text, NAME_BUFFER_SIZE, "binding columns (SQLTables)");
  while (statement.Fetch("fetching results (SQLTables)")) {
    std::string row_catalog = table_catalog.InFetchedRow(statement, 1);
    if (!current_catalog.empty() && !row_catalog.empty() && row_catalog != current_catalog) {
      continue;
    }
    std::string table = name.InFetchedRow(statement, 3);
    catalog.TableSourceName.push_back(table);
    std::replace(table.begin(), table.end(), '.', '#');
    catalog.TableList.push_back(std::move(table));
  }
  if (catalog.TableCount() == 0) {
    run.ui.Tell(Subject{}, "Data Source Error", "No tables found in data source", Icon::kError);
    throw FatalExit(1);
  }
}

// Adds the columns that SQLColumns returns for `pattern` and that belong to the table of that
// index by their exact name: a driver that matches without regard to case (MariaDB) also
// returns the columns of "Orders" for "orders". Returns the number of columns added.
int ReadColumns(RunState& run, const OdbcHandles& odbc, Catalog& catalog, int table,
                const std::string& pattern) {
  BoundName name, table_name, type_name;
  int added = 0;
  OdbcStatement statement(run, odbc);
  statement.ListColumns(pattern, "finding information about columns");
  statement.BindText(4, name.text, NAME_BUFFER_SIZE, "binding columns (SQLColumns)");
  statement.BindText(3, table_name.text, NAME_BUFFER_SIZE, "binding columns (SQLColumns)");
  statement.BindText(6, type_name.text, NAME_BUFFER_SIZE, "binding columns (SQLColumns)");
  while (statement.Fetch("fetching results (SQLColumns)")) {
    if (table_name.InFetchedRow(statement, 3) != catalog.TableSourceName[table]) continue;
    catalog.ColumnName.push_back(name.InFetchedRow(statement, 4));
    catalog.ColumnTable.push_back(table);
    catalog.ColumnType.push_back(type_name.InFetchedRow(statement, 6));
    ++added;
  }
  return added;
}

}  // namespace

std::string SearchPattern(std::string_view name, std::string_view escape, bool escape_escape) {
  if (escape.empty()) return std::string(name);
  std::string pattern;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '_' || name[i] == '%' ||
        (escape_escape && name.substr(i, escape.size()) == escape)) {
      pattern += escape;
    }
    pattern += name[i];
  }
  return pattern;
}

void ReadCatalog(RunState& run, OdbcHandles& odbc, Catalog& catalog) {
  // MariaDB lists the tables of every database (its own system schemas included), while
  // SQLColumns and the SELECT reach only the current one: a table of another catalog is left
  // out. Drivers that report no catalog keep every row.
  ReadTables(run, odbc, catalog, CurrentCatalog(odbc));

  // The table name argument of SQLColumns is a pattern: unescaped, my_tab would also match
  // myXtab, whose columns would then be credited to my_tab. psqlODBC takes an escape before
  // any character but "_" and "%" for itself, so a name holding the escape character is asked
  // for a second time with that character bare if the first pattern found nothing.
  const std::string escape = SearchPatternEscape(odbc);
  for (int table = 1; table <= catalog.TableCount(); ++table) {
    const std::string& source = catalog.TableSourceName[table];
    if (ReadColumns(run, odbc, catalog, table, SearchPattern(source, escape, true)) == 0 &&
        !escape.empty() && source.find(escape) != std::string::npos) {
      ReadColumns(run, odbc, catalog, table, SearchPattern(source, escape, false));
    }
  }
}

int Catalog::FindTable(std::string_view name) const {
  for (int t = 1; t <= TableCount(); ++t) {
    if (TableList[t] == name) return t;
  }
  return 0;
}

int Catalog::FindColumn(int table, std::string_view name) const {
  for (int k = 1; k <= ColumnCount(); ++k) {
    if (ColumnTable[k] == table && ColumnName[k] == name) return k;
  }
  return 0;
}

std::vector<int> Catalog::ColumnsOf(int table) const {
  std::vector<int> columns;
  for (int k = 1; k <= ColumnCount(); ++k) {
    if (ColumnTable[k] == table) columns.push_back(k);
  }
  return columns;
}

}  // namespace brackwen
