#include "datasource/catalog.h"

#include <algorithm>

#include "diag/fatal.h"

namespace brackwen {
namespace {

// Every name arrives in this buffer: a longer name comes cut to 1023 bytes by the driver.
constexpr SQLLEN NAME_BUFFER_SIZE = 1024;

void AllocateStatement(RunState& run, OdbcHandles& odbc) {
  odbc.StatementHandle.Free();
  SQLRETURN rc =
      SQLAllocHandle(SQL_HANDLE_STMT, odbc.ConnectionHandle.get(), odbc.StatementHandle.out());
  CheckOdbc(run, rc, odbc.StatementHandle, "allocating statement handle");
}

// The bound name of the row just fetched; a NULL or a length the driver reports beyond the
// buffer is read only as far as the buffer holds.
std::string FetchedName(const SQLCHAR* buffer, SQLLEN length) {
  if (length == SQL_NULL_DATA) return std::string();
  const char* text = reinterpret_cast<const char*>(buffer);
  if (length < 0 || length >= NAME_BUFFER_SIZE) return std::string(text);
  return std::string(text, static_cast<std::size_t>(length));
}

// The driver's escape for '_' and '%' in catalog search patterns; empty when it has none.
std::string SearchPatternEscape(const OdbcHandles& odbc) {
  SQLCHAR escape[8] = {};
  SQLSMALLINT length = 0;
  SQLRETURN rc = SQLGetInfo(odbc.ConnectionHandle.get(), SQL_SEARCH_PATTERN_ESCAPE, escape,
                            sizeof escape, &length);
  if (!OdbcSucceeded(rc)) return std::string();
  return std::string(reinterpret_cast<char*>(escape));
}

// The connection's current catalog (database); empty when the driver has none to tell.
std::string CurrentCatalog(const OdbcHandles& odbc) {
  SQLCHAR current[NAME_BUFFER_SIZE] = {};
  SQLINTEGER length = 0;
  SQLRETURN rc = SQLGetConnectAttr(odbc.ConnectionHandle.get(), SQL_ATTR_CURRENT_CATALOG, current,
                                   sizeof current, &length);
  if (!OdbcSucceeded(rc)) return std::string();
  return std::string(reinterpret_cast<char*>(current));
}

// Adds the columns that SQLColumns returns for `pattern` and that belong to the table of that
// index by their exact name: a driver that matches without regard to case (MariaDB) also
// returns the columns of "Orders" for "orders". Returns the number of columns added.
int ReadColumns(RunState& run, OdbcHandles& odbc, Catalog& catalog, int table,
                std::string pattern) {
  SQLCHAR name[NAME_BUFFER_SIZE];
  SQLLEN length = 0;
  SQLCHAR table_name[NAME_BUFFER_SIZE];
  SQLLEN table_name_length = 0;
  int added = 0;
  AllocateStatement(run, odbc);
  SQLRETURN rc = SQLColumns(odbc.StatementHandle.get(), nullptr, 0, nullptr, 0,
                            reinterpret_cast<SQLCHAR*>(pattern.data()),
                            static_cast<SQLSMALLINT>(std::min<std::size_t>(pattern.size(), 32767)),
                            nullptr, 0);
  CheckOdbc(run, rc, odbc.StatementHandle, "finding information about columns");
  rc = SQLBindCol(odbc.StatementHandle.get(), 4, SQL_C_CHAR, name, sizeof name, &length);
  CheckOdbc(run, rc, odbc.StatementHandle, "binding columns (SQLColumns)");
  rc = SQLBindCol(odbc.StatementHandle.get(), 3, SQL_C_CHAR, table_name, sizeof table_name,
                  &table_name_length);
  CheckOdbc(run, rc, odbc.StatementHandle, "binding columns (SQLColumns)");
  while ((rc = SQLFetch(odbc.StatementHandle.get())) != SQL_NO_DATA) {
    CheckOdbc(run, rc, odbc.StatementHandle, "fetching results (SQLColumns)");
    if (FetchedName(table_name, table_name_length) != catalog.TableSourceName[table]) continue;
    catalog.ColumnName.push_back(FetchedName(name, length));
    catalog.ColumnTable.push_back(table);
    ++added;
  }
  odbc.StatementHandle.Free();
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
  SQLCHAR name[NAME_BUFFER_SIZE];
  SQLLEN length = 0;
  SQLCHAR table_catalog[NAME_BUFFER_SIZE];
  SQLLEN table_catalog_length = 0;

  // MariaDB lists the tables of every database (its own system schemas included), while
  // SQLColumns and the SELECT reach only the current one: a table of another catalog is left
  // out. Drivers that report no catalog keep every row.
  const std::string current_catalog = CurrentCatalog(odbc);
  AllocateStatement(run, odbc);
  SQLRETURN rc =
      SQLTables(odbc.StatementHandle.get(), nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0);
  CheckOdbc(run, rc, odbc.StatementHandle, "finding information about tables");
  rc = SQLBindCol(odbc.StatementHandle.get(), 3, SQL_C_CHAR, name, sizeof name, &length);
  CheckOdbc(run, rc, odbc.StatementHandle, "binding columns (SQLTables)");
  rc = SQLBindCol(odbc.StatementHandle.get(), 1, SQL_C_CHAR, table_catalog, sizeof table_catalog,
                  &table_catalog_length);
  CheckOdbc(run, rc, odbc.StatementHandle, "binding columns (SQLTables)");
  while ((rc = SQLFetch(odbc.StatementHandle.get())) != SQL_NO_DATA) {
    CheckOdbc(run, rc, odbc.StatementHandle, "fetching results (SQLTables)");
    std::string row_catalog = FetchedName(table_catalog, table_catalog_length);
    if (!current_catalog.empty() && !row_catalog.empty() && row_catalog != current_catalog) {
      continue;
    }
    std::string table = FetchedName(name, length);
    catalog.TableSourceName.push_back(table);
    std::replace(table.begin(), table.end(), '.', '#');
    catalog.TableList.push_back(std::move(table));
  }
  if (catalog.TableCount() == 0) {
    run.ui.Tell(Subject{}, "Data Source Error", "No tables found in data source", Icon::kError);
    throw FatalExit(1);
  }
  odbc.StatementHandle.Free();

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

}  // namespace brackwen
