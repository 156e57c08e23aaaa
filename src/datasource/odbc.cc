/*
 * Owns the release of ODBC handles and turns failed return codes into a message and an exit.
 * CheckOdbc lets success pass; otherwise an interrupt goes first, then the driver's own
 * diagnostic, then a general text, and FatalExit ends the run. An explicit close and the
 * destructor of OdbcHandles share CloseDataSource, which may run twice because freeing clears each
 * handle and disconnecting clears Connected. The remaining functions tell drivers apart by library
 * name and version.
 */
#include "datasource/odbc.h"

#include <algorithm>
#include <cctype>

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

DriverFamily FamilyOf(const DriverFacts& driver) {
  std::string name;
  for (char c : driver.name) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name.find("sqlite") != std::string::npos) return DriverFamily::kSqlite;
  if (name.find("psqlodbc") != std::string::npos) return DriverFamily::kPostgresql;
  if (name.find("maodbc") != std::string::npos) return DriverFamily::kMariadb;
  return DriverFamily::kOther;
}

// Parts compare as numbers, the first difference deciding: "3.10" is not below 3.9.0, because 10
// is above 9, and "3" equals 3.0.0.
bool VersionBelow(std::string_view version, int major, int minor, int patch) {
  const int wanted[] = {major, minor, patch};
  std::size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    const bool number =
        at < version.size() && std::isdigit(static_cast<unsigned char>(version[at]));
    if (!number && i == 0) return false;
    long part = 0;  // a missing part counts as 0
    while (at < version.size() && std::isdigit(static_cast<unsigned char>(version[at]))) {
      // The cap at each digit keeps a long run of digits from overflowing.
      part = std::min(part * 10 + (version[at++] - '0'), 1000000L);
    }
    if (part != wanted[i]) return part < wanted[i];
    if (at < version.size() && version[at] == '.') ++at;
  }
  return false;
}

bool FirstDiagnostic(short type, void* handle, std::string& state, std::string& message) {
  if (handle == SQL_NULL_HANDLE) return false;
  SQLCHAR sqlstate[6] = {};
  SQLINTEGER native = 0;
  SQLCHAR text[5000];
  SQLSMALLINT length = 0;
  SQLRETURN rc = sql::GetDiagRec(type, handle, 1, sqlstate, &native, text, sizeof text, &length);
  if (!OdbcSucceeded(rc)) return false;
  if (length < 0) length = 0;
  // ODBC gives the length of the whole message even when it was cut to fit, so the length is held
  // to what the buffer has beside its terminator.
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

// The order matters: ODBC frees a connection only once it is disconnected, and an environment only
// once its connections are gone.
void CloseDataSource(OdbcHandles& odbc) {
  if (odbc.Connected) {
    sql::Disconnect(odbc.ConnectionHandle.get());
    odbc.Connected = false;
  }
  odbc.ConnectionHandle.Free();
  odbc.EnvironmentHandle.Free();
}

}  // namespace brackwen
