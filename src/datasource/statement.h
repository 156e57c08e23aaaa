// A statement on the connection: executing it, describing its result and reading the rows.
#ifndef BRACKWEN_DATASOURCE_STATEMENT_H_
#define BRACKWEN_DATASOURCE_STATEMENT_H_

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datasource/odbc.h"
#include "diag/run_state.h"

namespace brackwen {

// What kind of values a column's SQL type holds.
enum class ColumnKind { kNumber, kText, kDate, kTime, kTimestamp, kBinary, kOther };

// A result column as the driver describes it (SQLDescribeCol).
struct ColumnDescription {
  std::string name;  // cut to 1023 bytes
  int sql_type = 0;  // the driver's ODBC SQL type code: 4 for SQL_INTEGER, 91 for SQL_TYPE_DATE
  ColumnKind kind = ColumnKind::kOther;
  // The ODBC column size: characters of a text, digits of a number; 0 when the driver does not
  // know (a text without a declared length may also give its driver's largest length).
  std::size_t size = 0;
  int decimal_digits = 0;
  std::optional<bool> nullable;  // nothing when the driver cannot tell
};

// Asks the driver to stop every statement that runs now (SQLCancel); a statement that runs
// nothing is left as it is. Any thread may call it, at any time: the front ends and the watcher
// of interrupts do. The call that waits for a cancelled statement fails soon after.
void CancelRunningStatements();

// The name of an ODBC SQL type code without its "SQL_" and "TYPE_": "INTEGER", "DATE";
// "type N" for a code it does not know.
std::string SqlTypeName(int sql_type);

// What the kind of an ODBC SQL type code is.
ColumnKind KindOfSqlType(int sql_type);

// A value read as text: NULL, or `length` bytes in the reader's buffer followed by a
// terminator. The bytes may hold NUL bytes of the value itself.
struct TextValue {
  bool null = false;
  std::size_t length = 0;
  bool cut = false;  // the value went on beyond the bytes read
};

// One statement handle on a connected data source, owned from construction to destruction.
//
// From its first execution on, an interrupt (InterruptRequested: Ctrl-C, the desktop's Stop)
// cancels what the statement runs (CancelRunningStatements), so that a query the database takes
// long over ends at once rather than when it is done; the call that waited for it then fails,
// and CheckOdbc tells the interrupt. (The statements of a connection that stops at an interrupt
// by itself, OdbcHandles::stops_on_interrupt, are left to do so.)
//
// Every failure that the import cannot go past ends the run through CheckOdbc with the
// caller's activity text, and the driver's diagnostic when there is one. The statement must be
// destroyed before its connection is closed (CloseDataSource); one that is not finds its handle
// freed with the connection and leaves it alone. Its RunState and OdbcHandles must outlive it.
class OdbcStatement {
 public:
  // Allocates the handle; ends the run with "allocating statement handle" when it cannot.
  OdbcStatement(RunState& run, const OdbcHandles& odbc);
  OdbcStatement(const OdbcStatement&) = delete;
  OdbcStatement& operator=(const OdbcStatement&) = delete;
  // Frees the handle, which ends every binding, so no bound buffer is written after it; never
  // throws.
  ~OdbcStatement();

  // Executes `text` (SQLExecDirect).
  void Execute(const std::string& text, std::string_view activity);
  // Prepares `text` without running it (SQLPrepare), so that ResultColumns and DescribeColumn
  // tell what it would give; ExecutePrepared then runs it. The three drivers that the import
  // knows describe a prepared statement without executing any of it.
  void Prepare(const std::string& text, std::string_view activity);
  void ExecutePrepared(std::string_view activity);
  // Makes the result the list of every table (SQLTables, every type the driver reports).
  void ListTables(std::string_view activity);
  // Makes the result the columns of the tables that `table_pattern` matches, a catalog
  // search pattern (SQLColumns), in any catalog and schema.
  void ListColumns(std::string_view table_pattern, std::string_view activity);

  // The number of columns of the result; nothing when the driver cannot tell. Asked of the
  // driver once per result.
  std::optional<int> ResultColumns();
  // Result column `column` (from 1), as the driver describes it.
  ColumnDescription DescribeColumn(int column, std::string_view activity);
  // The same, or nothing when the driver cannot describe it.
  std::optional<ColumnDescription> DescribeColumn(int column);

  // Asks for a forward-only cursor (the ODBC default) in so many words, before Execute: some
  // drivers stream a result only then. Unchecked: a driver that refuses keeps its own.
  void SetForwardOnly();

  // Binds result column `column` as text to `buffer` of `size` bytes, the terminator included:
  // each fetch fills it, and BoundText says what it holds. `buffer` must stay valid while the
  // statement lives, or until Unbind. Returns false when the driver refuses the binding, and
  // with a non-empty `activity` ends the run instead.
  bool BindText(int column, char* buffer, std::size_t size, std::string_view activity = {});
  void Unbind();

  // Fetches the next row into the bound buffers. False after the last row.
  bool Fetch(std::string_view activity);

  // The text of column `column`, which BindText bound, in the row just fetched: at most its
  // buffer's size less one bytes, where a longer value was cut.
  TextValue BoundText(int column) const;

  // Reads column `column` of the row just fetched as text into `buffer`, at most `limit` bytes
  // of it and a terminator (`buffer` holds limit + 1 bytes): the bytes that one read with a
  // buffer of that size would give. A value is read in pieces, the first of them small, because
  // some drivers fill the whole buffer they are given whatever the value's length; a piece that
  // holds a NUL byte is the last, since the value is text only up to it. Columns must be read in
  // rising order, each at most once per row. A column that the result does not have fails
  // without asking the driver (some crash), as a read without details.
  TextValue ReadText(int column, char* buffer, std::size_t limit, std::string_view activity);

  // Fetching in blocks of rows, every column bound. BindBlock binds result columns 1 to
  // sizes.size() as text, column j to an array of buffers of sizes[j - 1] bytes each (the
  // terminator included), one per row, and asks for up to `rows` rows a fetch. Returns the rows
  // a block holds, which the driver may have lowered, or 0 when it refused: the statement then
  // fetches row by row again with nothing bound. The buffers belong to the statement.
  //
  // In blocks of one row, a column whose entry in `dates` is true (a DATE column) is bound as
  // the driver's date structure instead, and each fetch writes it into its buffer as the text
  // YYYY-MM-DD, which is how libmariadb writes a date as text; a value that the structure
  // cannot hold that way (NULL, and a zero date, which MariaDB Connector/ODBC gives as NULL) is
  // read as text from the driver (SQLGetData) into the buffer instead. Other blocks ignore it.
  std::size_t BindBlock(const std::vector<std::size_t>& sizes, std::size_t rows,
                        const std::vector<bool>& dates = {});
  // Fetches the next block; returns the rows it holds, 0 after the last. A row that the driver
  // could not fetch ends the block before it; the next FetchBlock then ends the run with
  // `activity`, as the fetch of that row alone would have.
  std::size_t FetchBlock(std::string_view activity);
  // FetchBlock for a thread other than the one that shows messages: says nothing and throws
  // nothing. Returns the rows of the block and, where the fetch failed after them (or at once,
  // with no rows), the failure for FailFetch; a block of 0 rows without one is the end.
  struct FetchOutcome {
    std::size_t rows = 0;
    OdbcReturn rc = 0;  // SQL_SUCCESS, or the failure

    bool failed() const { return !OdbcSucceeded(rc); }
  };
  // The result reader's fetch thread calls it (datasource/fetch_thread.h).
  FetchOutcome TryFetchBlock();
  // Ends the run as FetchBlock would have for the failure that TryFetchBlock returned, with the
  // driver's diagnostic. Call it with no other call on the statement since that fetch.
  [[noreturn]] void FailFetch(const FetchOutcome& outcome, std::string_view activity);
  // The text of column `column` in row `row` (from 0) of the block just fetched, as BoundText
  // gives it; `cut` when the value may go on beyond its buffer, and `text` where it starts.
  struct BlockText {
    bool null = false;
    bool cut = false;
    const char* text = nullptr;
    std::size_t length = 0;
  };
  BlockText BlockValue(int column, std::size_t row) const;
  // Reads column `column` of row `row` of the block again, whole, as ReadText reads a column:
  // positions the cursor on the row (SQLSetPos), which drivers that report SQL_GD_BLOCK allow.
  TextValue ReadBlockText(std::size_t row, int column, char* buffer, std::size_t limit,
                          std::string_view activity);

 private:
  struct Binding;
  struct Block;
  class Watcher;

  // Registers the statement as running, and watches for an interrupt from then on.
  void StartRunning();

  void Check(OdbcReturn rc, std::string_view activity) const;
  OdbcReturn Describe(int column, ColumnDescription& description);
  void NewResult();
  // Writes the date structure of column c (from 0) of the row just fetched as text into the
  // column's buffer, or reads the driver's text there where the structure does not tell it
  // (BindBlock). Returns the failure of that read, else SQL_SUCCESS.
  OdbcReturn DateAsText(std::size_t c);
  // Which columns of the result are of type BIT, asked of the driver once per result, before
  // its values are read (BindText, BindBlock, ReadText).
  void LearnBitColumns();
  // A BIT value is read as the number 0 or 1 that it is: MariaDB Connector/ODBC delivers the
  // byte 0 or 1 where ODBC asks for the text "0" or "1" (and a NUL ends a value).
  void TextOfBit(int column, char* text, std::size_t length) const;

  RunState& run_;
  const OdbcHandle& connection_;
  const bool cancellable_;  // by CancelRunningStatements, from another thread
  std::vector<std::unique_ptr<Binding>> bindings_;  // by column; empty where unbound
  std::unique_ptr<Block> block_;                    // while fetching in blocks
  bool columns_known_ = false;
  std::optional<int> columns_;
  bool bits_known_ = false;
  std::vector<bool> bits_;               // by column from 1
  std::unique_ptr<Watcher> watcher_;     // stopped first of all when the statement goes
  OdbcHandle handle_{ODBC_HANDLE_STMT};  // last, so that it is freed before the bindings
};

}  // namespace brackwen

#endif  // BRACKWEN_DATASOURCE_STATEMENT_H_
