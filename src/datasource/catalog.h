// The tables and columns of the connected data source, filled once by ReadCatalog.
#ifndef BRACKWEN_DATASOURCE_CATALOG_H_
#define BRACKWEN_DATASOURCE_CATALOG_H_

#include <string>
#include <string_view>
#include <vector>

#include "datasource/odbc.h"
#include "diag/run_state.h"

namespace brackwen {

struct Catalog {
  // TableList[1..TableCount()], every "." of a name replaced by "#"; slot 0 unused. In the
  // order the driver lists the tables; a name listed twice (two schemas) stands twice.
  std::vector<std::string> TableList = std::vector<std::string>(1);
  // The same names as the driver reported them, "." kept: what SQLColumns was asked with.
  std::vector<std::string> TableSourceName = std::vector<std::string>(1);
  // ColumnName[1..ColumnCount()] with the TableList index of its table in ColumnTable; table
  // by table in TableList order, each table's columns in the driver's order.
  std::vector<std::string> ColumnName = std::vector<std::string>(1);
  std::vector<int> ColumnTable = std::vector<int>(1);
  // The data source's name of each column's type (TYPE_NAME of SQLColumns), for the user to
  // see; may be shorter than ColumnName in a catalog made by hand (TypeOf).
  std::vector<std::string> ColumnType = std::vector<std::string>(1);

  int TableCount() const { return static_cast<int>(TableList.size()) - 1; }
  int ColumnCount() const { return static_cast<int>(ColumnName.size()) - 1; }
  const std::string& TableOf(int column) const { return TableList[ColumnTable[column]]; }
  // The type of `column` as the driver names it; empty when it did not say.
  std::string TypeOf(int column) const {
    return static_cast<std::size_t>(column) < ColumnType.size() ? ColumnType[column] : "";
  }

  // The TableList index of the table named `name` (as TableList spells it), the first where two
  // schemas list it; 0 when there is none.
  int FindTable(std::string_view name) const;
  // The ColumnName index of the column `name` of table `table` (a TableList index); 0 when the
  // table has none.
  int FindColumn(int table, std::string_view name) const;
  // The ColumnName indices of the columns of table `table`, in the driver's order.
  std::vector<int> ColumnsOf(int table) const;
};

// Lists every table (SQLTables without restriction: every type the driver reports, views
// included) and then every column of each table. Names are cut at 1023 bytes. Needs a connected
// data source and an empty `catalog`; frees its statements before it returns. Ends the run
// (FatalExit) on any ODBC failure and, with "No tables found in data source", when the data
// source lists no table.
void ReadCatalog(RunState& run, OdbcHandles& odbc, Catalog& catalog);

// `name` as a catalog search pattern that matches only itself: "_", "%" and, if
// `escape_escape`, the escape itself preceded by `escape`. With no escape the name goes
// unchanged.
std::string SearchPattern(std::string_view name, std::string_view escape, bool escape_escape);

}  // namespace brackwen

#endif  // BRACKWEN_DATASOURCE_CATALOG_H_
