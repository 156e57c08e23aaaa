// The tables and columns of the connected data source, filled once by ReadCatalog.
#ifndef BRACKWEN_DATASOURCE_CATALOG_H_
#define BRACKWEN_DATASOURCE_CATALOG_H_

#include <string>
#include <vector>

#include "datasource/odbc.h"
#include "diag/run_state.h"

namespace brackwen {

struct Catalog {
  // TableList[1..TableCount()], every "." of a name replaced by "#"; slot 0 unused.
  std::vector<std::string> TableList = std::vector<std::string>(1);
  // ColumnName[1..ColumnCount()] with the TableList index of its table in ColumnTable.
  std::vector<std::string> ColumnName = std::vector<std::string>(1);
  std::vector<int> ColumnTable = std::vector<int>(1);

  int TableCount() const { return static_cast<int>(TableList.size()) - 1; }
  int ColumnCount() const { return static_cast<int>(ColumnName.size()) - 1; }
  const std::string& TableOf(int column) const { return TableList[ColumnTable[column]]; }
};

// Lists every table and then every column of each table. Needs a connected data source.
// Ends the run (FatalExit) on any ODBC failure and when the data source has no tables.
void ReadCatalog(RunState& run, OdbcHandles& odbc, Catalog& catalog);

}  // namespace brackwen

#endif  // BRACKWEN_DATASOURCE_CATALOG_H_
