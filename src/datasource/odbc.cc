#include "datasource/odbc.h"

#include "datasource/odbc_calls.h"
#include "diag/fatal.h"
#include "diag/interrupt.h"
#include "diag/visible_text.h"

namespace brackwen {

void OdbcHandle::Free() {
  if (handle_ != SQL_NULL_HANDLE) {
    sql::FreeHandle(type_, handle_);
    handle_ = SQL_NULL_HANDLE;
  }
}

OdbcHandles::~OdbcHandles() { CloseDataSource(*this); }

bool FirstDiagnostic(short type, void* handle, std::string& state, std::string& message) {
  if (handle == SQL_NULL_HANDLE) return false;
  SQLCHAR sqlstate[6] = {};
  SQLINTEGER native = 0;
  SQLCHAR text[5000];
  SQLSMALLINT length = 0;
  SQLRETURN rc = sql::GetDiagRec(type, handle, 1, sqlstate, &native, text, sizeof text, &length);
  if (!OdbcSucceeded(rc)) return false;
  if (length < 0) length = 0;
  if (length > 4999) length = 4999;
  state.assign(reinterpret_cast<char*>(sqlstate), 5);
  state.resize(state.find('\0') == std::string::npos ? 5 : state.find('\0'));
  message.assign(reinterpret_cast<char*>(text), length);
  return true;
}

void CheckOdbc(RunState& run, OdbcReturn rc, const OdbcHandle& handle, std::string_view activity) {
  if (OdbcSucceeded(rc)) return;
  // A driver may give up a call that an interrupt broke off: the interrupt is what happened.
  CheckInterrupt(run.ui);
  std::string state, message;
  if (FirstDiagnostic(handle.type(), handle.get(), state, message)) {
    // The driver's text may quote values and names from the database.
    run.ui.Tell(Subject{}, "ODBC Error (State " + VisibleText(state) + ")", VisibleLines(message),
                Icon::kError);
  } else {
    run.ui.Tell(Subject{}, "ODBC Error",
                "Error while " + std::string(activity) + "\n(no details available)", Icon::kError);
  }
  throw FatalExit(1);
}

void CloseDataSource(OdbcHandles& odbc) {
  if (odbc.Connected) {
    sql::Disconnect(odbc.ConnectionHandle.get());
    odbc.Connected = false;
  }
  odbc.ConnectionHandle.Free();
  odbc.EnvironmentHandle.Free();
}

}  // namespace brackwen
