// The one connection of an import.
#ifndef BRACKWEN_DATASOURCE_CONNECT_H_
#define BRACKWEN_DATASOURCE_CONNECT_H_

#include <string>
#include <vector>

#include "datasource/odbc.h"
#include "diag/run_state.h"
#include "ui/ui.h"

namespace brackwen {

// Connects to the data source that `connection` names (without prompting) and learns its
// identifier quote. Ends the run (FatalExit) on any failure.
void ConnectDataSource(RunState& run, OdbcHandles& odbc, const std::string& connection);

// The user and system data sources that the driver manager knows, with their drivers.
std::vector<DataSourceEntry> ListDataSources();

}  // namespace brackwen

#endif  // BRACKWEN_DATASOURCE_CONNECT_H_
