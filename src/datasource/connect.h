// The one connection of an import.
#ifndef BRACKWEN_DATASOURCE_CONNECT_H_
#define BRACKWEN_DATASOURCE_CONNECT_H_

#include <string>
#include <string_view>
#include <vector>

#include "datasource/odbc.h"
#include "diag/run_state.h"
#include "ui/ui.h"

namespace brackwen {

// The environment variable that gives the password to a connection string without one.
inline constexpr const char* PASSWORD_VARIABLE = "BRACKWEN_PASSWORD";

// Connects to the data source that `connection` names (the driver does not prompt), learns
// its identifier quote and makes the session read-only where it knows how (ReadOnlyStatement;
// OdbcHandles::read_only says whether it is). A connection string without a password gets the one
// in PASSWORD_VARIABLE, if that is set and not empty. When the data source refuses the connection
// for want of a password or for a wrong one, the user is asked for it once (Ui::AskPassword)
// and the connection tried again with it. Ends the run (FatalExit) on any other failure, and
// on a second refusal, showing the driver's first diagnostic; no text of ours ever holds the
// connection string, and the passwords are wiped from our buffers after use.
void ConnectDataSource(RunState& run, OdbcHandles& odbc, const std::string& connection);

// The same for the data source that the user chose, through its ConnectionStringOf; true. A
// choice of the driver manager's dialog (DataSourceChoice::kDriverDialog) connects through that
// dialog (cancelling it ends the run as a refused connection), or returns false, with nothing
// shown, where the driver manager says it has none: the user is to be asked again, in another
// way (DriverDialogAvailable is false from then on, and that choice would end the run).
bool ConnectDataSource(RunState& run, OdbcHandles& odbc, const DataSourceChoice& choice);

// The statement that makes a session of the database system `dbms` (SQL_DBMS_NAME) read-only
// for good, so that no statement can change the data source, not even a query that calls a
// function that writes: empty for a system of which none is known. (The ODBC access mode
// SQL_MODE_READ_ONLY is accepted and ignored by the SQLite, PostgreSQL and MariaDB drivers.)
std::string ReadOnlyStatement(std::string_view dbms);

// False once the driver manager has said that it has no data source dialog of its own.
bool DriverDialogAvailable();

// Ends the run (FatalExit) as a connection that the data source refused without a word: what
// giving up the choice of the data source counts as. "ODBC Error", "Error while connecting to
// data source\n(no details available)".
[[noreturn]] void EndWithoutDataSource(RunState& run);

// Whether a failed connection's first diagnostic says that the password was missing or wrong.
bool IsPasswordRefusal(std::string_view state, std::string_view message);

// The user and system data sources that the driver manager knows, with their drivers and the
// descriptions that their settings give, in the driver manager's order (user first). When the
// driver manager fails, the list ends there and `failure`, if given, says why: the driver manager's
// message and "(State XXXXX)", or "(no details available)"; it is left empty when the list is
// whole. The import shows it before the choice, which can still take a connection string.
std::vector<DataSourceEntry> ListDataSources(std::string* failure = nullptr);

}  // namespace brackwen

#endif  // BRACKWEN_DATASOURCE_CONNECT_H_
