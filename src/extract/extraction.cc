#include "extract/extraction.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "diag/fatal.h"
#include "diag/interrupt.h"
#include "diag/visible_text.h"
#include "extract/check_field.h"

namespace brackwen {
namespace {

constexpr std::size_t LINE_INITIAL_SIZE = 10000;
// The first read of a column: room for any number, date or time, and most texts.
constexpr std::size_t FIELD_PIECE_SIZE = 512;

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

// The bytes a driver delivered into a buffer of `size` bytes, with `indicator` as it set it and
// `more` when the value went on beyond them. A driver that cuts a piece fills the buffer but
// for the terminator; one that does not delivers the indicator's length. The indicator counts
// a NUL inside the value, where the terminator would stop a search for the end.
std::size_t Delivered(const char* buffer, std::size_t size, SQLLEN indicator, bool more) {
  if (more) return size - 1;
  if (indicator < 0) return strnlen(buffer, size - 1);  // SQL_NO_TOTAL
  return std::min(static_cast<std::size_t>(indicator), size - 1);
}

// Takes the text of bound column 1 from `field`, where the fetch left at most FIELD_READ_LENGTH
// bytes of it; returns whether the value is NULL and sets `cut`.
bool TakeBoundText(FieldBuffer& field, SQLLEN indicator, Cut& cut) {
  cut = Cut::kNone;
  if (indicator == SQL_NULL_DATA) {
    field.length = 0;
    field.text[0] = '\0';
    return true;
  }
  const bool more = indicator != SQL_NO_TOTAL && indicator > static_cast<SQLLEN>(FIELD_READ_LENGTH);
  cut = EndValue(field, Delivered(field.text, FIELD_READ_LENGTH + 1, indicator, more));
  return false;
}

// Reads column `column` of the current row into `field`, at most FIELD_READ_LENGTH bytes of it,
// as one read with a buffer of that size would, and ends it with EndValue. It reads in pieces,
// the first of them small, because some drivers fill the whole buffer they are given, whatever
// the value's length. Returns the result of the last read (anything but success ends the run in
// CheckOdbc) and sets `is_null` and `cut`.
SQLRETURN ReadColumn(OdbcHandle& stmt, SQLUSMALLINT column, FieldBuffer& field, bool& is_null,
                     Cut& cut) {
  std::size_t length = 0;
  is_null = false;
  cut = Cut::kNone;
  std::size_t size = FIELD_PIECE_SIZE;
  SQLRETURN rc = SQL_SUCCESS;
  for (;;) {
    char* piece = field.text + length;
    SQLLEN indicator = 0;
    rc = SQLGetData(stmt.get(), column, SQL_C_CHAR, piece, static_cast<SQLLEN>(size), &indicator);
    if (rc == SQL_NO_DATA && length > 0) {  // the rest was empty
      rc = SQL_SUCCESS;
      break;
    }
    if (!OdbcSucceeded(rc)) return rc;
    if (indicator == SQL_NULL_DATA) {
      is_null = true;
      field.length = 0;
      field.text[0] = '\0';
      return rc;
    }
    // More is left when the driver says the value was longer than what it delivered.
    const bool more = rc == SQL_SUCCESS_WITH_INFO &&
                      (indicator == SQL_NO_TOTAL || indicator > static_cast<SQLLEN>(size) - 1);
    const std::size_t got = Delivered(piece, size, indicator, more);
    length += got;
    // The next piece starts where the driver stopped, so a NUL inside a piece ends the reading.
    if (!more || length >= FIELD_READ_LENGTH || std::memchr(piece, '\0', got) != nullptr) break;
    size = FIELD_READ_LENGTH + 1 - length;
  }
  cut = EndValue(field, length);
  return rc;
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

std::string Plural(long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The summary after "Finished!", or nothing when every value fitted and none was cut.
std::string SummaryText(const AttributeTable& table, const ValueTally& tally) {
  std::string text;
  auto name = [&](int attribute) {
    return "`" + VisibleText(table[attribute].AttributeName) + "'";
  };
  if (tally.bad_total > 0) {
    text += Plural(tally.bad_total, "value did not fit its attribute:\n",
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
    text += Plural(cut, "value was cut:\n", "values were cut:\n");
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

// Unbinds column 1 when the run leaves the extraction by an exception, so that the statement,
// which outlives this function, never points at the freed field buffer.
struct UnbindOnExit {
  OdbcHandle& stmt;
  ~UnbindOnExit() {
    if (stmt) SQLFreeStmt(stmt.get(), SQL_UNBIND);
  }
};

}  // namespace

ExtractionResult RunExtraction(RunState& run, OdbcHandles& odbc, AttributeTable& table,
                               const std::string& statement, DataFileWriter& data_file) {
  std::string line;
  line.reserve(LINE_INITIAL_SIZE);
  auto field = std::make_unique<FieldBuffer>();
  SQLLEN indicator = 0;

  OdbcHandle& stmt = odbc.StatementHandle;
  stmt.Free();
  CheckOdbc(run, SQLAllocHandle(SQL_HANDLE_STMT, odbc.ConnectionHandle.get(), stmt.out()), stmt,
            "allocating statement handle");
  std::vector<SQLCHAR> sql(statement.begin(), statement.end());
  sql.push_back('\0');
  CheckOdbc(run, SQLExecDirect(stmt.get(), sql.data(), SQL_NTS), stmt, "executing query");
  // Not judged: a result always has a first column, and the fetch reports a broken statement.
  SQLBindCol(stmt.get(), 1, SQL_C_CHAR, field->text, FIELD_READ_LENGTH + 1, &indicator);
  UnbindOnExit unbind{stmt};
  // Some drivers (MariaDB's) crash when asked for a column the result does not have, so a
  // missing column is reported here, as a failed read without the driver's details.
  SQLSMALLINT result_columns = 0;
  if (!OdbcSucceeded(SQLNumResultCols(stmt.get(), &result_columns))) result_columns = SHRT_MAX;
  const int count = table.AttributeCount();
  // Result column j is written as attribute j: a statement of another width would shift or
  // drop fields in every line.
  if (result_columns != SHRT_MAX && result_columns != count) {
    const auto counted = [](int n, const char* noun) {
      return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
    };
    run.ui.Tell(Subject{}, "SQL Statement",
                "The statement gives " + counted(result_columns, "column") + ", but " +
                    run.FileStem + ".names has " + counted(count, "attribute") + ".",
                Icon::kError);
    throw FatalExit(1);
  }

  run.PositionCount = 1;
  run.ui.ShowProgress(run.CurrentStep, 0, true);
  ValueTally tally(count);
  Cut cut = Cut::kNone;
  for (;;) {
    CheckInterrupt(run.ui);
    SQLRETURN rc = SQLFetch(stmt.get());
    if (rc == SQL_NO_DATA) break;
    CheckOdbc(run, rc, stmt, "fetching query results");

    bool is_null = TakeBoundText(*field, indicator, cut);
    tally.NoteCut(cut, 1);
    if (!CheckField(run, table, 1, *field, is_null)) tally.NoteBad(1, run.PositionCount);
    bool all_unknown = field->view() == "?";
    line.assign(field->view());
    for (int j = 2; j <= count; ++j) {
      if (j > result_columns) {
        CheckOdbc(run, SQL_ERROR, OdbcHandle(SQL_HANDLE_STMT), "fetching results (SQLGetData)");
      }
      CheckOdbc(run, ReadColumn(stmt, static_cast<SQLUSMALLINT>(j), *field, is_null, cut), stmt,
                "fetching results (SQLGetData)");
      tally.NoteCut(cut, j);
      if (!CheckField(run, table, j, *field, is_null)) tally.NoteBad(j, run.PositionCount);
      all_unknown = all_unknown && field->view() == "?";
      line += ',';
      line.append(field->view());
    }
    tally.EndRow(!all_unknown, run.PositionCount);
    if (all_unknown) continue;

    if (run.PositionCount % 1000 == 1) {
      run.ui.ShowProgress(run.CurrentStep, run.PositionCount - 1, true);
    }
    line += ".\n";
    data_file.Write(line);
    ++run.PositionCount;
  }
  return {.records = std::max(run.PositionCount - 1, 0L), .summary = SummaryText(table, tally)};
}

}  // namespace brackwen
