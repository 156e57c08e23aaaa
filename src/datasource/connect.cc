#include "datasource/connect.h"

#include <optional>

namespace brackwen {
namespace {

bool SetOdbc3(SQLHENV environment) {
  return OdbcSucceeded(SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION,
                                     reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), SQL_IS_UINTEGER));
}

void AllocateConnection(RunState& run, OdbcHandles& odbc) {
  CloseDataSource(odbc);
  odbc.IdentifierQuote = '"';
  SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, odbc.EnvironmentHandle.out());
  CheckOdbc(run, rc, odbc.EnvironmentHandle, "allocating environment handle");
  rc = SQLSetEnvAttr(odbc.EnvironmentHandle.get(), SQL_ATTR_ODBC_VERSION,
                     reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), SQL_IS_UINTEGER);
  CheckOdbc(run, rc, odbc.EnvironmentHandle, "setting ODBC 3.x environment");
  // A failed allocation leaves the connection handle null, so its check has no diagnostic.
  rc = SQLAllocHandle(SQL_HANDLE_DBC, odbc.EnvironmentHandle.get(), odbc.ConnectionHandle.out());
  CheckOdbc(run, rc, odbc.ConnectionHandle, "allocating connection handle");
}

// `connection` empty: the user cancelled the choice, which counts as a connection that
// returned SQL_NO_DATA without a diagnostic.
void DriverConnect(RunState& run, OdbcHandles& odbc, const std::optional<std::string>& connection) {
  if (!connection) {
    CheckOdbc(run, SQL_NO_DATA, odbc.ConnectionHandle, "connecting to data source");
  }
  // No window handle: unixODBC would take one for a pointer to its own GUI plug-in record.
  SQLCHAR completed[5000];
  SQLSMALLINT completed_length = 0;
  SQLRETURN rc =
      SQLDriverConnect(odbc.ConnectionHandle.get(), nullptr,
                       reinterpret_cast<SQLCHAR*>(const_cast<char*>(connection->c_str())), SQL_NTS,
                       completed, sizeof completed, &completed_length, SQL_DRIVER_NOPROMPT);
  CheckOdbc(run, rc, odbc.ConnectionHandle, "connecting to data source");
  odbc.Connected = true;

  // Unchecked: a driver that cannot tell keeps the double quote.
  SQLCHAR quote[3] = {};
  SQLSMALLINT quote_length = 0;
  rc = SQLGetInfo(odbc.ConnectionHandle.get(), SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote,
                  &quote_length);
  if (OdbcSucceeded(rc) && quote[0] != '\0') odbc.IdentifierQuote = static_cast<char>(quote[0]);
}

}  // namespace

void ConnectDataSource(RunState& run, OdbcHandles& odbc, const std::string& connection) {
  AllocateConnection(run, odbc);
  DriverConnect(run, odbc, connection);
}

void ChooseAndConnectDataSource(RunState& run, OdbcHandles& odbc) {
  AllocateConnection(run, odbc);
  DriverConnect(run, odbc, run.ui.ChooseDataSource(ListDataSources()));
}

std::vector<DataSourceEntry> ListDataSources() {
  std::vector<DataSourceEntry> sources;
  OdbcHandle environment(SQL_HANDLE_ENV);
  if (!OdbcSucceeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, environment.out())) ||
      !SetOdbc3(environment.get())) {
    return sources;
  }
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  for (;;) {
    SQLCHAR name[1024];
    SQLCHAR driver[1024];
    SQLSMALLINT name_length = 0;
    SQLSMALLINT driver_length = 0;
    SQLRETURN rc = SQLDataSources(environment.get(), direction, name, sizeof name, &name_length,
                                  driver, sizeof driver, &driver_length);
    if (!OdbcSucceeded(rc)) break;
    sources.push_back({reinterpret_cast<char*>(name), reinterpret_cast<char*>(driver)});
    direction = SQL_FETCH_NEXT;
  }
  return sources;
}

}  // namespace brackwen
