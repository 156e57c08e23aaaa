#include "datasource/result_reader.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <system_error>

#include "datasource/fetch_thread.h"
#include "diag/fatal.h"
#include "diag/interrupt.h"

namespace brackwen {
namespace {

constexpr const char* FETCH_ACTIVITY = "fetching query results";
constexpr const char* READ_ACTIVITY = "fetching results (SQLGetData)";

// Rows a fetch brings where the driver can read a value of any row of them again: 256 was the
// fastest of 64 to 4096 on psqlODBC (bench/study.sh).
constexpr std::size_t BLOCK_ROWS = 256;
// The largest buffer of a bound column: what a value of a text column without a short declared
// length is first read into, as a first piece is in ReadText.
constexpr std::size_t BOUND_TEXT_BUFFER = 512;

// The rows that one fetch brings with every column bound, for the driver: 0 where each row is
// fetched with column 1 bound and the others read one by one. A value longer than its buffer
// is read again whole, from the row of a block where the driver allows it (psqlODBC), else from
// the one row just fetched (SQL_GD_BOUND). Drivers that the import does not know read as they
// always did.
std::size_t RowsPerFetch(const DriverFacts& driver) {
  switch (FamilyOf(driver)) {
    case DriverFamily::kPostgresql:
      if (driver.getdata_block) return BLOCK_ROWS;
      [[fallthrough]];
    case DriverFamily::kSqlite:
    case DriverFamily::kMariadb:  // its SQLSetPos moves the cursor itself (3.1.15)
      return driver.getdata_bound ? 1 : 0;
    case DriverFamily::kOther:
      return 0;
  }
  return 0;
}

// Whether the rows of a statement bound in blocks are fetched on a thread of their own
// (FetchThread): where that was measured to pay, with SQLite and MariaDB (about a tenth less
// wall time at 1,000,000 rows, for a tenth more processor time). With psqlODBC it was slower,
// with one heap for both threads too: the server wants a processor of its own, and once a
// process has two threads every mutex of the driver's libraries costs an atomic operation.
bool UsesFetchThread(const DriverFacts& driver) {
  const DriverFamily family = FamilyOf(driver);
  return family == DriverFamily::kSqlite || family == DriverFamily::kMariadb;
}

// The bytes of a column's buffer, the terminator included: room for every value of a number,
// date or time, and for the declared length of a text, at most BOUND_TEXT_BUFFER. Only speed
// depends on it, since a longer value is read again.
std::size_t BufferSize(const ColumnDescription& column) {
  switch (column.kind) {
    case ColumnKind::kNumber:
      return std::clamp<std::size_t>(column.size + 3, 32, BOUND_TEXT_BUFFER);  // sign, point
    case ColumnKind::kDate:
    case ColumnKind::kTime:
      return 32;
    case ColumnKind::kTimestamp:
      return 64;
    case ColumnKind::kText:
      if (column.size > 0 && column.size < BOUND_TEXT_BUFFER / 4) return column.size * 4 + 1;
      return BOUND_TEXT_BUFFER;
    case ColumnKind::kBinary:
      if (column.size > 0 && column.size < BOUND_TEXT_BUFFER / 2) return column.size * 2 + 1;
      return BOUND_TEXT_BUFFER;
    case ColumnKind::kOther:
      return BOUND_TEXT_BUFFER;
  }
  return BOUND_TEXT_BUFFER;
}

// Whether the DATE columns of a result are bound as date structures, which the statement
// writes as text itself (OdbcStatement::BindBlock): with MariaDB Connector/ODBC 3.1, whose
// libmariadb otherwise prints every date with sprintf on the fetch thread, the longer of the
// import's two threads. What it puts in the structure was checked against its text: the same
// year, month and day, invalid dates (2000-02-30, 2000-00-00) as they are; a zero date comes as
// NULL, and is read as text. Its DOUBLE and integer columns stay text: the description of
// DOUBLE(10,2), which it writes with two decimals, is that of DOUBLE, and integers gained
// nothing. With psqlODBC the structure of a date beyond its text (10000-01-01, infinity) holds
// today's month and day, so its dates stay text too.
bool BindsDates(const DriverFacts& driver) {
  return FamilyOf(driver) == DriverFamily::kMariadb && !VersionBelow(driver.version, 3, 1, 0) &&
         VersionBelow(driver.version, 3, 2, 0);
}

// Binds every column of the result in blocks, when the driver allows it: the rows of a block,
// or 0 when each row is fetched and read one by one.
std::size_t BindRows(OdbcStatement& query, const DriverFacts& driver, int columns) {
  const std::size_t rows = RowsPerFetch(driver);
  if (rows == 0 || columns <= 0 || query.ResultColumns() != columns) return 0;
  std::vector<std::size_t> sizes;
  std::vector<bool> dates;
  for (int j = 1; j <= columns; ++j) {
    std::optional<ColumnDescription> description = query.DescribeColumn(j);
    if (!description) return 0;
    sizes.push_back(BufferSize(*description));
    dates.push_back(BindsDates(driver) && description->kind == ColumnKind::kDate);
  }
  return query.BindBlock(sizes, rows, dates);
}

}  // namespace

// The fetch thread and where the reader stands in its batches.
struct ResultReader::Thread {
  Thread(OdbcStatement& query, int columns) : fetcher(query, columns) {}

  FetchThread fetcher;
  const FetchThread::Batch* batch = nullptr;  // the batch being read; null between batches
  std::size_t next = 0;                       // its next row; rows + 1 once the live row is read
};

ResultReader::ResultReader(RunState& run, OdbcStatement& query, const DriverFacts& driver)
    : run_(run), query_(query), driver_(driver) {
  // MariaDB's driver streams (NO_CACHE=1) only with a cursor that it knows to be forward-only.
  if (FamilyOf(driver_) == DriverFamily::kMariadb && !VersionBelow(driver_.version, 3, 1, 17)) {
    query_.SetForwardOnly();
  }
}

ResultReader::~ResultReader() = default;

void ResultReader::Start(int columns) {
  columns_ = columns;
  if (BindRows(query_, driver_, columns) > 0) {
    mode_ = Mode::kBlocks;
    if (UsesFetchThread(driver_)) {
      try {
        thread_ = std::make_unique<Thread>(query_, columns);
        mode_ = Mode::kThread;
      } catch (const std::system_error&) {
        // The system gives no more threads: the rows are fetched here.
      }
    }
    return;
  }
  // Not judged: a result always has a first column, and the fetch reports a broken statement.
  first_column_.resize(FIELD_READ_LENGTH + 1);
  query_.BindText(1, first_column_.data(), first_column_.size());
}

bool ResultReader::Next() {
  if (ended_) return false;
  switch (mode_) {
    case Mode::kRows:
      ended_ = !query_.Fetch(FETCH_ACTIVITY);
      return !ended_;
    case Mode::kBlocks:
      if (++row_ < block_rows_) return true;
      row_ = 0;
      block_rows_ = query_.FetchBlock(FETCH_ACTIVITY);
      ended_ = block_rows_ == 0;
      return !ended_;
    case Mode::kThread:
      break;
  }
  Thread& t = *thread_;
  copied_values_ = nullptr;
  for (;;) {
    if (t.batch == nullptr) {
      CheckInterrupt(run_.ui);
      t.batch = &t.fetcher.Next();
      t.next = 0;
    }
    const FetchThread::Batch& batch = *t.batch;
    if (t.next < batch.rows) {
      row_ = t.next++;
      copied_values_ = batch.values.data() + row_ * columns_;
      copied_bytes_ = batch.bytes.data();
      return true;
    }
    if (t.next == batch.rows && batch.live_row) {
      // The thread waits until the batch is given back: the statement is ours for this row.
      ++t.next;
      row_ = *batch.live_row;
      return true;
    }
    if (batch.end) {
      ended_ = true;
      if (batch.error) std::rethrow_exception(batch.error);
      if (batch.outcome.failed()) query_.FailFetch(batch.outcome, FETCH_ACTIVITY);
      return false;
    }
    t.batch = nullptr;
    t.fetcher.Release();
  }
}

TextValue ResultReader::BlockRowValue(std::size_t row, int column, char* buffer) {
  const OdbcStatement::BlockText value = query_.BlockValue(column, row);
  if (value.cut) [[unlikely]] {
    return query_.ReadBlockText(row, column, buffer, FIELD_READ_LENGTH, READ_ACTIVITY);
  }
  if (value.null) {
    buffer[0] = '\0';
    return {.null = true};
  }
  std::memcpy(buffer, value.text, value.length);
  buffer[value.length] = '\0';
  return {.length = value.length};
}

TextValue ResultReader::ReadValue(int column, char* buffer) {
  switch (mode_) {
    case Mode::kRows:
      if (column == 1) {
        TextValue value = query_.BoundText(1);
        if (!value.null) std::memcpy(buffer, first_column_.data(), value.length);
        buffer[value.null ? 0 : value.length] = '\0';
        return value;
      }
      return query_.ReadText(column, buffer, FIELD_READ_LENGTH, READ_ACTIVITY);
    case Mode::kBlocks:
      return BlockRowValue(row_, column, buffer);
    case Mode::kThread:
      break;
  }
  return BlockRowValue(row_, column, buffer);  // the live row; the others are copied
}

}  // namespace brackwen
