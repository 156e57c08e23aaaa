// fetch_study: how fast each way of fetching a result through ODBC is, and what each driver does
// with row arrays, long values and SQLSetPos. Not part of brackwen; bench/study.sh builds it
// with g++ against unixODBC and runs it.
//
//   fetch_study fetch CONNECT SELECT METHOD OUT
//     Runs SELECT and writes every row as a data file line to OUT, checking and escaping each
//     field roughly as an import does (NULL or empty: "?"; numbers read with strtod; dates cut
//     to 10 characters; other text escaped), through a 1 MB buffer. METHOD:
//       getdata      column 1 bound to a 10000-byte buffer, the others read into it with
//                    SQLGetData (what the import does today)
//       block:N      every column bound as text in column-wise arrays of N rows, each buffer
//                    sized from SQLDescribeCol
//       block:N:full  the same with every buffer 10000 bytes, so that a longer value arrives
//                    cut as it does today and is never read again
//       thread:N[:full]  the same, with a second thread that fetches the next block into a second
//                    set of buffers while the first thread writes the last one
//     A value longer than a buffer smaller than 10000 bytes is read whole (up to 9999 bytes)
//     with SQLSetPos and SQLGetData. Prints "rows R long L bad B execute S" on standard output
//     (L: values read again; B: values that failed their check).
//
//   fetch_study facts CONNECT [SELECT]
//     Prints "key<TAB>value" lines: the driver's name and version, its SQLGetData extensions,
//     what a block fetch says about values longer than their buffers, whether SQLSetPos and
//     SQLGetData then read such a value, the output connection string (password hidden), and
//     how SELECT's columns are described. Uses a temporary table of its own.
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr SQLLEN FIELD_SIZE = 10000;  // the import's field buffer: at most 9999 bytes a value

[[noreturn]] void Fail(const std::string& text) {
  std::fprintf(stderr, "fetch_study: %s\n", text.c_str());
  std::exit(1);
}

// The first diagnostic record of a handle as "STATE native message", or "" when there is none.
std::string Diagnostic(SQLSMALLINT type, SQLHANDLE handle) {
  SQLCHAR state[6] = {0}, text[1024] = {0};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  if (!SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length)))
    return "";
  return std::string(reinterpret_cast<char*>(state)) + " " + std::to_string(native) + " " +
         reinterpret_cast<char*>(text);
}

void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const char* what) {
  if (!SQL_SUCCEEDED(rc))
    Fail(std::string(what) + " returned " + std::to_string(rc) + ": " + Diagnostic(type, handle));
}

// The return code as text, with the first diagnostic where there is one.
std::string Outcome(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle) {
  std::string text = rc == SQL_SUCCESS             ? "SUCCESS"
                     : rc == SQL_SUCCESS_WITH_INFO ? "SUCCESS_WITH_INFO"
                     : rc == SQL_NO_DATA           ? "NO_DATA"
                     : rc == SQL_ERROR             ? "ERROR"
                                                   : std::to_string(rc);
  if (rc != SQL_SUCCESS && rc != SQL_NO_DATA) {
    std::string diagnostic = Diagnostic(type, handle);
    if (!diagnostic.empty()) text += " (" + diagnostic + ")";
  }
  return text;
}

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Connection {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  std::string out;  // the driver's output connection string

  explicit Connection(const std::string& connect) {
    Check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_HANDLE_ENV, env,
          "SQLAllocHandle(ENV)");
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    Check(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_HANDLE_ENV, env, "SQLAllocHandle(DBC)");
    SQLCHAR buffer[4096] = {0};
    SQLSMALLINT length = 0;
    Check(SQLDriverConnect(dbc, nullptr,
                           reinterpret_cast<SQLCHAR*>(const_cast<char*>(connect.c_str())), SQL_NTS,
                           buffer, sizeof buffer, &length, SQL_DRIVER_NOPROMPT),
          SQL_HANDLE_DBC, dbc, "SQLDriverConnect");
    out = reinterpret_cast<char*>(buffer);
  }
  ~Connection() {
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
  std::string Info(SQLUSMALLINT what) const {
    SQLCHAR buffer[512] = {0};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(dbc, what, buffer, sizeof buffer, &length))) return "?";
    return reinterpret_cast<char*>(buffer);
  }
  SQLUINTEGER InfoMask(SQLUSMALLINT what) const {
    SQLUINTEGER mask = 0;
    SQLGetInfo(dbc, what, &mask, sizeof mask, nullptr);
    return mask;
  }
};

struct Statement {
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  explicit Statement(const Connection& c) {
    Check(SQLAllocHandle(SQL_HANDLE_STMT, c.dbc, &stmt), SQL_HANDLE_DBC, c.dbc,
          "SQLAllocHandle(STMT)");
  }
  ~Statement() { SQLFreeHandle(SQL_HANDLE_STMT, stmt); }
  SQLRETURN Run(const std::string& sql) {
    return SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
  }
  void MustRun(const std::string& sql) {
    Check(Run(sql), SQL_HANDLE_STMT, stmt, sql.c_str());
    SQLFreeStmt(stmt, SQL_CLOSE);
  }
  std::string Outcome(SQLRETURN rc) const { return ::Outcome(rc, SQL_HANDLE_STMT, stmt); }
};

struct ColumnInfo {
  std::string name;
  SQLSMALLINT type = 0;
  SQLULEN size = 0;
  SQLSMALLINT digits = 0;
};

std::vector<ColumnInfo> Describe(SQLHSTMT stmt) {
  SQLSMALLINT count = 0;
  Check(SQLNumResultCols(stmt, &count), SQL_HANDLE_STMT, stmt, "SQLNumResultCols");
  std::vector<ColumnInfo> columns(count);
  for (SQLSMALLINT j = 0; j < count; ++j) {
    SQLCHAR name[256] = {0};
    SQLSMALLINT length = 0, nullable = 0;
    ColumnInfo& c = columns[j];
    Check(SQLDescribeCol(stmt, j + 1, name, sizeof name, &length, &c.type, &c.size, &c.digits,
                         &nullable),
          SQL_HANDLE_STMT, stmt, "SQLDescribeCol");
    c.name = reinterpret_cast<char*>(name);
  }
  return columns;
}

const char* TypeName(SQLSMALLINT type) {
  switch (type) {
    case SQL_CHAR:
      return "CHAR";
    case SQL_VARCHAR:
      return "VARCHAR";
    case SQL_LONGVARCHAR:
      return "LONGVARCHAR";
    case SQL_WCHAR:
      return "WCHAR";
    case SQL_WVARCHAR:
      return "WVARCHAR";
    case SQL_WLONGVARCHAR:
      return "WLONGVARCHAR";
    case SQL_BIT:
      return "BIT";
    case SQL_TINYINT:
      return "TINYINT";
    case SQL_SMALLINT:
      return "SMALLINT";
    case SQL_INTEGER:
      return "INTEGER";
    case SQL_BIGINT:
      return "BIGINT";
    case SQL_REAL:
      return "REAL";
    case SQL_FLOAT:
      return "FLOAT";
    case SQL_DOUBLE:
      return "DOUBLE";
    case SQL_DECIMAL:
      return "DECIMAL";
    case SQL_NUMERIC:
      return "NUMERIC";
    case SQL_TYPE_DATE:
    case SQL_DATE:
      return "DATE";
    case SQL_TYPE_TIME:
    case SQL_TIME:
      return "TIME";
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
      return "TIMESTAMP";
    default:
      return "other";
  }
}

// The bytes a column's values take as text, with the terminator, from what SQLDescribeCol
// says: small for numbers and dates; for text the characters times four (UTF-8), at most the
// import's 10000. A value that does not fit after all is read with SQLGetData.
SQLLEN BufferSize(const ColumnInfo& c) {
  switch (c.type) {
    case SQL_BIT:
      return 2;
    case SQL_TINYINT:
      return 5;
    case SQL_SMALLINT:
      return 7;
    case SQL_INTEGER:
      return 12;
    case SQL_BIGINT:
      return 21;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return 32;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
      return std::clamp<SQLLEN>(static_cast<SQLLEN>(c.size) + 3, 8, FIELD_SIZE);
    case SQL_TYPE_DATE:
    case SQL_DATE:
      return 16;
    case SQL_TYPE_TIME:
    case SQL_TIME:
      return 24;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
      return 40;
    default:
      if (c.size == 0 || c.size >= static_cast<SQLULEN>(FIELD_SIZE)) return FIELD_SIZE;
      return std::min<SQLLEN>(static_cast<SQLLEN>(c.size) * 4 + 1, FIELD_SIZE);
  }
}

enum class Kind { NUMBER, DATE, TEXT };

Kind KindOf(SQLSMALLINT type) {
  switch (type) {
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_DECIMAL:
    case SQL_NUMERIC:
      return Kind::NUMBER;
    case SQL_TYPE_DATE:
    case SQL_DATE:
      return Kind::DATE;
    default:
      return Kind::TEXT;
  }
}

// The data file: lines built in a reused buffer and written through a 1 MB buffer.
class Writer {
 public:
  explicit Writer(const char* path, std::vector<Kind> kinds)
      : file_(std::fopen(path, "wb")), kinds_(std::move(kinds)) {
    if (!file_) Fail(std::string("cannot open ") + path);
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
    line_.reserve(1 << 16);
  }
  ~Writer() { std::fclose(file_); }

  void BeginRow() {
    line_.clear();
    unknown_ = true;
  }
  // One field of the row, in column order; null is a NULL value.
  void Field(size_t column, const char* text, size_t length, bool null) {
    if (column > 0) line_ += ',';
    if (null || length == 0) {
      line_ += '?';
      return;
    }
    if (!(length == 1 && text[0] == '?')) unknown_ = false;
    switch (kinds_[column]) {
      case Kind::NUMBER: {
        char* end = nullptr;
        std::strtod(text, &end);
        if (end != text + length) ++bad_;
        line_.append(text, length);
        break;
      }
      case Kind::DATE:
        length = std::min<size_t>(length, 10);
        if (length != 10 || text[4] != '-' || text[7] != '-') ++bad_;
        line_.append(text, length);
        break;
      case Kind::TEXT:
        for (size_t k = 0; k < length; ++k) {
          char ch = text[k];
          if (ch == ',' || ch == '.' || ch == ':' || ch == '|' || ch == '\\') line_ += '\\';
          line_ += ch;
        }
        break;
    }
  }
  // Ends the row; a row of unknown values only is dropped.
  void EndRow() {
    if (unknown_) return;
    line_ += ".\n";
    std::fwrite(line_.data(), 1, line_.size(), file_);
    ++rows_;
  }
  long rows() const { return rows_; }
  long bad() const { return bad_; }

 private:
  FILE* file_;
  std::vector<Kind> kinds_;
  std::string line_;
  bool unknown_ = true;
  long rows_ = 0, bad_ = 0;
};

// Length of a value read into a buffer of `size` bytes with indicator `indicator`.
size_t Received(SQLLEN indicator, SQLLEN size) {
  if (indicator == SQL_NO_TOTAL || indicator >= size) return static_cast<size_t>(size - 1);
  return static_cast<size_t>(indicator);
}

// Today's method: column 1 bound, the rest through SQLGetData, one buffer for all.
void FetchGetData(SQLHSTMT stmt, size_t columns, Writer& writer) {
  std::vector<char> field(FIELD_SIZE);
  SQLLEN indicator = 0;
  SQLBindCol(stmt, 1, SQL_C_CHAR, field.data(), FIELD_SIZE, &indicator);
  for (;;) {
    SQLRETURN rc = SQLFetch(stmt);
    if (rc == SQL_NO_DATA) break;
    Check(rc, SQL_HANDLE_STMT, stmt, "SQLFetch");
    writer.BeginRow();
    for (size_t j = 0; j < columns; ++j) {
      if (j > 0)
        Check(SQLGetData(stmt, static_cast<SQLUSMALLINT>(j + 1), SQL_C_CHAR, field.data(),
                         FIELD_SIZE, &indicator),
              SQL_HANDLE_STMT, stmt, "SQLGetData");
      bool null = indicator == SQL_NULL_DATA;
      writer.Field(j, field.data(), null ? 0 : Received(indicator, FIELD_SIZE), null);
    }
    writer.EndRow();
  }
}

// One set of column-wise row arrays: for each column, `rows` buffers of its size, then `rows`
// indicators, all in one block so that a second set is the first moved by a bind offset.
struct Layout {
  std::vector<SQLLEN> size;         // each column's buffer size
  std::vector<size_t> data, indic;  // offsets of each column's buffers and indicators
  size_t bytes = 0;                 // the size of one set

  Layout(const std::vector<ColumnInfo>& columns, size_t rows, bool full) {
    for (const ColumnInfo& c : columns) {
      size.push_back(full ? FIELD_SIZE : BufferSize(c));
      data.push_back(bytes);
      bytes += (static_cast<size_t>(size.back()) * rows + 7) / 8 * 8;
      indic.push_back(bytes);
      bytes += sizeof(SQLLEN) * rows;
    }
  }
};

// A block of fetched rows, and the long values read for it: (row, column) -> text.
struct Block {
  std::vector<char> memory;  // unused where the block lives in a shared arena
  char* base = nullptr;
  SQLULEN rows = 0;
  std::vector<std::pair<std::pair<SQLULEN, size_t>, std::string>> long_values;
};

long long_count = 0;

// Reads whole, with SQLSetPos and SQLGetData, every value of the block just fetched that did
// not fit in a buffer smaller than the import's; in one of 10000 bytes it is already cut as
// the import cuts it. Must run on the fetching thread before the next fetch.
void ReadLongValues(SQLHSTMT stmt, const Layout& layout, Block& block) {
  block.long_values.clear();
  std::vector<char> field;
  for (SQLULEN r = 0; r < block.rows; ++r) {
    for (size_t j = 0; j < layout.size.size(); ++j) {
      SQLLEN indicator = reinterpret_cast<SQLLEN*>(block.base + layout.indic[j])[r];
      if (layout.size[j] == FIELD_SIZE || (indicator != SQL_NO_TOTAL && indicator < layout.size[j]))
        continue;
      if (field.empty()) field.resize(FIELD_SIZE);
      Check(SQLSetPos(stmt, static_cast<SQLSETPOSIROW>(r + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE),
            SQL_HANDLE_STMT, stmt, "SQLSetPos");
      SQLLEN whole = 0;
      Check(SQLGetData(stmt, static_cast<SQLUSMALLINT>(j + 1), SQL_C_CHAR, field.data(), FIELD_SIZE,
                       &whole),
            SQL_HANDLE_STMT, stmt, "SQLGetData after SQLSetPos");
      block.long_values.push_back({{r, j}, std::string(field.data(), Received(whole, FIELD_SIZE))});
      ++long_count;
    }
  }
}

void WriteBlock(const Layout& layout, const Block& block, Writer& writer) {
  size_t next_long = 0;
  for (SQLULEN r = 0; r < block.rows; ++r) {
    writer.BeginRow();
    for (size_t j = 0; j < layout.size.size(); ++j) {
      SQLLEN indicator = reinterpret_cast<const SQLLEN*>(block.base + layout.indic[j])[r];
      if (indicator == SQL_NULL_DATA) {
        writer.Field(j, "", 0, true);
      } else if (layout.size[j] < FIELD_SIZE &&
                 (indicator == SQL_NO_TOTAL || indicator >= layout.size[j])) {
        const std::string& text = block.long_values.at(next_long++).second;
        writer.Field(j, text.data(), text.size(), false);
      } else {
        writer.Field(j, block.base + layout.data[j] + r * layout.size[j],
                     Received(indicator, layout.size[j]), false);
      }
    }
    writer.EndRow();
  }
}

// Binds every column to the buffers at `base` and sets the array size; a driver's refusal ends
// the program.
void BindBlock(SQLHSTMT stmt, const Layout& layout, char* base, SQLULEN rows, SQLULEN* fetched) {
  Check(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE,
                       reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0),
        SQL_HANDLE_STMT, stmt, "SQL_ATTR_ROW_BIND_TYPE");
  Check(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0),
        SQL_HANDLE_STMT, stmt, "SQL_ATTR_ROW_ARRAY_SIZE");
  Check(SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, fetched, 0), SQL_HANDLE_STMT, stmt,
        "SQL_ATTR_ROWS_FETCHED_PTR");
  for (size_t j = 0; j < layout.size.size(); ++j)
    Check(SQLBindCol(stmt, static_cast<SQLUSMALLINT>(j + 1), SQL_C_CHAR, base + layout.data[j],
                     layout.size[j], reinterpret_cast<SQLLEN*>(base + layout.indic[j])),
          SQL_HANDLE_STMT, stmt, "SQLBindCol");
}

void FetchBlocks(SQLHSTMT stmt, const std::vector<ColumnInfo>& columns, SQLULEN rows, bool full,
                 Writer& writer) {
  Layout layout(columns, rows, full);
  Block block;
  block.memory.resize(layout.bytes);
  block.base = block.memory.data();
  SQLULEN fetched = 0;
  BindBlock(stmt, layout, block.base, rows, &fetched);
  for (;;) {
    SQLRETURN rc = SQLFetch(stmt);
    if (rc == SQL_NO_DATA) break;
    Check(rc, SQL_HANDLE_STMT, stmt, "SQLFetch");
    block.rows = fetched;
    ReadLongValues(stmt, layout, block);
    WriteBlock(layout, block, writer);
  }
}

// Two sets of buffers: the fetching thread fills one while this thread writes the other.
void FetchThreaded(SQLHSTMT stmt, const std::vector<ColumnInfo>& columns, SQLULEN rows, bool full,
                   Writer& writer) {
  Layout layout(columns, rows, full);
  std::vector<char> arena(layout.bytes * 2);
  Block blocks[2];
  blocks[0].base = arena.data();
  blocks[1].base = arena.data() + layout.bytes;
  bool filled[2] = {false, false};
  bool done = false;
  std::string failure;
  std::mutex mutex;
  std::condition_variable changed;
  SQLULEN fetched = 0;
  SQLLEN offset = 0;
  BindBlock(stmt, layout, arena.data(), rows, &fetched);
  Check(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_OFFSET_PTR, &offset, 0), SQL_HANDLE_STMT, stmt,
        "SQL_ATTR_ROW_BIND_OFFSET_PTR");

  std::thread fetcher([&] {
    for (int k = 0;; k ^= 1) {
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return !filled[k]; });
      }
      offset = k == 0 ? 0 : static_cast<SQLLEN>(layout.bytes);
      SQLRETURN rc = SQLFetch(stmt);
      std::unique_lock lock(mutex);
      if (rc == SQL_NO_DATA || !SQL_SUCCEEDED(rc)) {
        if (rc != SQL_NO_DATA) failure = "SQLFetch: " + Diagnostic(SQL_HANDLE_STMT, stmt);
        done = true;
        changed.notify_all();
        return;
      }
      lock.unlock();
      blocks[k].rows = fetched;
      ReadLongValues(stmt, layout, blocks[k]);
      lock.lock();
      filled[k] = true;
      changed.notify_all();
    }
  });
  for (int k = 0;; k ^= 1) {
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return filled[k] || done; });
      if (!filled[k]) break;
    }
    WriteBlock(layout, blocks[k], writer);
    std::lock_guard lock(mutex);
    filled[k] = false;
    changed.notify_all();
  }
  fetcher.join();
  if (!failure.empty()) Fail(failure);
}

int Fetch(const std::string& connect, const std::string& select, const std::string& method,
          const char* out) {
  Connection c(connect);
  Statement s(c);
  double start = Now();
  Check(s.Run(select), SQL_HANDLE_STMT, s.stmt, "SQLExecDirect");
  double executed = Now() - start;
  std::vector<ColumnInfo> columns = Describe(s.stmt);
  std::vector<Kind> kinds;
  for (const ColumnInfo& col : columns) kinds.push_back(KindOf(col.type));
  Writer writer(out, kinds);
  size_t colon = method.find(':');
  std::string name = method.substr(0, colon);
  char* rest = nullptr;
  SQLULEN rows = colon == std::string::npos ? 0 : std::strtoul(&method[colon + 1], &rest, 10);
  bool full = rest && std::strcmp(rest, ":full") == 0;
  if (name == "getdata") {
    FetchGetData(s.stmt, columns.size(), writer);
  } else if (name == "block" && rows > 0) {
    FetchBlocks(s.stmt, columns, rows, full, writer);
  } else if (name == "thread" && rows > 0) {
    FetchThreaded(s.stmt, columns, rows, full, writer);
  } else {
    Fail("unknown method " + method);
  }
  std::printf("rows %ld long %ld bad %ld execute %.3f\n", writer.rows(), long_count, writer.bad(),
              executed);
  return 0;
}

// ---- facts ----

void Fact(const char* key, const std::string& value) {
  std::printf("%s\t%s\n", key, value.c_str());
}

std::string HidePassword(std::string text) {
  for (const char* key : {"PWD=", "PASSWORD="}) {
    for (size_t at = 0; (at = text.find(key, at)) != std::string::npos;) {
      bool starts = at == 0 || text[at - 1] == ';';
      at += std::strlen(key);
      if (!starts) continue;
      size_t end = text.find(';', at);
      text.replace(at, end == std::string::npos ? std::string::npos : end - at, "***");
    }
  }
  return text;
}

// The values of the temporary table study_long, id 1..6: some fit a 64-byte buffer, some do
// not, and one is longer than the import's cut, so that blocks of two rows have their long
// value in the second row, the first, and the second again.
const std::vector<std::string>& LongValues() {
  static const std::vector<std::string> values = {
      "one", std::string(300, 'x'), std::string(20000, 'y'), "four", "five", std::string(300, 'z')};
  return values;
}

void MakeLongTable(Connection& c) {
  Statement s(c);
  s.MustRun("CREATE TEMPORARY TABLE study_long (id INTEGER, v TEXT)");
  for (size_t id = 1; id <= LongValues().size(); ++id) {
    Statement insert(c);
    const std::string& v = LongValues()[id - 1];
    SQLLEN length = static_cast<SQLLEN>(v.size());
    Check(SQLPrepare(insert.stmt,
                     reinterpret_cast<SQLCHAR*>(
                         const_cast<char*>("INSERT INTO study_long (id, v) VALUES (?, ?)")),
                     SQL_NTS),
          SQL_HANDLE_STMT, insert.stmt, "SQLPrepare");
    SQLINTEGER key = static_cast<SQLINTEGER>(id);
    SQLBindParameter(insert.stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &key, 0,
                     nullptr);
    SQLBindParameter(insert.stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR, v.size(), 0,
                     const_cast<char*>(v.data()), length, &length);
    Check(SQLExecute(insert.stmt), SQL_HANDLE_STMT, insert.stmt, "INSERT");
  }
}

std::string CursorName(SQLULEN type) {
  return type == SQL_CURSOR_FORWARD_ONLY    ? "forward-only"
         : type == SQL_CURSOR_STATIC        ? "static"
         : type == SQL_CURSOR_KEYSET_DRIVEN ? "keyset"
         : type == SQL_CURSOR_DYNAMIC       ? "dynamic"
                                            : std::to_string(type);
}

enum class Reads {
  NONE,  // fetch only
  LONG,  // after each fetch, the rows whose v did not fit, in rising order (as an import would)
  ALL,   // v unbound: every row of each block, in rising order
  BACK,  // in the first block, row 2 and then row 1
};

// Fetches study_long in blocks of 2 rows, id bound and v bound to 64 bytes (unbound for ALL),
// and reads v with SQLSetPos and SQLGetData as `reads` says. Reports each fetch (for NONE),
// the read of the 20000-byte value, and a verdict: whether every read gave its row's value
// and every row came exactly once and in order.
void BlockFacts(Connection& c, SQLULEN cursor, Reads reads, const std::string& key) {
  Statement s(c);
  SQLRETURN rc =
      SQLSetStmtAttr(s.stmt, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(cursor), 0);
  SQLULEN granted = 0;
  SQLGetStmtAttr(s.stmt, SQL_ATTR_CURSOR_TYPE, &granted, 0, nullptr);
  if (granted != cursor)
    Fact((key + ": cursor").c_str(), s.Outcome(rc) + ", granted " + CursorName(granted));
  Check(s.Run("SELECT id, v FROM study_long ORDER BY id"), SQL_HANDLE_STMT, s.stmt, "SELECT");
  char ids[2][16];
  char v[2][64];
  SQLLEN id_ind[2], v_ind[2];
  SQLUSMALLINT status[2];
  SQLULEN fetched = 0;
  bool bind_value = reads != Reads::ALL;
  SQLSetStmtAttr(s.stmt, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN),
                 0);
  SQLSetStmtAttr(s.stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(2), 0);
  SQLSetStmtAttr(s.stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
  SQLSetStmtAttr(s.stmt, SQL_ATTR_ROW_STATUS_PTR, status, 0);
  SQLBindCol(s.stmt, 1, SQL_C_CHAR, ids, sizeof ids[0], id_ind);
  if (bind_value) SQLBindCol(s.stmt, 2, SQL_C_CHAR, v, sizeof v[0], v_ind);
  const std::vector<std::string>& values = LongValues();
  std::string seen, failure;
  for (int block = 1; block <= 4; ++block) {
    std::memset(v, 0x7f, sizeof v);
    rc = SQLFetch(s.stmt);
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) {
      failure = "fetch " + std::to_string(block) + ": " + s.Outcome(rc);
      break;
    }
    std::string text = s.Outcome(rc) + "; ids";
    for (SQLULEN r = 0; r < fetched; ++r) {
      text += std::string(" ") + ids[r];
      seen += (seen.empty() ? "" : ",") + std::string(ids[r]);
    }
    if (bind_value) {
      text += "; indicators";
      for (SQLULEN r = 0; r < fetched; ++r) {
        const char* end = static_cast<const char*>(std::memchr(v[r], 0, sizeof v[r]));
        bool zeroed = end && std::all_of(end, static_cast<const char*>(v[r]) + sizeof v[r],
                                         [](char b) { return !b; });
        text += " " + std::to_string(v_ind[r]) + " (" +
                (end ? std::to_string(end - v[r]) + " bytes" : "64 bytes, no terminator") +
                (zeroed && end - v[r] < 62 ? ", rest of the buffer zeroed" : "") + ")";
      }
    }
    text += "; row status";
    for (SQLULEN r = 0; r < fetched; ++r) text += " " + std::to_string(status[r]);
    if (reads == Reads::NONE) Fact((key + " " + std::to_string(block)).c_str(), text);

    std::vector<SQLULEN> rows;
    for (SQLULEN r = 0; r < fetched; ++r)
      if (reads == Reads::ALL ||
          (reads == Reads::LONG && (v_ind[r] == SQL_NO_TOTAL || v_ind[r] >= 64)))
        rows.push_back(r + 1);
    if (reads == Reads::BACK && block == 1) rows = {2, 1};
    for (SQLULEN row : rows) {
      int id = std::atoi(ids[row - 1]);
      std::string where = "row " + std::to_string(row) + " (id " + std::to_string(id) + "): ";
      rc = SQLSetPos(s.stmt, static_cast<SQLSETPOSIROW>(row), SQL_POSITION, SQL_LOCK_NO_CHANGE);
      if (!SQL_SUCCEEDED(rc)) {
        if (failure.empty()) failure = where + "SQLSetPos " + s.Outcome(rc);
        continue;
      }
      std::vector<char> field(FIELD_SIZE);
      SQLLEN indicator = 0;
      rc = SQLGetData(s.stmt, 2, SQL_C_CHAR, field.data(), FIELD_SIZE, &indicator);
      if (!SQL_SUCCEEDED(rc)) {
        if (failure.empty()) failure = where + "SQLGetData " + s.Outcome(rc);
        continue;
      }
      std::string got(field.data(), Received(indicator, FIELD_SIZE));
      bool right = id >= 1 && id <= static_cast<int>(values.size()) &&
                   got == values[id - 1].substr(0, FIELD_SIZE - 1);
      if (!right && failure.empty())
        failure = where + "SQLGetData gave another row's value (indicator " +
                  std::to_string(indicator) + ")";
      if (right && values[id - 1].size() > static_cast<size_t>(FIELD_SIZE) && reads == Reads::LONG)
        Fact((key + ": SQLGetData of a 20000-byte value").c_str(),
             s.Outcome(rc) + ", indicator " + std::to_string(indicator) + ", " +
                 std::to_string(got.size()) + " bytes" +
                 (field[got.size()] == '\0' ? " and a terminator" : ", no terminator"));
    }
  }
  bool all_rows = seen == "1,2,3,4,5,6";
  if (reads != Reads::NONE || !all_rows || !failure.empty())
    Fact(key.c_str(), failure.empty() && all_rows
                          ? "works"
                          : (failure.empty() ? "" : failure + "; ") +
                                (all_rows ? "rows right" : "rows seen " + seen));
}

std::string Mask(SQLUINTEGER mask,
                 std::initializer_list<std::pair<SQLUINTEGER, const char*>> names) {
  std::string text;
  for (auto [bit, name] : names)
    if (mask & bit) text += (text.empty() ? "" : " ") + std::string(name);
  return text.empty() ? "none" : text;
}

int Facts(const std::string& connect, const std::string& select) {
  Connection c(connect);
  Fact("driver", c.Info(SQL_DRIVER_NAME) + " " + c.Info(SQL_DRIVER_VER));
  Fact("DBMS", c.Info(SQL_DBMS_NAME) + " " + c.Info(SQL_DBMS_VER));
  Fact("output connection string", HidePassword(c.out));
  Fact("SQL_GETDATA_EXTENSIONS",
       Mask(c.InfoMask(SQL_GETDATA_EXTENSIONS), {{SQL_GD_ANY_COLUMN, "ANY_COLUMN"},
                                                 {SQL_GD_ANY_ORDER, "ANY_ORDER"},
                                                 {SQL_GD_BLOCK, "BLOCK"},
                                                 {SQL_GD_BOUND, "BOUND"}}));
  Fact("forward-only cursor: SQL_CA1_POS_POSITION",
       c.InfoMask(SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1) & SQL_CA1_POS_POSITION ? "yes" : "no");
  Fact("static cursor: SQL_CA1_POS_POSITION",
       c.InfoMask(SQL_STATIC_CURSOR_ATTRIBUTES1) & SQL_CA1_POS_POSITION ? "yes" : "no");
  MakeLongTable(c);
  {
    Statement s(c);
    Check(s.Run("SELECT id, v FROM study_long"), SQL_HANDLE_STMT, s.stmt, "SELECT");
    SQLLEN count = 0;
    SQLRETURN rc = SQLRowCount(s.stmt, &count);
    Fact("SQLRowCount after a SELECT of 6 rows", s.Outcome(rc) + ", " + std::to_string(count));
    std::vector<ColumnInfo> columns = Describe(s.stmt);
    Fact("TEXT column described as",
         std::string(TypeName(columns[1].type)) + "(" + std::to_string(columns[1].size) + ")");
  }
  BlockFacts(c, SQL_CURSOR_FORWARD_ONLY, Reads::NONE, "block fetch");
  BlockFacts(c, SQL_CURSOR_FORWARD_ONLY, Reads::LONG, "SQLSetPos + SQLGetData, long values");
  BlockFacts(c, SQL_CURSOR_FORWARD_ONLY, Reads::ALL, "SQLSetPos + SQLGetData, unbound column");
  BlockFacts(c, SQL_CURSOR_FORWARD_ONLY, Reads::BACK, "SQLSetPos + SQLGetData, row 2 then 1");
  BlockFacts(c, SQL_CURSOR_STATIC, Reads::LONG, "static cursor, long values");
  if (!select.empty()) {
    Statement s(c);
    Check(s.Run(select), SQL_HANDLE_STMT, s.stmt, "SQLExecDirect");
    std::string text;
    for (const ColumnInfo& col : Describe(s.stmt))
      text += (text.empty() ? "" : ", ") + col.name + " " + TypeName(col.type) + "(" +
              std::to_string(col.size) + ") " + std::to_string(BufferSize(col));
    Fact("columns: type(size) buffer", text);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "fetch" && argc == 6) return Fetch(argv[2], argv[3], argv[4], argv[5]);
  if (mode == "facts" && (argc == 3 || argc == 4)) return Facts(argv[2], argc == 4 ? argv[3] : "");
  std::fprintf(stderr,
               "usage: fetch_study fetch CONNECT SELECT getdata|block:N|thread:N OUT\n"
               "       fetch_study facts CONNECT [SELECT]\n");
  return 2;
}
