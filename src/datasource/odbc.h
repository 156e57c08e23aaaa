// The one gateway to ODBC: owners of the handles and the rule by which every result is judged.
//
// This header, and every header of this folder built on it, names no ODBC type, so the layers
// above need no ODBC header. Only the .cc files of this folder see the ODBC headers, through
// datasource/odbc_calls.h, which makes every ODBC call of the program.
#ifndef BRACKWEN_DATASOURCE_ODBC_H_
#define BRACKWEN_DATASOURCE_ODBC_H_

#include <optional>
#include <string>
#include <string_view>

#include "diag/run_state.h"

namespace brackwen {

// An ODBC return code (SQLRETURN): 0 SQL_SUCCESS, 1 SQL_SUCCESS_WITH_INFO, 100 SQL_NO_DATA,
// -1 SQL_ERROR, and so on.
using OdbcReturn = short;

// The ODBC handle types, numbered as SQL_HANDLE_ENV, SQL_HANDLE_DBC and SQL_HANDLE_STMT.
inline constexpr short ODBC_HANDLE_ENV = 1;
inline constexpr short ODBC_HANDLE_DBC = 2;
inline constexpr short ODBC_HANDLE_STMT = 3;

// Owns one ODBC handle (an SQLHANDLE, which is a pointer). Freeing never throws and never
// reports.
class OdbcHandle {
 public:
  explicit OdbcHandle(short type) : type_(type) {}
  OdbcHandle(const OdbcHandle&) = delete;
  OdbcHandle& operator=(const OdbcHandle&) = delete;
  ~OdbcHandle() { Free(); }

  short type() const { return type_; }
  void* get() const { return handle_; }
  void** out() { return &handle_; }  // for SQLAllocHandle; the handle must be free
  explicit operator bool() const { return handle_ != nullptr; }
  void Free();
  // Forgets the handle without freeing it, for one that went with its parent (the statements
  // of a connection that was closed).
  void Abandon() { handle_ = nullptr; }

 private:
  short type_;
  void* handle_ = nullptr;
};

// What the connected driver says of itself, read once when the connection is made.
struct DriverFacts {
  std::string name;            // SQL_DRIVER_NAME: its library's file name, "psqlodbca.so"
  std::string version;         // SQL_DRIVER_VER: "13.02.0000"; empty when the driver does not tell
  std::string dbms;            // SQL_DBMS_NAME: "PostgreSQL", "MariaDB", "SQLite"
  bool getdata_bound = false;  // SQLGetData reads bound columns too (SQL_GD_BOUND)
  bool getdata_block = false;  // ... and columns of a row of a block (SQL_GD_BLOCK)
  // psqlODBC's UseDeclareFetch as its completed connection string gives it; nothing for
  // other drivers, and when it is missing.
  std::optional<bool> declare_fetch;
};

// The drivers whose ways the import knows, by SQL_DRIVER_NAME.
enum class DriverFamily { kOther, kSqlite, kPostgresql, kMariadb };
DriverFamily FamilyOf(const DriverFacts& driver);

// Whether a version text of dot-separated numbers ("03.01.0015") is below `major.minor.patch`;
// false when it does not start with a number.
bool VersionBelow(std::string_view version, int major, int minor, int patch);

// The environment and the connection of an import. Statements (OdbcStatement) have handles of
// their own, each freed before the connection closes.
struct OdbcHandles {
  OdbcHandle EnvironmentHandle{ODBC_HANDLE_ENV};
  OdbcHandle ConnectionHandle{ODBC_HANDLE_DBC};
  bool Connected = false;
  // The quote that goes around table and column names; a space means none.
  char IdentifierQuote = '"';
  DriverFacts Driver;
  // Whether the user has been told that this driver holds a whole result in memory: once per
  // connection, though a preview runs the statement before the import does.
  bool whole_result_told = false;
  // Whether the session was made read-only when it connected (MakeReadOnly), so that no statement
  // can change the data source; and whether the user has been told that it could not be.
  bool read_only = false;
  bool not_read_only_told = false;
  // Whether the connection string held a password or the user typed one at the prompt: a
  // command that repeats the run leaves it out (BRACKWEN_PASSWORD gives it).
  bool password_given = false;
  // Whether the connection's statements stop at an interrupt by themselves and must not be
  // cancelled from another thread: SQLite's, where its library is configured for one reader per
  // connection (ConfigureSqliteLibrary; or, should its handler be missing, that must wait).
  bool stops_on_interrupt = false;

  ~OdbcHandles();  // closes whatever is still open, in the order CloseDataSource uses
};

// SQL_SUCCESS or SQL_SUCCESS_WITH_INFO.
inline bool OdbcSucceeded(OdbcReturn rc) { return rc == 0 || rc == 1; }

// The first diagnostic record of `handle` (of ODBC handle type `type`): SQLSTATE and message.
// False when there is none.
bool FirstDiagnostic(short type, void* handle, std::string& state, std::string& message);

// Judges the return code of the call just made on `handle`. Success and success with info
// pass silently. Anything else (SQL_NO_DATA included) shows the first diagnostic in a box
// captioned "ODBC Error (State XXXXX)", or "Error while <activity>\n(no details available)"
// captioned "ODBC Error" when there is none, and throws FatalExit.
void CheckOdbc(RunState& run, OdbcReturn rc, const OdbcHandle& handle, std::string_view activity);

// Disconnects, frees the connection and the environment; checks nothing.
void CloseDataSource(OdbcHandles& odbc);

}  // namespace brackwen

#endif  // BRACKWEN_DATASOURCE_ODBC_H_
