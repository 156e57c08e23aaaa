// Reading the rows of a result, each value as text: the one way the import and the draft read
// a result, whatever the driver.
#ifndef BRACKWEN_DATASOURCE_RESULT_READER_H_
#define BRACKWEN_DATASOURCE_RESULT_READER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "datasource/fetch_thread.h"
#include "datasource/odbc.h"
#include "datasource/statement.h"
#include "diag/run_state.h"

namespace brackwen {

// The bytes read of a value: the 9999 that a field keeps at most, and the 3 after them that
// show whether the cut falls inside a UTF-8 character (of at most four bytes).
inline constexpr std::size_t FIELD_READ_LENGTH = 9999 + 3;

// Reads the rows of one statement's result in order. How it fetches is its own business, chosen
// by the driver: all columns bound in blocks of rows where the driver can read a value of any
// row of a block again (psqlODBC), one row per block where it can read a bound column again
// (SQLite, MariaDB), the blocks fetched on a thread of their own where that pays (SQLite,
// MariaDB: FetchThread); column 1 bound and the others read one by one with every other driver.
// A value longer than its bound buffer is read again, whole. MariaDB's DATE columns are bound
// as date structures and written as the driver's text (OdbcStatement::BindBlock).
//
// Every fetch or read that fails ends the run through CheckOdbc, with "fetching query results"
// or "fetching results (SQLGetData)" and the driver's diagnostic, after the rows before it.
// The statement and the RunState must outlive the reader, and the statement must not be used
// otherwise while the reader lives.
class ResultReader {
 public:
  // Before `query` runs: asks for what the driver needs to stream the result (MariaDB
  // Connector/ODBC 3.1.17 and later: a forward-only cursor).
  ResultReader(RunState& run, OdbcStatement& query, const DriverFacts& driver);
  ResultReader(const ResultReader&) = delete;
  ResultReader& operator=(const ResultReader&) = delete;
  // Stops the fetch thread, waiting for a fetch that runs; never throws.
  ~ResultReader();

  // After `query` ran: columns 1 to `columns` of its result are to be read. Call it once.
  void Start(int columns);

  // Moves to the next row: false after the last one, and from then on. Looks for an interrupt
  // (CheckInterrupt) while it waits for the fetch thread, so that a run interrupted then ends.
  bool Next();

  // Copies column `column` (1..columns) of the current row into `buffer`, which holds
  // FIELD_READ_LENGTH + 1 bytes: at most FIELD_READ_LENGTH bytes and a terminator, the bytes that
  // one read with a buffer of that size would give (TextValue: NULL, length, and `cut` where the
  // value went on beyond them). The value may hold NUL bytes, and a driver may end it at one. The
  // columns of a row are read in rising order, each at most once.
  TextValue Value(int column, char* buffer) {
    // Most rows come copied by the fetch thread: read here, without a call.
    if (copied_values_ != nullptr) [[likely]]
      return FetchThread::Batch::Copy(copied_bytes_, copied_values_[column - 1], buffer);
    return ReadValue(column, buffer);
  }

 private:
  enum class Mode { kRows, kBlocks, kThread };

  TextValue ReadValue(int column, char* buffer);
  TextValue BlockRowValue(std::size_t row, int column, char* buffer);

  RunState& run_;
  OdbcStatement& query_;
  const DriverFacts driver_;
  Mode mode_ = Mode::kRows;
  int columns_ = 0;
  bool ended_ = false;
  std::vector<char> first_column_;  // row by row: the buffer bound to column 1
  std::size_t block_rows_ = 0;      // in blocks: rows of the block just fetched
  std::size_t row_ = 0;             // the current row: of the block, or of the batch
  // The current row's values where the fetch thread copied them (FetchThread::Batch); null
  // where the row is read from the statement.
  const std::int64_t* copied_values_ = nullptr;
  const char* copied_bytes_ = nullptr;
  struct Thread;
  std::unique_ptr<Thread> thread_;  // last, so that the thread stops first
};

}  // namespace brackwen

#endif  // BRACKWEN_DATASOURCE_RESULT_READER_H_
