#include "datasource/statement.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "datasource/odbc_calls.h"
#include "diag/fatal.h"
#include "platform/platform.h"

namespace brackwen {
namespace {

// The first piece of a value read in pieces: room for any number, date or time, and most texts.
constexpr std::size_t READ_FIRST_PIECE = 512;

// A result column's name arrives in this buffer: a longer name comes cut to 1023 bytes.
constexpr SQLSMALLINT COLUMN_NAME_BUFFER = 1024;

// The bytes a driver delivered into a buffer of `size` bytes, with `indicator` as it set it and
// `more` when the value went on beyond them. A driver that cuts a value fills the buffer but for
// the terminator; one that does not delivers the indicator's length. The indicator counts a NUL
// inside the value, where the terminator would stop a search for the end.
std::size_t Delivered(const char* buffer, std::size_t size, SQLLEN indicator, bool more) {
  if (more) return size - 1;
  if (indicator < 0) return strnlen(buffer, size - 1);  // SQL_NO_TOTAL
  return std::min(static_cast<std::size_t>(indicator), size - 1);
}

// How often the watcher of a running statement looks for an interrupt.
constexpr std::chrono::milliseconds INTERRUPT_POLL{20};

// The statements that run now, for CancelRunningStatements; the mutex also keeps a handle from
// being freed while it is cancelled.
std::mutex g_running_mutex;
std::vector<SQLHSTMT> g_running;

void AddRunning(SQLHSTMT handle) {
  std::lock_guard lock(g_running_mutex);
  if (std::find(g_running.begin(), g_running.end(), handle) == g_running.end()) {
    g_running.push_back(handle);
  }
}

void RemoveRunning(SQLHSTMT handle) {
  std::lock_guard lock(g_running_mutex);
  std::erase(g_running, handle);
}

}  // namespace

void CancelRunningStatements() {
  std::lock_guard lock(g_running_mutex);
  for (SQLHSTMT handle : g_running) sql::Cancel(handle);
}

// A thread that cancels the running statements when an interrupt comes, since the thread that
// waits for the driver cannot look for one until the driver returns. The signal handler cannot
// call the driver itself.
class OdbcStatement::Watcher {
 public:
  Watcher() : thread_([this] { Run(); }) {}
  ~Watcher() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

 private:
  void Run() {
    KeepInterruptsFromThisThread();
    bool cancelled = false;
    std::unique_lock lock(mutex_);
    while (!stop_) {
      changed_.wait_for(lock, INTERRUPT_POLL);
      const bool interrupted = InterruptRequested();
      if (interrupted && !cancelled && !stop_) CancelRunningStatements();
      cancelled = interrupted;  // a later interrupt cancels again
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_ = false;
  std::thread thread_;  // last, so that it starts with everything else in place
};

std::string SqlTypeName(int sql_type) {
  static const std::pair<int, const char*> kNames[] = {
      {SQL_CHAR, "CHAR"},
      {SQL_VARCHAR, "VARCHAR"},
      {SQL_LONGVARCHAR, "LONGVARCHAR"},
      {SQL_WCHAR, "WCHAR"},
      {SQL_WVARCHAR, "WVARCHAR"},
      {SQL_WLONGVARCHAR, "WLONGVARCHAR"},
      {SQL_DECIMAL, "DECIMAL"},
      {SQL_NUMERIC, "NUMERIC"},
      {SQL_SMALLINT, "SMALLINT"},
      {SQL_INTEGER, "INTEGER"},
      {SQL_REAL, "REAL"},
      {SQL_FLOAT, "FLOAT"},
      {SQL_DOUBLE, "DOUBLE"},
      {SQL_BIT, "BIT"},
      {SQL_TINYINT, "TINYINT"},
      {SQL_BIGINT, "BIGINT"},
      {SQL_BINARY, "BINARY"},
      {SQL_VARBINARY, "VARBINARY"},
      {SQL_LONGVARBINARY, "LONGVARBINARY"},
      {SQL_DATE, "DATE"},  // the ODBC 2 codes and their ODBC 3 successors
      {SQL_TYPE_DATE, "DATE"},
      {SQL_TIME, "TIME"},
      {SQL_TYPE_TIME, "TIME"},
      {SQL_TIMESTAMP, "TIMESTAMP"},
      {SQL_TYPE_TIMESTAMP, "TIMESTAMP"},
      {SQL_GUID, "GUID"},
      {SQL_UNKNOWN_TYPE, "UNKNOWN"},
  };
  for (const auto& [code, name] : kNames) {
    if (code == sql_type) return name;
  }
  if (sql_type >= SQL_INTERVAL_YEAR && sql_type <= SQL_INTERVAL_MINUTE_TO_SECOND) return "INTERVAL";
  return "type " + std::to_string(sql_type);
}

ColumnKind KindOfSqlType(int sql_type) {
  switch (sql_type) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
      return ColumnKind::kText;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_TINYINT:
    case SQL_BIGINT:
      return ColumnKind::kNumber;
    case SQL_DATE:
    case SQL_TYPE_DATE:
      return ColumnKind::kDate;
    case SQL_TIME:
    case SQL_TYPE_TIME:
      return ColumnKind::kTime;
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP:
      return ColumnKind::kTimestamp;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      return ColumnKind::kBinary;
    default:
      return ColumnKind::kOther;
  }
}

// A column bound as text; its address stays fixed while the binding stands.
struct OdbcStatement::Binding {
  char* buffer = nullptr;
  SQLLEN size = 0;
  SQLLEN indicator = 0;
};

// The buffers of a block of rows: column by column, each column's buffers one after another,
// and its indicators likewise; the row status of each row.
struct OdbcStatement::Block {
  std::size_t stride = 0;           // rows asked for: the buffers' and indicators' count
  std::size_t rows = 0;             // rows per block that the driver granted
  std::vector<std::size_t> size;    // by column from 0: bytes of each buffer
  std::vector<std::size_t> offset;  // by column from 0: where its buffers start
  std::vector<char> data;
  std::vector<SQLLEN> indicators;    // column c, row r at c * stride + r
  std::vector<SQLUSMALLINT> status;  // by row
  SQLULEN fetched = 0;               // rows in the block just fetched
  bool failed_row = false;           // a row of the last fetch failed
  // Blocks of one row: the columns bound as date structures, by column from 0, and their
  // structures and indicators, which DateAsText turns into the column's text.
  std::vector<std::size_t> date_columns;
  std::vector<SQL_DATE_STRUCT> dates;
  std::vector<SQLLEN> date_indicators;
};

OdbcStatement::OdbcStatement(RunState& run, const OdbcHandles& odbc)
    : run_(run),
      connection_(odbc.ConnectionHandle),
      cancellable_(!odbc.stops_on_interrupt) {
  Check(sql::AllocHandle(SQL_HANDLE_STMT, connection_.get(), handle_.out()),
        "allocating statement handle");
}

OdbcStatement::~OdbcStatement() {
  watcher_.reset();
  RemoveRunning(handle_.get());
  if (!connection_) handle_.Abandon();  // freed with its connection
}

void OdbcStatement::StartRunning() {
  if (!handle_ || !cancellable_) return;
  AddRunning(handle_.get());
  if (watcher_) return;
  try {
    watcher_ = std::make_unique<Watcher>();
  } catch (const std::system_error&) {
    // The system gives no more threads: an interrupt waits for the driver, as it always did.
  }
}

void OdbcStatement::Check(OdbcReturn rc, std::string_view activity) const {
  CheckOdbc(run_, rc, handle_, activity);
}

void OdbcStatement::NewResult() {
  columns_known_ = false;
  columns_.reset();
  bits_known_ = false;
  bits_.clear();
}

void OdbcStatement::LearnBitColumns() {
  if (bits_known_) return;
  bits_known_ = true;
  const int count = ResultColumns().value_or(0);
  bits_.assign(count + 1, false);
  for (int c = 1; c <= count; ++c) {
    ColumnDescription description;
    bits_[c] = SQL_SUCCEEDED(Describe(c, description)) && description.sql_type == SQL_BIT;
  }
}

void OdbcStatement::TextOfBit(int column, char* text, std::size_t length) const {
  if (length == 1 && static_cast<std::size_t>(column) < bits_.size() && bits_[column] &&
      (text[0] == '\0' || text[0] == '\1')) [[unlikely]] {
    text[0] = static_cast<char>('0' + text[0]);
  }
}

void OdbcStatement::Execute(const std::string& text, std::string_view activity) {
  NewResult();
  StartRunning();
  Check(sql::ExecDirect(handle_.get(), text), activity);
}

void OdbcStatement::Prepare(const std::string& text, std::string_view activity) {
  NewResult();
  Check(sql::Prepare(handle_.get(), text), activity);
}

void OdbcStatement::ExecutePrepared(std::string_view activity) {
  if (!columns_) NewResult();  // a driver that could not describe may tell after it ran
  StartRunning();
  Check(sql::Execute(handle_.get()), activity);
}

void OdbcStatement::ListTables(std::string_view activity) {
  NewResult();
  Check(sql::Tables(handle_.get()), activity);
}

void OdbcStatement::ListColumns(std::string_view table_pattern, std::string_view activity) {
  NewResult();
  Check(sql::Columns(handle_.get(), table_pattern), activity);
}

std::optional<int> OdbcStatement::ResultColumns() {
  if (!columns_known_) {
    SQLSMALLINT columns = 0;
    if (SQL_SUCCEEDED(sql::NumResultCols(handle_.get(), &columns))) columns_ = columns;
    columns_known_ = true;
  }
  return columns_;
}

OdbcReturn OdbcStatement::Describe(int column, ColumnDescription& description) {
  SQLCHAR name[COLUMN_NAME_BUFFER] = {};
  SQLSMALLINT name_length = 0;
  SQLSMALLINT type = 0;
  SQLULEN size = 0;
  SQLSMALLINT digits = 0;
  SQLSMALLINT nullable = SQL_NULLABLE_UNKNOWN;
  SQLRETURN rc = sql::DescribeCol(handle_.get(), static_cast<SQLUSMALLINT>(column), name,
                                  sizeof name, &name_length, &type, &size, &digits, &nullable);
  description = ColumnDescription{};
  if (!SQL_SUCCEEDED(rc)) return rc;
  description.name.assign(reinterpret_cast<char*>(name),
                          std::clamp<SQLSMALLINT>(name_length, 0, COLUMN_NAME_BUFFER - 1));
  description.sql_type = type;
  description.kind = KindOfSqlType(type);
  description.size = static_cast<std::size_t>(size);
  description.decimal_digits = digits;
  if (nullable != SQL_NULLABLE_UNKNOWN) description.nullable = nullable == SQL_NULLABLE;
  return rc;
}

ColumnDescription OdbcStatement::DescribeColumn(int column, std::string_view activity) {
  ColumnDescription description;
  Check(Describe(column, description), activity);
  return description;
}

std::optional<ColumnDescription> OdbcStatement::DescribeColumn(int column) {
  ColumnDescription description;
  if (!SQL_SUCCEEDED(Describe(column, description))) return std::nullopt;
  return description;
}

void OdbcStatement::SetForwardOnly() {
  sql::SetStmtAttrInteger(handle_.get(), SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_FORWARD_ONLY);
}

bool OdbcStatement::BindText(int column, char* buffer, std::size_t size,
                             std::string_view activity) {
  LearnBitColumns();
  if (bindings_.size() <= static_cast<std::size_t>(column)) bindings_.resize(column + 1);
  auto binding = std::make_unique<Binding>();
  binding->buffer = buffer;
  binding->size = static_cast<SQLLEN>(size);
  SQLRETURN rc = sql::BindCol(handle_.get(), static_cast<SQLUSMALLINT>(column), SQL_C_CHAR, buffer,
                              binding->size, &binding->indicator);
  // Bound, the driver holds the new indicator's address; refused, still the old one's.
  if (SQL_SUCCEEDED(rc)) bindings_[column] = std::move(binding);
  if (!activity.empty()) Check(rc, activity);
  return SQL_SUCCEEDED(rc);
}

void OdbcStatement::Unbind() {
  sql::FreeStmt(handle_.get(), SQL_UNBIND);
  bindings_.clear();
  if (block_) {
    sql::SetStmtAttrPointer(handle_.get(), SQL_ATTR_ROWS_FETCHED_PTR, nullptr);
    sql::SetStmtAttrPointer(handle_.get(), SQL_ATTR_ROW_STATUS_PTR, nullptr);
    sql::SetStmtAttrInteger(handle_.get(), SQL_ATTR_ROW_ARRAY_SIZE, 1);
    block_.reset();
  }
}

bool OdbcStatement::Fetch(std::string_view activity) {
  SQLRETURN rc = sql::Fetch(handle_.get());
  if (rc == SQL_NO_DATA) return false;
  if (!SQL_SUCCEEDED(rc)) [[unlikely]]
    Check(rc, activity);
  return true;
}

TextValue OdbcStatement::BoundText(int column) const {
  const Binding& binding = *bindings_[column];
  if (binding.indicator == SQL_NULL_DATA) return {.null = true};
  const bool more = binding.indicator != SQL_NO_TOTAL && binding.indicator > binding.size - 1;
  const std::size_t length =
      Delivered(binding.buffer, static_cast<std::size_t>(binding.size), binding.indicator, more);
  TextOfBit(column, binding.buffer, length);
  return {.length = length, .cut = more};
}

TextValue OdbcStatement::ReadText(int column, char* buffer, std::size_t limit,
                                  std::string_view activity) {
  LearnBitColumns();
  if (columns_ && column > *columns_) [[unlikely]] {
    CheckOdbc(run_, SQL_ERROR, OdbcHandle(ODBC_HANDLE_STMT), activity);  // no diagnostic to show
  }
  std::size_t length = 0;
  std::size_t size = std::min(READ_FIRST_PIECE, limit + 1);
  bool more = false;
  for (;;) {
    char* piece = buffer + length;
    SQLLEN indicator = 0;
    SQLRETURN rc = sql::GetData(handle_.get(), static_cast<SQLUSMALLINT>(column), SQL_C_CHAR, piece,
                                static_cast<SQLLEN>(size), &indicator);
    if (rc == SQL_NO_DATA && length > 0) {  // the rest was empty
      more = false;
      break;
    }
    if (!SQL_SUCCEEDED(rc)) [[unlikely]]
      Check(rc, activity);
    if (indicator == SQL_NULL_DATA) {
      buffer[0] = '\0';
      return {.null = true};
    }
    // More is left when the driver says the value was longer than what it delivered.
    more = rc == SQL_SUCCESS_WITH_INFO &&
           (indicator == SQL_NO_TOTAL || indicator > static_cast<SQLLEN>(size) - 1);
    const std::size_t got = Delivered(piece, size, indicator, more);
    length += got;
    // The next piece starts where the driver stopped, so a NUL inside a piece ends the reading.
    if (std::memchr(piece, '\0', got) != nullptr) {
      more = false;  // the value is text only up to the NUL
      break;
    }
    if (!more || length >= limit) break;
    size = limit + 1 - length;
  }
  buffer[length] = '\0';
  TextOfBit(column, buffer, length);
  return {.length = length, .cut = more};
}

std::size_t OdbcStatement::BindBlock(const std::vector<std::size_t>& sizes, std::size_t rows,
                                     const std::vector<bool>& dates) {
  LearnBitColumns();
  auto block = std::make_unique<Block>();
  block->stride = rows;
  block->size = sizes;
  std::size_t bytes = 0;
  for (std::size_t size : sizes) {
    block->offset.push_back(bytes);
    bytes += (size * rows + 7) / 8 * 8;
  }
  block->data.resize(bytes);
  block->indicators.resize(sizes.size() * rows);
  block->status.resize(rows);
  SQLHSTMT stmt = handle_.get();
  bool bound =
      SQL_SUCCEEDED(sql::SetStmtAttrInteger(stmt, SQL_ATTR_ROW_BIND_TYPE, SQL_BIND_BY_COLUMN)) &&
      SQL_SUCCEEDED(sql::SetStmtAttrInteger(stmt, SQL_ATTR_ROW_ARRAY_SIZE, rows));
  // A driver may grant fewer rows (01S02); the block keeps the buffers asked for.
  SQLULEN granted = 0;
  bound =
      bound && SQL_SUCCEEDED(sql::GetStmtAttrInteger(stmt, SQL_ATTR_ROW_ARRAY_SIZE, &granted)) &&
      granted >= 1 && granted <= rows &&
      SQL_SUCCEEDED(sql::SetStmtAttrPointer(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &block->fetched)) &&
      SQL_SUCCEEDED(sql::SetStmtAttrPointer(stmt, SQL_ATTR_ROW_STATUS_PTR, block->status.data()));
  // A date is written YYYY-MM-DD into its text buffer: 11 bytes with the terminator.
  if (rows == 1) {
    for (std::size_t c = 0; c < sizes.size() && c < dates.size(); ++c) {
      if (dates[c] && sizes[c] >= 11) block->date_columns.push_back(c);
    }
  }
  block->dates.resize(block->date_columns.size());
  block->date_indicators.resize(block->date_columns.size());
  for (std::size_t c = 0, d = 0; bound && c < sizes.size(); ++c) {
    const auto column = static_cast<SQLUSMALLINT>(c + 1);
    if (d < block->date_columns.size() && block->date_columns[d] == c) {
      bound = SQL_SUCCEEDED(sql::BindCol(stmt, column, SQL_C_TYPE_DATE, &block->dates[d],
                                         sizeof(SQL_DATE_STRUCT), &block->date_indicators[d]));
      ++d;
      continue;
    }
    bound = SQL_SUCCEEDED(
        sql::BindCol(stmt, column, SQL_C_CHAR, block->data.data() + block->offset[c],
                     static_cast<SQLLEN>(sizes[c]), block->indicators.data() + c * rows));
  }
  block_ = std::move(block);
  if (!bound) {
    Unbind();
    return 0;
  }
  block_->rows = static_cast<std::size_t>(granted);
  return block_->rows;
}

std::size_t OdbcStatement::FetchBlock(std::string_view activity) {
  const FetchOutcome outcome = TryFetchBlock();
  if (outcome.failed()) [[unlikely]]
    FailFetch(outcome, activity);
  return outcome.rows;
}

OdbcStatement::BlockText OdbcStatement::BlockValue(int column, std::size_t row) const {
  const Block& block = *block_;
  const std::size_t c = static_cast<std::size_t>(column - 1);
  const SQLLEN indicator = block.indicators[c * block.stride + row];
  if (indicator == SQL_NULL_DATA) return {.null = true};
  const std::size_t size = block.size[c];
  char* text = block_->data.data() + block.offset[c] + row * size;
  const bool more = indicator != SQL_NO_TOTAL && indicator > static_cast<SQLLEN>(size) - 1;
  const std::size_t length = Delivered(text, size, indicator, more);
  TextOfBit(column, text, length);
  // Without a total, a value that fills the buffer may go on.
  return {.cut = more || (indicator == SQL_NO_TOTAL && length == size - 1),
          .text = text,
          .length = length};
}

TextValue OdbcStatement::ReadBlockText(std::size_t row, int column, char* buffer, std::size_t limit,
                                       std::string_view activity) {
  // A block of one row needs no positioning: the cursor is on that row.
  if (block_->rows > 1)
    Check(sql::SetPos(handle_.get(), static_cast<SQLSETPOSIROW>(row + 1)), activity);
  return ReadText(column, buffer, limit, activity);
}

OdbcStatement::FetchOutcome OdbcStatement::TryFetchBlock() {
  Block& block = *block_;
  if (block.failed_row) [[unlikely]]
    return {.rc = SQL_ERROR};
  block.fetched = 0;
  SQLRETURN rc = sql::Fetch(handle_.get());
  if (rc == SQL_NO_DATA) return {};
  if (!SQL_SUCCEEDED(rc)) [[unlikely]]
    return {.rc = rc};
  const std::size_t fetched = std::min<std::size_t>(block.fetched, block.rows);
  if (fetched == 1 && !block.date_columns.empty() &&
      (rc == SQL_SUCCESS || block.status[0] != SQL_ROW_ERROR)) {
    for (std::size_t d = 0; d < block.date_columns.size(); ++d) {
      if (const OdbcReturn read = DateAsText(d); !OdbcSucceeded(read)) [[unlikely]]
        return {.rc = read};
    }
  }
  if (rc == SQL_SUCCESS_WITH_INFO) {
    for (std::size_t r = 0; r < fetched; ++r) {
      if (block.status[r] == SQL_ROW_ERROR) {
        if (r == 0) return {.rc = SQL_ERROR};
        block.failed_row = true;
        return {.rows = r};
      }
    }
  }
  return {.rows = fetched};
}

OdbcReturn OdbcStatement::DateAsText(std::size_t d) {
  Block& block = *block_;
  const std::size_t c = block.date_columns[d];
  char* text = block.data.data() + block.offset[c];
  SQLLEN& indicator = block.indicators[c * block.stride];
  const SQL_DATE_STRUCT& date = block.dates[d];
  if (block.date_indicators[d] != SQL_NULL_DATA && date.year >= 0 && date.year <= 9999 &&
      date.month <= 99 && date.day <= 99) [[likely]] {
    // As libmariadb writes a date ("%04u-%02u-%02u"), and without the C library's formatting.
    const auto digits = [&](std::size_t at, unsigned value, int count) {
      for (int k = count - 1; k >= 0; --k, value /= 10)
        text[at + k] = static_cast<char>('0' + value % 10);
    };
    digits(0, static_cast<unsigned>(date.year), 4);
    text[4] = '-';
    digits(5, date.month, 2);
    text[7] = '-';
    digits(8, date.day, 2);
    text[10] = '\0';
    indicator = 10;
    return SQL_SUCCESS;
  }
  // The driver's own text: NULL, or the zero date 0000-00-00, which the structure gives as NULL.
  return sql::GetData(handle_.get(), static_cast<SQLUSMALLINT>(c + 1), SQL_C_CHAR, text,
                      static_cast<SQLLEN>(block.size[c]), &indicator);
}

void OdbcStatement::FailFetch(const FetchOutcome& outcome, std::string_view activity) {
  Check(outcome.rc, activity);
  throw FatalExit(1);  // not reached: Check ends the run on a failure
}

}  // namespace brackwen
