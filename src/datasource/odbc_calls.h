// Every ODBC call of the program, each one traced to standard error when ODBC_TRACE_VARIABLE is
// set, for a user who reports a problem with a driver. The only header that includes the ODBC
// headers; only the .cc files of this folder include it.
//
// Each function makes the call of the same name (sql::Fetch makes SQLFetch) with the same
// arguments and returns its code unchanged: judging it is the caller's part (CheckOdbc). Some
// take fewer arguments where the program always passes the same.
//
// A traced call writes one line after it returns:
//   odbc: SQLGetData(stmt 0x55d1c0a4e2b0, 2, SQL_C_CHAR, 512) = SQL_SUCCESS -> 3, "5.1"
// the call's name, its main arguments, the name of the return code and, after "->", what it
// gave back. A connection string is shown with its passwords hidden (HidePasswords); of a
// value read from the data source at most the first TRACE_VALUE_PREFIX bytes are shown. Texts
// stand in double quotes, with \" and \\ for those characters, \n and \t for line feed and tab,
// and \xHH for any other byte that is not printable ASCII.
#ifndef BRACKWEN_DATASOURCE_ODBC_CALLS_H_
#define BRACKWEN_DATASOURCE_ODBC_CALLS_H_

#ifdef _WIN32
// The ODBC headers of Windows use its types without including them.
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "datasource/odbc.h"

namespace brackwen {

// The environment variable that turns the trace on: set, not empty and not "0".
inline constexpr const char* ODBC_TRACE_VARIABLE = "BRACKWEN_ODBC_TRACE";
// How much of a value from the data source a trace line shows.
inline constexpr std::size_t TRACE_VALUE_PREFIX = 16;

// Whether calls are traced; read from ODBC_TRACE_VARIABLE when the program starts. When false,
// a call costs one test of it more than the bare ODBC call.
extern bool OdbcTracing;

static_assert(std::is_same_v<OdbcReturn, SQLRETURN>);
static_assert(std::is_same_v<void*, SQLHANDLE>);
static_assert(ODBC_HANDLE_ENV == SQL_HANDLE_ENV && ODBC_HANDLE_DBC == SQL_HANDLE_DBC &&
              ODBC_HANDLE_STMT == SQL_HANDLE_STMT);
static_assert(SQL_SUCCESS == 0 && SQL_SUCCESS_WITH_INFO == 1);

namespace sql {

// Handles and the environment.
SQLRETURN AllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output);
SQLRETURN FreeHandle(SQLSMALLINT type, SQLHANDLE handle);
SQLRETURN SetEnvAttr(SQLHENV environment, SQLINTEGER attribute, SQLPOINTER value,
                     SQLINTEGER length);
SQLRETURN GetDiagRec(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLCHAR* state,
                     SQLINTEGER* native, SQLCHAR* message, SQLSMALLINT size, SQLSMALLINT* length);
SQLRETURN DataSources(SQLHENV environment, SQLUSMALLINT direction, SQLCHAR* name,
                      SQLSMALLINT name_size, SQLSMALLINT* name_length, SQLCHAR* driver,
                      SQLSMALLINT driver_size, SQLSMALLINT* driver_length);
// The setting `key` of `section` in the driver manager's data source files (ODBC.INI: the
// user's and the system's; ODBCINST.INI: the drivers), as SQLGetPrivateProfileString of the
// installer library gives it: the number of bytes written to `value` (at most `size` - 1, and a
// NUL), 0 when there is none.
int GetPrivateProfileString(const std::string& section, const char* key, char* value, int size,
                            const char* file = "ODBC.INI");

// The connection. DriverConnect passes no window: unixODBC would take a window handle for a
// pointer to its own GUI plug-in record. GetInfoText and GetConnectAttrText are for the
// information types and attributes whose value is a text.
SQLRETURN DriverConnect(SQLHDBC connection, const std::string& text, SQLCHAR* completed,
                        SQLSMALLINT completed_size, SQLSMALLINT* completed_length,
                        SQLUSMALLINT completion);
// The driver manager's own dialog, owned by `window` (a window handle of the system), lets the
// user choose the data source and log on: an empty connection string, SQL_DRIVER_COMPLETE.
// Only for a driver manager that takes a window handle for one (Windows); with no window the
// driver manager prompts nowhere.
SQLRETURN DriverConnectDialog(SQLHDBC connection, void* window, SQLCHAR* completed,
                              SQLSMALLINT completed_size, SQLSMALLINT* completed_length);
SQLRETURN Disconnect(SQLHDBC connection);
SQLRETURN GetInfoText(SQLHDBC connection, SQLUSMALLINT type, SQLCHAR* value, SQLSMALLINT size,
                      SQLSMALLINT* length);
SQLRETURN GetConnectAttrText(SQLHDBC connection, SQLINTEGER attribute, SQLCHAR* value,
                             SQLINTEGER size, SQLINTEGER* length);
// For the information types whose value is an SQLUINTEGER (a bit mask).
SQLRETURN GetInfoMask(SQLHDBC connection, SQLUSMALLINT type, SQLUINTEGER* value);

// Statements. Tables lists every table; Columns the columns of the tables that `table_pattern`
// matches, in any catalog and schema.
SQLRETURN ExecDirect(SQLHSTMT statement, const std::string& text);
// Prepare describes a statement without running it; Execute runs the prepared statement.
SQLRETURN Prepare(SQLHSTMT statement, const std::string& text);
SQLRETURN Execute(SQLHSTMT statement);
// Asks the driver to stop what runs on `statement`; made from a thread other than the one
// that waits for the statement.
SQLRETURN Cancel(SQLHSTMT statement);
SQLRETURN Tables(SQLHSTMT statement);
SQLRETURN Columns(SQLHSTMT statement, std::string_view table_pattern);
SQLRETURN NumResultCols(SQLHSTMT statement, SQLSMALLINT* columns);
SQLRETURN DescribeCol(SQLHSTMT statement, SQLUSMALLINT column, SQLCHAR* name, SQLSMALLINT size,
                      SQLSMALLINT* name_length, SQLSMALLINT* type, SQLULEN* column_size,
                      SQLSMALLINT* decimal_digits, SQLSMALLINT* nullable);
SQLRETURN BindCol(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT c_type, SQLPOINTER buffer,
                  SQLLEN size, SQLLEN* indicator);
SQLRETURN FreeStmt(SQLHSTMT statement, SQLUSMALLINT option);
// Statement attributes whose value is an integer (SQLULEN) or, for SetStmtAttrPointer, an
// address that the driver keeps.
SQLRETURN SetStmtAttrInteger(SQLHSTMT statement, SQLINTEGER attribute, SQLULEN value);
SQLRETURN SetStmtAttrPointer(SQLHSTMT statement, SQLINTEGER attribute, SQLPOINTER value);
SQLRETURN GetStmtAttrInteger(SQLHSTMT statement, SQLINTEGER attribute, SQLULEN* value);
// Positions the cursor on row `row` (from 1) of the rows just fetched (SQL_POSITION).
SQLRETURN SetPos(SQLHSTMT statement, SQLSETPOSIROW row);

// The calls made once per row and once per field: inline, so that the trace costs them no
// more than the test of OdbcTracing when it is off.
void TraceFetch(SQLRETURN rc, SQLHSTMT statement);
void TraceGetData(SQLRETURN rc, SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT c_type,
                  SQLPOINTER buffer, SQLLEN size, const SQLLEN* indicator);

inline SQLRETURN Fetch(SQLHSTMT statement) {
  SQLRETURN rc = SQLFetch(statement);
  if (OdbcTracing) [[unlikely]]
    TraceFetch(rc, statement);
  return rc;
}

inline SQLRETURN GetData(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT c_type,
                         SQLPOINTER buffer, SQLLEN size, SQLLEN* indicator) {
  SQLRETURN rc = SQLGetData(statement, column, c_type, buffer, size, indicator);
  if (OdbcTracing) [[unlikely]]
    TraceGetData(rc, statement, column, c_type, buffer, size, indicator);
  return rc;
}

}  // namespace sql
}  // namespace brackwen

#endif  // BRACKWEN_DATASOURCE_ODBC_CALLS_H_
