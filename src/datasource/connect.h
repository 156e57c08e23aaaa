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
// identifier quote. Ends the run (FatalExit) on any failure, showing the driver's first
// diagnostic; no text of ours ever holds the connection string.
void ConnectDataSource(RunState& run, OdbcHandles& odbc, const std::string& connection);

// The same, with the data source chosen by the user through Ui::ChooseDataSource over
// ListDataSources(). Cancelling ends the run as a refused connection does: "ODBC Error",
// "Error while connecting to data source\n(no details available)".
void ChooseAndConnectDataSource(RunState& run, OdbcHandles& odbc);

// The user and system data sources that the driver manager knows, with their drivers, in the
// driver manager's order (user first). Empty when the driver manager cannot be reached.
std::vector<DataSourceEntry> ListDataSources();

}  // namespace brackwen

#endif  // BRACKWEN_DATASOURCE_CONNECT_H_
