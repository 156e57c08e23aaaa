#include "datasource/connect.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "datasource/connection_string.h"
#include "datasource/odbc_calls.h"
#include "datasource/sqlite_library.h"
#include "diag/fatal.h"
#include "diag/interrupt.h"
#include "diag/visible_text.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace brackwen {
namespace {

SQLRETURN SetOdbc3(const OdbcHandle& environment) {
  return sql::SetEnvAttr(environment.get(), SQL_ATTR_ODBC_VERSION,
                         reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), SQL_IS_UINTEGER);
}

void AllocateConnection(RunState& run, OdbcHandles& odbc) {
  CloseDataSource(odbc);
  odbc.IdentifierQuote = '"';
  odbc.Driver = DriverFacts{};
  odbc.stops_on_interrupt = false;
  SQLRETURN rc = sql::AllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, odbc.EnvironmentHandle.out());
  CheckOdbc(run, rc, odbc.EnvironmentHandle, "allocating environment handle");
  rc = SetOdbc3(odbc.EnvironmentHandle);
  CheckOdbc(run, rc, odbc.EnvironmentHandle, "setting ODBC 3.x environment");
  // A failed allocation leaves the connection handle null, so its check has no diagnostic.
  rc = sql::AllocHandle(SQL_HANDLE_DBC, odbc.EnvironmentHandle.get(), odbc.ConnectionHandle.out());
  CheckOdbc(run, rc, odbc.ConnectionHandle, "allocating connection handle");
}

// Whether the driver manager has said that it has no data source dialog to show.
bool g_no_driver_dialog = false;

// psqlODBC's UseDeclareFetch in a completed connection string: off only when it is "0".
std::optional<bool> DeclareFetchOf(std::string_view completed) {
  const std::optional<std::string> value = AttributeValue(completed, "UseDeclareFetch");
  if (!value) return std::nullopt;
  return *value != "0";
}

// Unchecked: what a driver cannot tell stays empty or false.
void ReadDriverFacts(OdbcHandles& odbc) {
  auto text = [&](SQLUSMALLINT type) {
    SQLCHAR value[256] = {};
    SQLSMALLINT length = 0;
    if (!OdbcSucceeded(
            sql::GetInfoText(odbc.ConnectionHandle.get(), type, value, sizeof value, &length))) {
      return std::string();
    }
    return std::string(reinterpret_cast<char*>(value),
                       strnlen(reinterpret_cast<char*>(value), sizeof value - 1));
  };
  odbc.Driver.name = text(SQL_DRIVER_NAME);
  odbc.Driver.dbms = text(SQL_DBMS_NAME);
  odbc.Driver.version = text(SQL_DRIVER_VER);
  SQLUINTEGER extensions = 0;
  if (OdbcSucceeded(
          sql::GetInfoMask(odbc.ConnectionHandle.get(), SQL_GETDATA_EXTENSIONS, &extensions))) {
    odbc.Driver.getdata_bound = (extensions & SQL_GD_BOUND) != 0;
    odbc.Driver.getdata_block = (extensions & SQL_GD_BLOCK) != 0;
  }
  if (FamilyOf(odbc.Driver) != DriverFamily::kPostgresql) odbc.Driver.declare_fetch.reset();
}

// Makes the session read-only (ReadOnlyStatement) and notes whether it is. Unchecked: a
// session that cannot be made so is told before a statement of the user's runs.
void MakeReadOnly(OdbcHandles& odbc) {
  odbc.read_only = false;
  const std::string statement = ReadOnlyStatement(odbc.Driver.dbms);
  if (statement.empty()) return;
  OdbcHandle handle(SQL_HANDLE_STMT);
  if (!OdbcSucceeded(sql::AllocHandle(SQL_HANDLE_STMT, odbc.ConnectionHandle.get(), handle.out())))
    return;
  odbc.read_only = OdbcSucceeded(sql::ExecDirect(handle.get(), statement));
}

// The buffer of the connection string that the driver manager completes, which may repeat the
// password: wiped when it goes.
struct CompletedConnection {
  SQLCHAR text[5000];
  SQLSMALLINT length = 0;
  ~CompletedConnection() {
    volatile SQLCHAR* wipe = text;
    for (std::size_t i = 0; i < sizeof text; ++i) wipe[i] = 0;
  }
};

// The connection stands: learns the identifier quote and the driver's facts from the driver and
// from the completed connection string. Unchecked: a driver that cannot tell keeps the double
// quote.
void Connected(OdbcHandles& odbc, const CompletedConnection& completed, long watched_before) {
  odbc.stops_on_interrupt = SqliteConnectionsWatched() != watched_before;
  odbc.Driver.declare_fetch =
      DeclareFetchOf({reinterpret_cast<const char*>(completed.text),
                      static_cast<std::size_t>(std::clamp<SQLSMALLINT>(
                          completed.length, 0, sizeof completed.text - 1))});
  odbc.Connected = true;
  SQLCHAR quote[3] = {};
  SQLSMALLINT quote_length = 0;
  SQLRETURN info = sql::GetInfoText(odbc.ConnectionHandle.get(), SQL_IDENTIFIER_QUOTE_CHAR, quote,
                                    sizeof quote, &quote_length);
  if (OdbcSucceeded(info) && quote[0] != '\0') odbc.IdentifierQuote = static_cast<char>(quote[0]);
  ReadDriverFacts(odbc);
  // Not safe to cancel from outside either (SqliteUnwatched): an interrupt waits for its step.
  if (FamilyOf(odbc.Driver) == DriverFamily::kSqlite && SqliteUnwatched()) {
    odbc.stops_on_interrupt = true;
  }
  MakeReadOnly(odbc);
}

// Connects to `connection` (no prompting, no window: unixODBC would take a window handle for a
// pointer to its own GUI plug-in record) and learns the identifier quote. The diagnostics of a
// failure stay on the connection handle.
SQLRETURN DriverConnect(OdbcHandles& odbc, const std::string& connection) {
  CompletedConnection completed;
  const long watched = SqliteConnectionsWatched();
  SQLRETURN rc = sql::DriverConnect(odbc.ConnectionHandle.get(), connection, completed.text,
                                    sizeof completed.text, &completed.length, SQL_DRIVER_NOPROMPT);
  if (OdbcSucceeded(rc)) Connected(odbc, completed, watched);
  return rc;
}

// The driver manager's own dialog, owned by `window`, chooses the data source and logs on.
// False, with nothing shown, when the driver manager says it has no dialog: no data source and
// no default driver (IM002), dialogs not allowed (IM007), the dialog failed (IM008).
bool ConnectThroughDriverDialog(RunState& run, OdbcHandles& odbc, void* window) {
  AllocateConnection(run, odbc);
  CompletedConnection completed;
  const long watched = SqliteConnectionsWatched();
  SQLRETURN rc = sql::DriverConnectDialog(odbc.ConnectionHandle.get(), window, completed.text,
                                          sizeof completed.text, &completed.length);
  std::string state, message;
  if (!OdbcSucceeded(rc) && rc != SQL_NO_DATA &&
      FirstDiagnostic(SQL_HANDLE_DBC, odbc.ConnectionHandle.get(), state, message) &&
      (state == "IM002" || state == "IM007" || state == "IM008")) {
    g_no_driver_dialog = true;
    CloseDataSource(odbc);
    return false;
  }
  if (rc == SQL_NO_DATA) EndCancelled(run.ui);  // the user cancelled the dialog
  CheckOdbc(run, rc, odbc.ConnectionHandle, "connecting to data source");
  Connected(odbc, completed, watched);
  return true;
}

// Connects with the password from the environment when the connection string gives none, and
// asks the user for it once when the data source refuses the connection for want of it.
void ConnectWithPassword(RunState& run, OdbcHandles& odbc, const std::string& connection) {
  std::string attempt;
  odbc.password_given = HasPassword(connection);
  const char* from_environment = std::getenv(PASSWORD_VARIABLE);
  if (from_environment && *from_environment != '\0' && !HasPassword(connection)) {
    attempt = WithPassword(connection, from_environment);
  }
  // The refusal of a password from the environment says so: the user did not type it.
  const std::string refused_from_environment =
      attempt.empty() ? ""
                      : "The password in " + std::string(PASSWORD_VARIABLE) + " was refused:\n";
  SQLRETURN rc = DriverConnect(odbc, attempt.empty() ? connection : attempt);
  std::string state, message;
  if (!OdbcSucceeded(rc) &&
      FirstDiagnostic(SQL_HANDLE_DBC, odbc.ConnectionHandle.get(), state, message) &&
      IsPasswordRefusal(state, message)) {
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
      message.pop_back();
    }
    Subject subject{.topic = Topic::kPassword};
    std::optional<std::string> password = run.ui.AskPassword(
        subject, "Password",
        refused_from_environment + message + "\nType the password to try again.");
    if (password) {
      odbc.password_given = true;
      WipeSecret(attempt);
      attempt = WithPassword(connection, *password);
      WipeSecret(*password);
      rc = DriverConnect(odbc, attempt);
    } else if (!refused_from_environment.empty()) {
      WipeSecret(attempt);
      run.ui.Tell(Subject{}, "ODBC Error (State " + VisibleText(state) + ")",
                  refused_from_environment + VisibleLines(message), Icon::kError);
      throw FatalExit(1);
    }
  }
  WipeSecret(attempt);
  CheckOdbc(run, rc, odbc.ConnectionHandle, "connecting to data source");
}

// An SQLite database is a file that must exist: the driver, told not to create one, would only
// say "connect failed".
void RefuseMissingSqliteFile(RunState& run, const std::string& path) {
  int error = 0;
  const FileKind kind = KindOf(path, error);
  if (kind == FileKind::kFile) return;
  std::string why;
  if (kind == FileKind::kFolder) {
    why = "is a folder, not a database file.";
  } else if (error == ENOENT || error == ENOTDIR) {
    why = "does not exist.";
  } else if (error != 0) {
    why = "cannot be read: " + SystemErrorText(error) + ".";
  } else {
    why = "is not a database file.";
  }
  run.ui.Tell(
      Subject{}, "ODBC Error",
      "The SQLite database file " + VisibleText(path) + " " + why + "\nNo file was created.",
      Icon::kError);
  throw FatalExit(1);
}

}  // namespace

std::string ReadOnlyStatement(std::string_view dbms) {
  std::string name;
  for (char c : dbms) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name.find("sqlite") != std::string::npos) return "PRAGMA query_only = 1";
  if (name.find("postgres") != std::string::npos) {
    return "SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY";
  }
  if (name.find("mariadb") != std::string::npos || name.find("mysql") != std::string::npos) {
    return "SET SESSION TRANSACTION READ ONLY";
  }
  return {};
}

bool IsPasswordRefusal(std::string_view state, std::string_view message) {
  // Class 28 is "invalid authorization specification" (MariaDB: 28000). psqlODBC reports every
  // failed connection as 08001 with the server's or libpq's message.
  return state.starts_with("28") ||
         message.find("no password supplied") != std::string_view::npos ||
         message.find("password authentication failed") != std::string_view::npos;
}

void ConnectDataSource(RunState& run, OdbcHandles& odbc, const std::string& connection) {
  ConfigureSqliteLibrary(connection);
  AllocateConnection(run, odbc);
  ConnectWithPassword(run, odbc, connection);
}

bool DriverDialogAvailable() { return !g_no_driver_dialog; }

bool ConnectDataSource(RunState& run, OdbcHandles& odbc, const DataSourceChoice& choice) {
  if (choice.kind == DataSourceChoice::kDriverDialog) {
    // Offered again where the driver manager has said it has none: nothing is left to ask.
    if (!DriverDialogAvailable()) EndWithoutDataSource(run);
    return ConnectThroughDriverDialog(run, odbc, choice.dialog_owner);
  }
  if (choice.kind == DataSourceChoice::kSqliteFile) RefuseMissingSqliteFile(run, choice.text);
  std::string connection = ConnectionStringOf(choice);
  struct Wipe {
    std::string& text;
    ~Wipe() { WipeSecret(text); }  // the choice may hold a password
  } wipe{connection};
  ConnectDataSource(run, odbc, connection);
  return true;
}

void EndWithoutDataSource(RunState& run) {
  // As a connection that returned SQL_NO_DATA without a diagnostic.
  CheckOdbc(run, SQL_NO_DATA, OdbcHandle(SQL_HANDLE_DBC), "connecting to data source");
  throw FatalExit(1);
}

std::vector<DataSourceEntry> ListDataSources(std::string* failure) {
  std::vector<DataSourceEntry> sources;
  OdbcHandle environment(SQL_HANDLE_ENV);
  // Says what went wrong on `handle`, and returns what was listed before.
  auto failed = [&](const OdbcHandle& handle) {
    if (failure == nullptr) return sources;
    std::string state, message;
    if (FirstDiagnostic(handle.type(), handle.get(), state, message)) {
      *failure = message + " (State " + state + ")";
    } else {
      *failure = "(no details available)";
    }
    return sources;
  };
  if (failure) failure->clear();
  if (!OdbcSucceeded(sql::AllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, environment.out())) ||
      !OdbcSucceeded(SetOdbc3(environment))) {
    return failed(environment);
  }
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  for (;;) {
    SQLCHAR name[1024];
    SQLCHAR driver[1024];
    SQLSMALLINT name_length = 0;
    SQLSMALLINT driver_length = 0;
    SQLRETURN rc = sql::DataSources(environment.get(), direction, name, sizeof name, &name_length,
                                    driver, sizeof driver, &driver_length);
    if (rc == SQL_NO_DATA) break;
    if (!OdbcSucceeded(rc)) return failed(environment);
    DataSourceEntry entry{reinterpret_cast<char*>(name), reinterpret_cast<char*>(driver), {}};
    char description[1024];
    if (sql::GetPrivateProfileString(entry.name, "Description", description, sizeof description) >
        0) {
      entry.description = description;
    }
    sources.push_back(std::move(entry));
    direction = SQL_FETCH_NEXT;
  }
  return sources;
}

}  // namespace brackwen
