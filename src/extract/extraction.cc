#include "extract/extraction.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "datasource/statement.h"
#include "datasource/statement_count.h"
#include "diag/fatal.h"
#include "diag/interrupt.h"
#include "diag/report.h"
#include "diag/visible_text.h"
#include "extract/check_field.h"
#include "platform/platform.h"

namespace brackwen {
namespace {

constexpr std::size_t LINE_INITIAL_SIZE = 10000;

// Rows a fetch brings where the driver can read a value of any row of them again: 256 was the
// fastest of 64 to 4096 on psqlODBC (bench/study.sh).
constexpr std::size_t BLOCK_ROWS = 256;
// The largest buffer of a bound column: what a value of a text column without a short declared
// length is first read into, as a first piece is in ReadText.
constexpr std::size_t BOUND_TEXT_BUFFER = 512;

// The length read of a value: FIELD_MAX_LENGTH bytes and the few after them that show where a
// UTF-8 character ends.
constexpr std::size_t FIELD_READ_LENGTH = FIELD_MAX_LENGTH + FIELD_PEEK_LENGTH;

// Why a value lost its end on the way into its field.
enum class Cut { kNone, kLength, kNul };

// Ends the value of `length` bytes read into `field`: at its first NUL byte, which the data file
// cannot hold and which some drivers end the value at themselves, or at FIELD_MAX_LENGTH bytes
// (less a UTF-8 character that the cut would split). Says which of them cut it.
Cut EndValue(FieldBuffer& field, std::size_t length) {
  Cut cut = Cut::kNone;
  if (const void* nul = std::memchr(field.text, '\0', length)) {
    length = static_cast<const char*>(nul) - field.text;
    cut = Cut::kNul;
  } else if (length > FIELD_MAX_LENGTH) {
    length = CutLength({field.text, length});
    cut = Cut::kLength;
  }
  field.length = length;
  field.text[length] = '\0';
  return cut;
}

// Takes the value that the statement delivered into `field` (TextValue) and ends it with
// EndValue; a NULL leaves the field empty. Returns whether the value is NULL and sets `cut`.
bool TakeValue(FieldBuffer& field, TextValue value, Cut& cut) {
  cut = Cut::kNone;
  if (value.null) {
    field.length = 0;
    field.text[0] = '\0';
    return true;
  }
  cut = EndValue(field, value.length);
  return false;
}

// What the end of the run tells about the values: those that did not fit their attributes, by
// attribute, and those that lost their end. Counting allocates nothing.
struct ValueTally {
  struct Count {
    long values = 0;
    long first_record = 0;
    int first_attribute = 0;
  };

  explicit ValueTally(int attributes) : bad(attributes + 1) {}

  void NoteBad(int attribute, long record) {
    Count& count = bad[attribute];
    if (count.values++ == 0) count.first_record = record;
    ++bad_total;
  }
  // A value cut at a NUL may be left empty, and a row of unknown values gets no line: the cuts
  // of a row count once it is written, with its record number.
  void NoteCut(Cut cut, int attribute) {
    if (cut == Cut::kNone) return;
    Count& row = cut == Cut::kNul ? row_cut_at_nul : row_cut_long;
    if (row.values++ == 0) row.first_attribute = attribute;
  }
  void EndRow(bool written, long record) {
    if (written) {
      Add(cut_long, row_cut_long, record);
      Add(cut_at_nul, row_cut_at_nul, record);
    }
    row_cut_long = row_cut_at_nul = Count{};
  }

  std::vector<Count> bad;  // by attribute
  long bad_total = 0;
  Count cut_long;                      // longer than FIELD_MAX_LENGTH bytes
  Count cut_at_nul;                    // holding a NUL byte
  Count row_cut_long, row_cut_at_nul;  // the same in the current row

 private:
  static void Add(Count& total, const Count& row, long record) {
    if (row.values == 0) return;
    if (total.values == 0) {
      total.first_record = record;
      total.first_attribute = row.first_attribute;
    }
    total.values += row.values;
  }
};

// The summary after "Finished!", or nothing when every value fitted and none was cut.
std::string SummaryText(const AttributeTable& table, const ValueTally& tally) {
  std::string text;
  auto name = [&](int attribute) {
    return "`" + VisibleText(table[attribute].AttributeName) + "'";
  };
  if (tally.bad_total > 0) {
    text += Counted(tally.bad_total, "value did not fit its attribute:\n",
                    "values did not fit their attributes:\n");
    for (int i = 1; i <= table.AttributeCount(); ++i) {
      const ValueTally::Count& count = tally.bad[i];
      if (count.values == 0) continue;
      text += "  " + name(i) + ": " + std::to_string(count.values) + ", first in record " +
              std::to_string(count.first_record) + "\n";
    }
  }
  const long cut = tally.cut_long.values + tally.cut_at_nul.values;
  if (cut > 0) {
    text += Counted(cut, "value was cut:\n", "values were cut:\n");
    auto line = [&](const ValueTally::Count& count, const std::string& why) {
      if (count.values == 0) return;
      text += "  " + std::to_string(count.values) + " " + why + ", first in record " +
              std::to_string(count.first_record) + " (" + name(count.first_attribute) + ")\n";
    };
    line(tally.cut_long, "longer than " + std::to_string(FIELD_MAX_LENGTH) + " bytes");
    line(tally.cut_at_nul, "at a NUL byte");
  }
  return text;
}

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
// (Prefetcher): where that was measured to pay, with SQLite and MariaDB (about a tenth less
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

// Binds every column of the result in blocks, when the driver allows it: the rows of a block,
// or 0 when each row is fetched and read as before.
std::size_t BindRows(OdbcStatement& query, const DriverFacts& driver, int columns) {
  const std::size_t rows = RowsPerFetch(driver);
  if (rows == 0) return 0;
  std::vector<std::size_t> sizes;
  for (int j = 1; j <= columns; ++j) {
    std::optional<ColumnDescription> description = query.DescribeColumn(j);
    if (!description) return 0;
    sizes.push_back(BufferSize(*description));
  }
  return query.BindBlock(sizes, rows);
}

// Takes column `column` of row `row` of the block into `field`, as TakeValue does: a value that
// went on beyond its buffer is read again, at most FIELD_READ_LENGTH bytes as ever.
bool TakeBlockValue(OdbcStatement& query, std::size_t row, int column, FieldBuffer& field,
                    Cut& cut) {
  const OdbcStatement::BlockText value = query.BlockValue(column, row);
  if (value.cut) [[unlikely]] {
    return TakeValue(field,
                     query.ReadBlockText(row, column, field.text, FIELD_READ_LENGTH,
                                         "fetching results (SQLGetData)"),
                     cut);
  }
  if (!value.null) std::memcpy(field.text, value.text, value.length);
  return TakeValue(field, {.null = value.null, .length = value.length}, cut);
}

// Fetches the rows of a statement bound in blocks on a thread of its own, while the caller
// checks and writes the rows before them (see UsesFetchThread).
//
// The fetch thread copies the values of up to BATCH_ROWS rows (fewer when they hold more than
// BATCH_BYTES of text or BATCH_VALUES values) into a batch and hands it over; rows that come
// slowly go over after BATCH_TIME, so that the count moves on, and at once when an interrupt
// comes, so that the caller ends the run without waiting for a full batch.
// A row with a value longer than its buffer ends its batch as the live row: the thread leaves
// the cursor on it and waits until the caller has read that row from the statement and given
// the batch back, and then fetches on. A failed fetch ends the batches; the caller reports it
// with FailFetch, when the thread no longer touches the statement. Only the caller talks to the
// user.
class Prefetcher {
 public:
  // Every hand-over may wake the other thread: 2048 rows were faster than 256 and 1024, and
  // as fast as 8192 (1,000,000 rows of the benchmark table).
  static constexpr std::size_t BATCH_ROWS = 2048;
  static constexpr std::size_t BATCH_BYTES = std::size_t{1} << 20;
  static constexpr std::size_t BATCH_VALUES = std::size_t{1} << 16;
  static constexpr std::size_t BATCHES = 3;
  static constexpr std::chrono::milliseconds BATCH_TIME{100};

  struct Batch {
    std::vector<char> bytes;
    std::vector<std::int64_t> values;  // by row and column: offset << 20 | length + 1, 0: NULL
    std::size_t rows = 0;
    std::optional<std::size_t> live_row;  // the block row after them, to read from the cursor
    bool end = false;                     // no rows after these (and the live row)
    OdbcStatement::FetchOutcome outcome;  // at the end: a failure to report after the rows
    std::exception_ptr error;             // at the end: what stopped the thread itself

    // Column `column` of copied row `row`, as BlockValue gives it.
    TextValue Value(std::size_t row, int column, int columns, char* into) const {
      const std::int64_t v = values[row * columns + (column - 1)];
      if (v == 0) return {.null = true};
      const std::size_t length = static_cast<std::size_t>((v & 0xfffff) - 1);
      std::memcpy(into, bytes.data() + (v >> 20), length);
      return {.length = length};
    }
  };

  Prefetcher(OdbcStatement& query, int columns) : query_(query), columns_(columns) {
    thread_ = std::thread([this] { Run(); });
  }
  Prefetcher(const Prefetcher&) = delete;
  Prefetcher& operator=(const Prefetcher&) = delete;
  ~Prefetcher() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  // The next batch, once it is filled.
  const Batch& Next() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return filled_ > 0; });
    return batches_[taken_ % BATCHES];
  }
  // Gives the batch that Next returned back, its live row read.
  void Release() {
    {
      std::lock_guard lock(mutex_);
      ++taken_;
      --filled_;
    }
    changed_.notify_all();
  }

 private:
  void Run() {
    KeepInterruptsFromThisThread();
    std::size_t block_rows = 0;  // rows of the block just fetched
    std::size_t next = 0;        // the first of them not yet copied
    for (std::size_t made = 0;; ++made) {
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return stop_ || filled_ < BATCHES; });
        if (stop_) return;
      }
      Batch& batch = batches_[made % BATCHES];
      try {
        Fill(batch, block_rows, next);
      } catch (...) {
        batch.error = std::current_exception();
        batch.end = true;
      }
      {
        std::lock_guard lock(mutex_);
        ++filled_;
      }
      changed_.notify_all();
      if (batch.end) return;
      if (batch.live_row) {
        // The caller reads the live row from the cursor: fetch on once it has.
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return stop_ || filled_ == 0; });
        if (stop_) return;
      }
    }
  }

  void Fill(Batch& batch, std::size_t& block_rows, std::size_t& next) {
    batch.bytes.clear();
    batch.values.clear();
    batch.rows = 0;
    batch.live_row.reset();
    const auto due = std::chrono::steady_clock::now() + BATCH_TIME;
    while (batch.rows < BATCH_ROWS && batch.bytes.size() < BATCH_BYTES &&
           batch.values.size() < BATCH_VALUES) {
      const bool hand_over =
          InterruptRequested() || (batch.rows > 0 && std::chrono::steady_clock::now() >= due);
      if (hand_over) [[unlikely]]
        return;
      if (next >= block_rows) {
        batch.outcome = query_.TryFetchBlock();
        if (batch.outcome.rows == 0) {
          batch.end = true;
          return;
        }
        block_rows = batch.outcome.rows;
        next = 0;
      }
      const std::size_t bytes = batch.bytes.size();
      for (int j = 1; j <= columns_; ++j) {
        const OdbcStatement::BlockText value = query_.BlockValue(j, next);
        if (value.cut) [[unlikely]] {
          batch.bytes.resize(bytes);
          batch.values.resize(batch.rows * columns_);
          batch.live_row = next++;
          return;
        }
        if (value.null) {
          batch.values.push_back(0);
          continue;
        }
        batch.values.push_back(static_cast<std::int64_t>(batch.bytes.size()) << 20 |
                               static_cast<std::int64_t>(value.length + 1));
        batch.bytes.insert(batch.bytes.end(), value.text, value.text + value.length);
      }
      ++batch.rows;
      ++next;
    }
  }

  OdbcStatement& query_;
  const int columns_;
  std::array<Batch, BATCHES> batches_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t filled_ = 0;  // batches handed over and not yet given back
  std::size_t taken_ = 0;   // batches given back
  bool stop_ = false;
  std::thread thread_;  // last, so that it starts with everything else in place
};

}  // namespace

std::string WholeResultWarning(const DriverFacts& driver) {
  switch (FamilyOf(driver)) {
    case DriverFamily::kPostgresql:
      if (driver.declare_fetch.value_or(true)) return {};
      return "The PostgreSQL driver will hold the whole result in memory.\n"
             "To read it in blocks, add UseDeclareFetch=1;Fetch=1000 to the connection string "
             "or the data source.";
    case DriverFamily::kMariadb:
      if (!VersionBelow(driver.version, 3, 1, 17)) return {};
      return "MariaDB Connector/ODBC " + VisibleText(driver.version) +
             " will hold the whole result in memory.\n"
             "Version 3.1.17 or later reads it in blocks with NO_CACHE=1 in the connection "
             "string or the data source.";
    default:
      return {};
  }
}

namespace {

// Executes `statement` and writes a line to `data_file` for each row with a known value, every
// field checked against its attribute; notes in `tally` what did not fit. The statement is
// freed on return, before anything closes the data source.
void WriteRows(RunState& run, OdbcHandles& odbc, AttributeTable& table,
               const std::string& statement, RecordSink& data_file, ValueTally& tally) {
  std::string line;
  line.reserve(LINE_INITIAL_SIZE);
  auto field = std::make_unique<FieldBuffer>();

  // After the field buffer that it binds, so that it goes first.
  OdbcStatement query(run, odbc);
  // MariaDB's driver streams (NO_CACHE=1) only with a cursor that it knows to be forward-only.
  if (FamilyOf(odbc.Driver) == DriverFamily::kMariadb &&
      !VersionBelow(odbc.Driver.version, 3, 1, 17)) {
    query.SetForwardOnly();
  }
  if (std::string warning = WholeResultWarning(odbc.Driver);
      !warning.empty() && !odbc.whole_result_told) {
    run.ui.Tell(Subject{}, "Memory", warning, Icon::kWarning);
    odbc.whole_result_told = true;
  }
  // What the statement gives is known before it runs, so that one that is no query, or of the
  // wrong width, is refused without having run. Any of these is the statement's own failure,
  // which the user may mend (StatementFailed); a statement cancelled by the user did not fail.
  if (MayHoldSeveralStatements(statement)) {
    run.ui.Tell(Subject{}, "SQL Statement", SEVERAL_STATEMENTS_TEXT, Icon::kError);
    throw StatementFailed();
  }
  const auto statement_step = [&](auto&& step) {
    try {
      step();
    } catch (const FatalExit&) {
      if (InterruptRequested()) throw;
      throw StatementFailed();
    }
  };
  std::optional<int> result_columns;
  statement_step([&] {
    query.Prepare(statement, "preparing query");
    result_columns = query.ResultColumns();
  });
  if (result_columns && *result_columns == 0) {
    run.ui.Tell(Subject{}, "SQL Statement", NO_QUERY_TEXT, Icon::kError);
    throw StatementFailed();
  }
  const int count = table.AttributeCount();
  // Result column j is written as attribute j: a statement of another width would shift or
  // drop fields in every line.
  auto refuse_width = [&] {
    run.ui.Tell(Subject{}, "SQL Statement",
                "The statement gives " + Counted(*result_columns, "column") + ", but " +
                    run.FileStem + run.NamesExtension + " has " + Counted(count, "attribute") + ".",
                Icon::kError);
    throw StatementFailed();
  };
  if (result_columns && *result_columns != count) refuse_width();
  run.ui.ShowQueryPhase(QueryPhase::kSent);
  struct Done {
    Ui& ui;
    ~Done() { ui.ShowQueryPhase(QueryPhase::kNone); }
  } done{run.ui};
  statement_step([&] { query.ExecutePrepared("executing query"); });
  // A driver that could not tell before is asked again.
  if (!result_columns) {
    result_columns = query.ResultColumns();
    if (result_columns && *result_columns != count) refuse_width();
  }
  const std::size_t block_rows = result_columns ? BindRows(query, odbc.Driver, count) : 0;
  // Not judged: a result always has a first column, and the fetch reports a broken statement.
  if (block_rows == 0) query.BindText(1, field->text, FIELD_READ_LENGTH + 1);

  run.PositionCount = 1;
  run.ui.ShowProgress(run.CurrentStep, 0, true);
  // Checks the values of one row, which take(j, cut) puts into the field buffer one by one, and
  // writes its line unless every value is unknown.
  const int target = table.TargetAttribute;
  bool reading = false;
  auto write_row = [&](auto&& take) {
    if (!reading) [[unlikely]] {
      reading = true;
      run.ui.ShowQueryPhase(QueryPhase::kReading);
    }
    bool all_unknown = true;
    line.clear();
    std::size_t target_start = 0, target_length = 0;
    for (int j = 1; j <= count; ++j) {
      Cut cut = Cut::kNone;
      const bool is_null = take(j, cut);
      tally.NoteCut(cut, j);
      if (!CheckField(run, table, j, *field, is_null)) tally.NoteBad(j, run.PositionCount);
      all_unknown = all_unknown && field->view() == "?";
      if (j > 1) line += ',';
      if (j == target) {
        target_start = line.size();
        target_length = field->length;
      }
      line.append(field->view());
    }
    tally.EndRow(!all_unknown, run.PositionCount);
    if (all_unknown) return;

    if (run.PositionCount % 1000 == 1) {
      run.ui.ShowProgress(run.CurrentStep, run.PositionCount - 1, true);
    }
    line += ".\n";
    data_file.WriteRecord(line, std::string_view(line).substr(target_start, target_length));
    ++run.PositionCount;
  };
  auto take_block_value = [&](std::size_t row) {
    return [&, row](int j, Cut& cut) { return TakeBlockValue(query, row, j, *field, cut); };
  };

  std::optional<Prefetcher> fetcher;
  if (block_rows > 0 && UsesFetchThread(odbc.Driver)) {
    try {
      fetcher.emplace(query, count);
    } catch (const std::system_error&) {
      // The system gives no more threads: the rows are fetched here.
    }
  }
  if (fetcher) {
    for (;;) {
      const Prefetcher::Batch& batch = fetcher->Next();
      CheckInterrupt(run.ui);
      for (std::size_t r = 0; r < batch.rows; ++r) {
        if (r > 0) CheckInterrupt(run.ui);
        write_row([&](int j, Cut& cut) {
          return TakeValue(*field, batch.Value(r, j, count, field->text), cut);
        });
      }
      if (batch.live_row) {
        CheckInterrupt(run.ui);
        write_row(take_block_value(*batch.live_row));
      }
      if (batch.end) {
        if (batch.error) std::rethrow_exception(batch.error);
        if (batch.outcome.failed()) query.FailFetch(batch.outcome, "fetching query results");
        break;
      }
      fetcher->Release();
    }
  } else if (block_rows > 0) {
    for (;;) {
      CheckInterrupt(run.ui);
      const std::size_t rows = query.FetchBlock("fetching query results");
      if (rows == 0) break;
      for (std::size_t r = 0; r < rows; ++r) {
        if (r > 0) CheckInterrupt(run.ui);
        write_row(take_block_value(r));
      }
    }
  } else {
    for (;;) {
      CheckInterrupt(run.ui);
      if (!query.Fetch("fetching query results")) break;
      write_row([&](int j, Cut& cut) {
        if (j == 1) return TakeValue(*field, query.BoundText(1), cut);
        // At most FIELD_READ_LENGTH bytes, as one read with a buffer of that size would give.
        return TakeValue(
            *field,
            query.ReadText(j, field->text, FIELD_READ_LENGTH, "fetching results (SQLGetData)"),
            cut);
      });
    }
  }
}

}  // namespace

ExtractionResult RunExtraction(RunState& run, OdbcHandles& odbc, AttributeTable& table,
                               const std::string& statement, RecordSink& data_file) {
  ValueTally tally(table.AttributeCount());
  WriteRows(run, odbc, table, statement, data_file, tally);
  return {.records = std::max(run.PositionCount - 1, 0L), .summary = SummaryText(table, tally)};
}

}  // namespace brackwen
