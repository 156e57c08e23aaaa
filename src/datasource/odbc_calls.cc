/*
 * Passes calls on to the ODBC driver manager and, while OdbcTracing is true, writes a line about
 * them to standard error. A wrapper makes its ODBC call first and hands the return code to Traced,
 * which gives a TraceLine to the wrapper's lambda, writes it and returns the code unchanged. The
 * lambda adds the arguments in call order and reads output parameters only after a successful
 * call. GetPrivateProfileString builds its own line, and TraceFetch and TraceGetData receive the
 * code of a call already made by the inline functions in the header. The wrappers share no state
 * but OdbcTracing, which they only read.
 */
#include "datasource/odbc_calls.h"

#include <odbcinst.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "datasource/connection_string.h"
#include "datasource/statement.h"

namespace brackwen {
namespace {

// Compares the text, not a number: "0" leaves the trace off, while "00" or "false" turns it on.
bool TraceRequested() {
  const char* value = std::getenv(ODBC_TRACE_VARIABLE);
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

using Names = std::initializer_list<std::pair<long, const char*>>;

// The name of `value` in `names`, or the number.
std::string Named(long value, Names names) {
  // A linear search is enough for these short lists, and the first match wins. The result is a
  // string of its own because the list lives only as long as the call that passes it.
  for (const auto& [number, name] : names) {
    if (number == value) return name;
  }
  return std::to_string(value);
}

// A code outside the list appears as its number, so an unusual driver result is still visible in
// the trace.
std::string ReturnName(SQLRETURN rc) {
  return Named(rc, {{SQL_SUCCESS, "SQL_SUCCESS"},
                    {SQL_SUCCESS_WITH_INFO, "SQL_SUCCESS_WITH_INFO"},
                    {SQL_NO_DATA, "SQL_NO_DATA"},
                    {SQL_ERROR, "SQL_ERROR"},
                    {SQL_INVALID_HANDLE, "SQL_INVALID_HANDLE"},
                    {SQL_STILL_EXECUTING, "SQL_STILL_EXECUTING"},
                    {SQL_NEED_DATA, "SQL_NEED_DATA"}});
}

std::string CTypeName(SQLSMALLINT type) {
  return Named(type, {{SQL_C_CHAR, "SQL_C_CHAR"},
                      {SQL_C_BINARY, "SQL_C_BINARY"},
                      {SQL_C_TYPE_DATE, "SQL_C_TYPE_DATE"}});
}

std::string HandleText(SQLSMALLINT type, SQLHANDLE handle) {
  // Tested before the formatting because what %p prints for a null pointer differs between C
  // libraries.
  if (handle == SQL_NULL_HANDLE) return "null";
  char address[32];
  std::snprintf(address, sizeof address, "%p", handle);
  // The kinds end in a space, so the address can follow directly, as in "stmt 0x55d1c0a4e2b0".
  // Anything that is neither an environment nor a connection is labelled a statement.
  const char* kind = type == SQL_HANDLE_ENV ? "env " : type == SQL_HANDLE_DBC ? "dbc " : "stmt ";
  return kind + std::string(address);
}

// `bytes` in double quotes, printable ASCII as it is, line feed and tab as \n and \t, anything
// else as \xHH.
std::string Quoted(std::string_view bytes) {
  std::string out = "\"";
  // The bytes are taken as unsigned so that those from 0x80 up stay positive. The byte 0xe9 then
  // becomes \xe9; as a negative char it would pass the int argument of snprintf as 0xffffffe9 and
  // not fit the escape.
  for (unsigned char c : bytes) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      // Room for exactly the backslash, the x, two hex digits and the NUL.
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      out += escape;
    }
  }
  return out + "\"";
}

// A terminated text the driver returned in a buffer of `size` bytes.
std::string Returned(const SQLCHAR* buffer, std::size_t size) {
  // Without this, size - 1 would wrap around to the largest size_t and strnlen would have no
  // useful bound.
  if (size == 0) return "\"\"";
  const char* text = reinterpret_cast<const char*>(buffer);
  // The end is found from the terminator, not from the length the driver reports: for a text that
  // was cut, that length is the full one and can exceed the buffer. The bound keeps the search
  // inside the buffer even if no NUL was written.
  return Quoted({text, strnlen(text, size - 1)});
}

// The start of a value that a read delivered into `buffer` (`size` bytes, the terminator
// included), "..." after it when the value goes on.
std::string ValuePrefix(const void* buffer, SQLLEN size, SQLLEN indicator) {
  // Covers negative sizes as well, which would turn into huge numbers in the cast below.
  if (size <= 0) return "\"\"";
  const char* text = static_cast<const char*>(buffer);
  // Looks at one byte more than is shown, which is how a longer value is noticed. With a prefix of
  // 16, a value of 20 bytes in a buffer of 512 stops the search at 17, so 16 are shown and "..."
  // follows.
  const std::size_t delivered = strnlen(
      text, std::min<std::size_t>(static_cast<std::size_t>(size) - 1, TRACE_VALUE_PREFIX + 1));
  const std::size_t shown = std::min(delivered, TRACE_VALUE_PREFIX);
  // The indicator covers what the buffer can't tell: with a buffer of 4 and a value of 10 bytes, 3
  // are delivered and shown, but the indicator 10 is greater than 3. A value with a NUL inside is
  // marked the same way. SQL_NO_TOTAL means the driver doesn't know the length, so the value is
  // marked as possibly going on.
  const bool more = delivered > shown || indicator == SQL_NO_TOTAL ||
                    (indicator >= 0 && static_cast<std::size_t>(indicator) > shown);
  return Quoted({text, shown}) + (more ? "..." : "");
}

// The two negative special values get their names; other indicators are byte counts and stay
// numbers.
std::string Indicator(SQLLEN indicator) {
  return Named(indicator, {{SQL_NULL_DATA, "SQL_NULL_DATA"}, {SQL_NO_TOTAL, "SQL_NO_TOTAL"}});
}

// One line of the trace: the call, its arguments, its result and what it gave back.
class TraceLine {
 public:
  // Keeps the pointer `call` without copying the text, so it must outlive the line. The callers
  // pass string literals.
  TraceLine(const char* call, SQLRETURN rc) : call_(call), rc_(rc) {}

  // True for SQL_SUCCESS and SQL_SUCCESS_WITH_INFO. The describing lambdas ask this before they
  // read an output parameter, since after any other code the driver may have left it unset.
  bool succeeded() const { return SQL_SUCCEEDED(rc_); }
  void Argument(std::string_view text) { Append(arguments_, text); }
  void Output(std::string_view text) { Append(outputs_, text); }

  // Without outputs the arrow is left out, so a failed call ends with the name of its code.
  void Write() const {
    std::string line = "odbc: " + std::string(call_) + "(" + arguments_ + ") = " + ReturnName(rc_);
    if (!outputs_.empty()) line += " -> " + outputs_;
    line += '\n';
    // One write per line, so that lines stay whole between other output.
    std::fwrite(line.data(), 1, line.size(), stderr);
  }

 private:
  // The separator goes before an entry if the list already has one, so no list starts or ends with
  // a comma.
  static void Append(std::string& list, std::string_view text) {
    if (!list.empty()) list += ", ";
    list += text;
  }

  // Not owned.
  const char* call_;
  SQLRETURN rc_;
  std::string arguments_;
  std::string outputs_;
};

// The one wrapper of every call: returns `rc` as it is and, when tracing, writes the line that
// `describe` fills after the call, so that it can show what the call gave back.
template <class Describe>
SQLRETURN Traced(const char* call, SQLRETURN rc, Describe&& describe) {
  // `rc` is an argument, so the ODBC call has already run here whether or not the trace is on. The
  // lambda captures by reference and runs inside this block, so it sees the values the call wrote,
  // even if the lambda object was created before the call was made. With the trace off it never
  // runs and no text is built.
  if (OdbcTracing) [[unlikely]] {
    TraceLine line(call, rc);
    describe(line);
    line.Write();
  }
  return rc;
}

}  // namespace

// Set during the initialization of static objects. Until then it is false, so a call made by the
// constructor of a static object initialized earlier would not be traced.
bool OdbcTracing = TraceRequested();

namespace sql {

SQLRETURN AllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
  return Traced("SQLAllocHandle", SQLAllocHandle(type, input, output), [&](TraceLine& line) {
    line.Argument(Named(type, {{SQL_HANDLE_ENV, "SQL_HANDLE_ENV"},
                               {SQL_HANDLE_DBC, "SQL_HANDLE_DBC"},
                               {SQL_HANDLE_STMT, "SQL_HANDLE_STMT"}}));
    // The type of the input handle follows from the type asked for: a statement is allocated on a
    // connection, a connection on an environment. An environment has no parent, so its null input
    // prints as "null".
    line.Argument(HandleText(type == SQL_HANDLE_STMT ? SQL_HANDLE_DBC : SQL_HANDLE_ENV, input));
    if (line.succeeded()) line.Output(HandleText(type, *output));
  });
}

SQLRETURN FreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
  // The lambda runs after the handle is freed. That works because HandleText formats the pointer
  // value and never follows it.
  return Traced("SQLFreeHandle", SQLFreeHandle(type, handle),
                [&](TraceLine& line) { line.Argument(HandleText(type, handle)); });
}

SQLRETURN SetEnvAttr(SQLHENV environment, SQLINTEGER attribute, SQLPOINTER value,
                     SQLINTEGER length) {
  return Traced(
      "SQLSetEnvAttr", SQLSetEnvAttr(environment, attribute, value, length), [&](TraceLine& line) {
        line.Argument(HandleText(SQL_HANDLE_ENV, environment));
        line.Argument(Named(attribute, {{SQL_ATTR_ODBC_VERSION, "SQL_ATTR_ODBC_VERSION"}}));
        // Integer attributes travel in the pointer argument itself, so the pointer is printed as a
        // number: SQL_OV_ODBC3 appears as 3.
        line.Argument(std::to_string(reinterpret_cast<std::intptr_t>(value)));
      });
}

SQLRETURN GetDiagRec(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, SQLCHAR* state,
                     SQLINTEGER* native, SQLCHAR* message, SQLSMALLINT size, SQLSMALLINT* length) {
  return Traced("SQLGetDiagRec",
                SQLGetDiagRec(type, handle, record, state, native, message, size, length),
                [&](TraceLine& line) {
                  line.Argument(HandleText(type, handle));
                  line.Argument(std::to_string(record));
                  // SQL_NO_DATA, the normal answer when there is no record with this number, also
                  // ends here and gives a line without outputs.
                  if (!line.succeeded()) return;
                  // An SQLSTATE has five characters, and the caller's buffer must hold them and
                  // the NUL.
                  line.Output(Returned(state, 6));
                  line.Output("native " + std::to_string(*native));
                  line.Output(Returned(message, static_cast<std::size_t>(size)));
                });
}

SQLRETURN DataSources(SQLHENV environment, SQLUSMALLINT direction, SQLCHAR* name,
                      SQLSMALLINT name_size, SQLSMALLINT* name_length, SQLCHAR* driver,
                      SQLSMALLINT driver_size, SQLSMALLINT* driver_length) {
  return Traced("SQLDataSources",
                SQLDataSources(environment, direction, name, name_size, name_length, driver,
                               driver_size, driver_length),
                [&](TraceLine& line) {
                  line.Argument(HandleText(SQL_HANDLE_ENV, environment));
                  // Another direction, such as one that lists only user or only system data
                  // sources, appears as its number.
                  line.Argument(Named(direction, {{SQL_FETCH_FIRST, "SQL_FETCH_FIRST"},
                                                  {SQL_FETCH_NEXT, "SQL_FETCH_NEXT"}}));
                  // A listing normally ends with SQL_NO_DATA, and the buffers then hold no new
                  // entry to show.
                  if (!line.succeeded()) return;
                  line.Output(Returned(name, static_cast<std::size_t>(name_size)));
                  line.Output(Returned(driver, static_cast<std::size_t>(driver_size)));
                });
}

int GetPrivateProfileString(const std::string& section, const char* key, char* value, int size,
                            const char* file) {
  // Makes `value` a valid empty text even if the library returns without writing to it.
  if (size > 0) value[0] = '\0';
  const int length = SQLGetPrivateProfileString(section.c_str(), key, "", value, size, file);
  // Traced would take the length for a return code and, for example, name a length of 1
  // SQL_SUCCESS_WITH_INFO. `key` and `file` are read as terminated texts here, so neither may be
  // null.
  if (OdbcTracing) [[unlikely]] {
    // Its result is a length, not a return code.
    const std::string line = "odbc: SQLGetPrivateProfileString(" + Quoted(section) + ", " +
                             Quoted(key) + ", " + Quoted(file) + ") = " + std::to_string(length) +
                             (length > 0 ? " -> " + Quoted(value) : "") + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  return length;
}

SQLRETURN DriverConnect(SQLHDBC connection, const std::string& text, SQLCHAR* completed,
                        SQLSMALLINT completed_size, SQLSMALLINT* completed_length,
                        SQLUSMALLINT completion) {
  // The ODBC prototype takes a non-const pointer for this input text, hence the const_cast.
  // SQL_NTS tells the driver manager to find the end by the NUL that c_str() guarantees.
  SQLRETURN rc = SQLDriverConnect(connection, nullptr,
                                  reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())),
                                  SQL_NTS, completed, completed_size, completed_length, completion);
  // The completed connection string is not shown: it may repeat the password.
  return Traced("SQLDriverConnect", rc, [&](TraceLine& line) {
    line.Argument(HandleText(SQL_HANDLE_DBC, connection));
    // HidePasswords gets the text as it was passed, before Quoted puts backslashes in front of
    // quotes and backslashes.
    line.Argument(Quoted(HidePasswords(text)));
    line.Argument(
        Named(completion, {{SQL_DRIVER_NOPROMPT, "SQL_DRIVER_NOPROMPT"},
                           {SQL_DRIVER_COMPLETE, "SQL_DRIVER_COMPLETE"},
                           {SQL_DRIVER_PROMPT, "SQL_DRIVER_PROMPT"},
                           {SQL_DRIVER_COMPLETE_REQUIRED, "SQL_DRIVER_COMPLETE_REQUIRED"}}));
  });
}

SQLRETURN DriverConnectDialog(SQLHDBC connection, void* window, SQLCHAR* completed,
                              SQLSMALLINT completed_size, SQLSMALLINT* completed_length) {
  // An empty text of length 0 is passed instead of a null pointer. It is an array of its own
  // because the parameter is not const.
  SQLCHAR empty[1] = {0};
  SQLRETURN rc = SQLDriverConnect(connection, static_cast<SQLHWND>(window), empty, 0, completed,
                                  completed_size, completed_length, SQL_DRIVER_COMPLETE);
  // The completed string is left out here too, since it can contain what the user typed in the
  // dialog. The last two arguments of the line are constants that mirror the call above, so a
  // change to one needs a change to the other.
  return Traced("SQLDriverConnect", rc, [&](TraceLine& line) {
    line.Argument(HandleText(SQL_HANDLE_DBC, connection));
    char address[32];
    std::snprintf(address, sizeof address, "%p", window);
    // A window is not an ODBC handle, so HandleText and its labels don't fit.
    line.Argument(window ? "window " + std::string(address) : "no window");
    line.Argument(Quoted(""));
    line.Argument("SQL_DRIVER_COMPLETE");
  });
}

SQLRETURN Disconnect(SQLHDBC connection) {
  return Traced("SQLDisconnect", SQLDisconnect(connection),
                [&](TraceLine& line) { line.Argument(HandleText(SQL_HANDLE_DBC, connection)); });
}

SQLRETURN GetInfoText(SQLHDBC connection, SQLUSMALLINT type, SQLCHAR* value, SQLSMALLINT size,
                      SQLSMALLINT* length) {
  return Traced(
      "SQLGetInfo", SQLGetInfo(connection, type, value, size, length), [&](TraceLine& line) {
        line.Argument(HandleText(SQL_HANDLE_DBC, connection));
        line.Argument(Named(type, {{SQL_IDENTIFIER_QUOTE_CHAR, "SQL_IDENTIFIER_QUOTE_CHAR"},
                                   {SQL_SEARCH_PATTERN_ESCAPE, "SQL_SEARCH_PATTERN_ESCAPE"},
                                   {SQL_DRIVER_NAME, "SQL_DRIVER_NAME"},
                                   {SQL_DBMS_NAME, "SQL_DBMS_NAME"},
                                   {SQL_DRIVER_VER, "SQL_DRIVER_VER"}}));
        // `length` is not read for the trace; the text ends at its NUL.
        if (line.succeeded()) line.Output(Returned(value, static_cast<std::size_t>(size)));
      });
}

SQLRETURN GetConnectAttrText(SQLHDBC connection, SQLINTEGER attribute, SQLCHAR* value,
                             SQLINTEGER size, SQLINTEGER* length) {
  return Traced(
      "SQLGetConnectAttr", SQLGetConnectAttr(connection, attribute, value, size, length),
      [&](TraceLine& line) {
        line.Argument(HandleText(SQL_HANDLE_DBC, connection));
        line.Argument(Named(attribute, {{SQL_ATTR_CURRENT_CATALOG, "SQL_ATTR_CURRENT_CATALOG"}}));
        if (line.succeeded()) line.Output(Returned(value, static_cast<std::size_t>(size)));
      });
}

SQLRETURN GetInfoMask(SQLHDBC connection, SQLUSMALLINT type, SQLUINTEGER* value) {
  // A value of fixed size needs no returned length, hence the nullptr. For an information type of
  // two bytes the driver would fill just part of `value`, so such a type must not be asked for
  // here.
  return Traced("SQLGetInfo", SQLGetInfo(connection, type, value, sizeof *value, nullptr),
                [&](TraceLine& line) {
                  line.Argument(HandleText(SQL_HANDLE_DBC, connection));
                  line.Argument(Named(type, {{SQL_GETDATA_EXTENSIONS, "SQL_GETDATA_EXTENSIONS"}}));
                  if (line.succeeded()) line.Output(std::to_string(*value));
                });
}

SQLRETURN ExecDirect(SQLHSTMT statement, const std::string& text) {
  // The driver reads up to the first NUL in `text`. The trace line shows the whole statement, as
  // TRACE_VALUE_PREFIX limits only values that were read.
  SQLRETURN rc = SQLExecDirect(
      statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS);
  return Traced("SQLExecDirect", rc, [&](TraceLine& line) {
    line.Argument(HandleText(SQL_HANDLE_STMT, statement));
    line.Argument(Quoted(text));
  });
}

SQLRETURN Prepare(SQLHSTMT statement, const std::string& text) {
  // The driver keeps the prepared statement with the handle, which is why Execute needs no text.
  // Its parameters and columns can be asked for in between.
  SQLRETURN rc =
      SQLPrepare(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS);
  return Traced("SQLPrepare", rc, [&](TraceLine& line) {
    line.Argument(HandleText(SQL_HANDLE_STMT, statement));
    line.Argument(Quoted(text));
  });
}

SQLRETURN Execute(SQLHSTMT statement) {
  return Traced("SQLExecute", SQLExecute(statement),
                [&](TraceLine& line) { line.Argument(HandleText(SQL_HANDLE_STMT, statement)); });
}

SQLRETURN Cancel(SQLHSTMT statement) {
  // Can run while another thread waits in a call on the same statement: the trace line is local to
  // this call and OdbcTracing is only read, so the wrapper adds no shared data that would need a
  // lock.
  return Traced("SQLCancel", SQLCancel(statement),
                [&](TraceLine& line) { line.Argument(HandleText(SQL_HANDLE_STMT, statement)); });
}

SQLRETURN Tables(SQLHSTMT statement) {
  // Null for catalog, schema, table and type means no restriction on any of them. The list comes
  // back as a result set on `statement`, to be fetched like that of a query.
  return Traced("SQLTables", SQLTables(statement, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0),
                [&](TraceLine& line) { line.Argument(HandleText(SQL_HANDLE_STMT, statement)); });
}

SQLRETURN Columns(SQLHSTMT statement, std::string_view table_pattern) {
  // A copy, because the parameter is not const and a string_view gives only const access. The
  // length is passed explicitly, so no terminator is relied on.
  std::string pattern(table_pattern);
  // The length must fit an SQLSMALLINT. Without the cap, a pattern of 40000 bytes would be passed
  // as -25536; with it, the driver gets the first 32767 bytes.
  SQLRETURN rc = SQLColumns(
      statement, nullptr, 0, nullptr, 0, reinterpret_cast<SQLCHAR*>(pattern.data()),
      static_cast<SQLSMALLINT>(std::min<std::size_t>(pattern.size(), 32767)), nullptr, 0);
  return Traced("SQLColumns", rc, [&](TraceLine& line) {
    line.Argument(HandleText(SQL_HANDLE_STMT, statement));
    line.Argument("table " + Quoted(pattern));
  });
}

SQLRETURN NumResultCols(SQLHSTMT statement, SQLSMALLINT* columns) {
  return Traced("SQLNumResultCols", SQLNumResultCols(statement, columns), [&](TraceLine& line) {
    line.Argument(HandleText(SQL_HANDLE_STMT, statement));
    // A statement that returns no result set, such as an UPDATE, gives 0 here and still succeeds.
    if (line.succeeded()) line.Output(std::to_string(*columns));
  });
}

SQLRETURN DescribeCol(SQLHSTMT statement, SQLUSMALLINT column, SQLCHAR* name, SQLSMALLINT size,
                      SQLSMALLINT* name_length, SQLSMALLINT* type, SQLULEN* column_size,
                      SQLSMALLINT* decimal_digits, SQLSMALLINT* nullable) {
  return Traced("SQLDescribeCol",
                SQLDescribeCol(statement, column, name, size, name_length, type, column_size,
                               decimal_digits, nullable),
                [&](TraceLine& line) {
                  line.Argument(HandleText(SQL_HANDLE_STMT, statement));
                  line.Argument(std::to_string(column));
                  // After this point the output pointers are followed, so with the trace on none
                  // of them may be null, although ODBC itself lets a caller leave some out.
                  if (!line.succeeded()) return;
                  line.Output(Returned(name, static_cast<std::size_t>(size)));
                  // The number stands beside the name so that a type code peculiar to a driver can
                  // be recognized.
                  line.Output(SqlTypeName(*type) + " (" + std::to_string(*type) + ")");
                  line.Output("size " + std::to_string(*column_size));
                  line.Output("digits " + std::to_string(*decimal_digits));
                  line.Output(Named(*nullable, {{SQL_NO_NULLS, "SQL_NO_NULLS"},
                                                {SQL_NULLABLE, "SQL_NULLABLE"},
                                                {SQL_NULLABLE_UNKNOWN, "SQL_NULLABLE_UNKNOWN"}}));
                });
}

SQLRETURN BindCol(SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT c_type, SQLPOINTER buffer,
                  SQLLEN size, SQLLEN* indicator) {
  // The driver keeps both addresses and writes to them during later fetches, so `buffer` and
  // `indicator` must stay valid until the column is unbound or the statement is freed. Nothing has
  // arrived yet when the line is written, so it has no outputs.
  return Traced("SQLBindCol", SQLBindCol(statement, column, c_type, buffer, size, indicator),
                [&](TraceLine& line) {
                  line.Argument(HandleText(SQL_HANDLE_STMT, statement));
                  line.Argument(std::to_string(column));
                  line.Argument(CTypeName(c_type));
                  line.Argument(std::to_string(size));
                });
}

// Lets Traced write the line for a fetch that has already been made; its return value is not
// needed, since the inline Fetch returns `rc` itself.
void TraceFetch(SQLRETURN rc, SQLHSTMT statement) {
  Traced("SQLFetch", rc,
         [&](TraceLine& line) { line.Argument(HandleText(SQL_HANDLE_STMT, statement)); });
}

void TraceGetData(SQLRETURN rc, SQLHSTMT statement, SQLUSMALLINT column, SQLSMALLINT c_type,
                  SQLPOINTER buffer, SQLLEN size, const SQLLEN* indicator) {
  Traced("SQLGetData", rc, [&](TraceLine& line) {
    line.Argument(HandleText(SQL_HANDLE_STMT, statement));
    line.Argument(std::to_string(column));
    line.Argument(CTypeName(c_type));
    line.Argument(std::to_string(size));
    // SQL_NO_DATA, which the driver returns once a value has been read to its end, stops here as
    // well.
    if (!line.succeeded()) return;
    // For a long value read in parts, the indicator is what was left before this call, if the
    // driver knows it. With a buffer of 512, a text of 1000 bytes gives 1000 and then 489, because
    // 511 bytes and a NUL fit the first time.
    line.Output(Indicator(*indicator));
    // A null value puts nothing in the buffer, and binary data and dates are not terminated texts
    // that ValuePrefix could read. For these the line shows just the indicator.
    if (*indicator != SQL_NULL_DATA && c_type == SQL_C_CHAR) {
      line.Output(ValuePrefix(buffer, size, *indicator));
    }
  });
}

SQLRETURN FreeStmt(SQLHSTMT statement, SQLUSMALLINT option) {
  return Traced("SQLFreeStmt", SQLFreeStmt(statement, option), [&](TraceLine& line) {
    line.Argument(HandleText(SQL_HANDLE_STMT, statement));
    // SQL_CLOSE ends the cursor but keeps the column bindings and the prepared statement;
    // SQL_UNBIND releases the bindings.
    line.Argument(Named(option, {{SQL_CLOSE, "SQL_CLOSE"},
                                 {SQL_UNBIND, "SQL_UNBIND"},
                                 {SQL_RESET_PARAMS, "SQL_RESET_PARAMS"}}));
  });
}

// Used by the three attribute functions below, so a name added here appears in all their lines.
static std::string StmtAttrName(SQLINTEGER attribute) {
  return Named(attribute, {{SQL_ATTR_ROW_ARRAY_SIZE, "SQL_ATTR_ROW_ARRAY_SIZE"},
                           {SQL_ATTR_ROW_BIND_TYPE, "SQL_ATTR_ROW_BIND_TYPE"},
                           {SQL_ATTR_ROWS_FETCHED_PTR, "SQL_ATTR_ROWS_FETCHED_PTR"},
                           {SQL_ATTR_ROW_STATUS_PTR, "SQL_ATTR_ROW_STATUS_PTR"},
                           {SQL_ATTR_CURSOR_TYPE, "SQL_ATTR_CURSOR_TYPE"}});
}

SQLRETURN SetStmtAttrInteger(SQLHSTMT statement, SQLINTEGER attribute, SQLULEN value) {
  // The pointer argument carries the number itself, so a row array size of 100 is passed as the
  // address 100 and never followed. The length is ignored for integer attributes. A driver may
  // replace the value by one it supports and return SQL_SUCCESS_WITH_INFO; GetStmtAttrInteger then
  // tells which.
  return Traced("SQLSetStmtAttr",
                SQLSetStmtAttr(statement, attribute, reinterpret_cast<SQLPOINTER>(value), 0),
                [&](TraceLine& line) {
                  line.Argument(HandleText(SQL_HANDLE_STMT, statement));
                  line.Argument(StmtAttrName(attribute));
                  line.Argument(std::to_string(value));
                });
}

SQLRETURN SetStmtAttrPointer(SQLHSTMT statement, SQLINTEGER attribute, SQLPOINTER value) {
  // The driver stores the address and writes there during later fetches, so its target must live
  // until the attribute is changed or the statement freed. Null takes the address away.
  return Traced("SQLSetStmtAttr", SQLSetStmtAttr(statement, attribute, value, 0),
                [&](TraceLine& line) {
                  line.Argument(HandleText(SQL_HANDLE_STMT, statement));
                  line.Argument(StmtAttrName(attribute));
                  line.Argument(value == nullptr ? "null" : "address");
                });
}

SQLRETURN GetStmtAttrInteger(SQLHSTMT statement, SQLINTEGER attribute, SQLULEN* value) {
  // Here `value` is a real address that the driver fills, unlike in SetStmtAttrInteger. An integer
  // needs neither a buffer length nor a returned length.
  return Traced("SQLGetStmtAttr", SQLGetStmtAttr(statement, attribute, value, 0, nullptr),
                [&](TraceLine& line) {
                  line.Argument(HandleText(SQL_HANDLE_STMT, statement));
                  line.Argument(StmtAttrName(attribute));
                  if (line.succeeded()) line.Output(std::to_string(*value));
                });
}

SQLRETURN SetPos(SQLHSTMT statement, SQLSETPOSIROW row) {
  // Needed before GetData when a fetch brought several rows, since GetData reads from the current
  // row. The lock state of the row is left as it is.
  return Traced("SQLSetPos", SQLSetPos(statement, row, SQL_POSITION, SQL_LOCK_NO_CHANGE),
                [&](TraceLine& line) {
                  line.Argument(HandleText(SQL_HANDLE_STMT, statement));
                  line.Argument(std::to_string(row));
                  line.Argument("SQL_POSITION");
                });
}

}  // namespace sql
}  // namespace brackwen
