// The one gateway to ODBC: owners of the handles and the rule by which every result is judged.
#ifndef BRACKWEN_DATASOURCE_ODBC_H_
#define BRACKWEN_DATASOURCE_ODBC_H_

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <string_view>

#include "diag/run_state.h"

namespace brackwen {

// Owns one ODBC handle. Freeing never throws and never reports.
class OdbcHandle {
 public:
  explicit OdbcHandle(SQLSMALLINT type) : type_(type) {}
  OdbcHandle(const OdbcHandle&) = delete;
  OdbcHandle& operator=(const OdbcHandle&) = delete;
  ~OdbcHandle() { Free(); }

  SQLSMALLINT type() const { return type_; }
  SQLHANDLE get() const { return handle_; }
  SQLHANDLE* out() { return &handle_; }  // for SQLAllocHandle; the handle must be free
  explicit operator bool() const { return handle_ != SQL_NULL_HANDLE; }
  void Free();

 private:
  SQLSMALLINT type_;
  SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

// The environment, the connection and the one statement of an import.
struct OdbcHandles {
  OdbcHandle EnvironmentHandle{SQL_HANDLE_ENV};
  OdbcHandle ConnectionHandle{SQL_HANDLE_DBC};
  OdbcHandle StatementHandle{SQL_HANDLE_STMT};
  bool Connected = false;
  // The quote that goes around table and column names; a space means none.
  char IdentifierQuote = '"';

  ~OdbcHandles();  // closes whatever is still open, in the order CloseDataSource uses
};

inline bool OdbcSucceeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// The first diagnostic record of `handle`: SQLSTATE and message. False when there is none.
bool FirstDiagnostic(SQLSMALLINT type, SQLHANDLE handle, std::string& state, std::string& message);

// Judges the return code of the call just made on `handle`. Success and success with info
// pass silently. Anything else (SQL_NO_DATA included) shows the first diagnostic in a box
// captioned "ODBC Error (State XXXXX)", or "Error while <activity>\n(no details available)"
// captioned "ODBC Error" when there is none, and throws FatalExit.
void CheckOdbc(RunState& run, SQLRETURN rc, const OdbcHandle& handle, std::string_view activity);

// Frees the statement, disconnects, frees the connection and the environment; checks nothing.
void CloseDataSource(OdbcHandles& odbc);

}  // namespace brackwen

#endif  // BRACKWEN_DATASOURCE_ODBC_H_
