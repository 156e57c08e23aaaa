#include "extract/extraction.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "diag/fatal.h"
#include "diag/interrupt.h"
#include "extract/check_field.h"

namespace brackwen {
namespace {

constexpr std::size_t LINE_INITIAL_SIZE = 10000;
// The first read of a column: room for any number, date or time, and most texts.
constexpr std::size_t FIELD_PIECE_SIZE = 512;

// Takes the text of bound column 1 from `field`, cut to FIELD_MAX_LENGTH characters by the
// fetch; returns whether the value is NULL.
bool TakeBoundText(FieldBuffer& field, SQLLEN indicator) {
  if (indicator == SQL_NULL_DATA) {
    field.length = 0;
    field.text[0] = '\0';
    return true;
  }
  // A cut value reports its whole length or SQL_NO_TOTAL: the text in the buffer is what counts.
  field.length = strnlen(field.text, FIELD_MAX_LENGTH);
  field.text[field.length] = '\0';
  return false;
}

// Reads column `column` of the current row into `field`, at most FIELD_MAX_LENGTH characters of
// it, as one read with a FIELD_FETCH_SIZE buffer would. It reads in pieces, the first of them
// small, because some drivers fill the whole buffer they are given, whatever the value's length.
// Returns the result of the last read (anything but success ends the run in CheckOdbc) and sets
// `is_null`.
SQLRETURN ReadColumn(OdbcHandle& stmt, SQLUSMALLINT column, FieldBuffer& field, bool& is_null) {
  field.length = 0;
  field.text[0] = '\0';
  is_null = false;
  SQLLEN size = FIELD_PIECE_SIZE;
  for (;;) {
    char* piece = field.text + field.length;
    SQLLEN indicator = 0;
    SQLRETURN rc = SQLGetData(stmt.get(), column, SQL_C_CHAR, piece, size, &indicator);
    if (rc == SQL_NO_DATA && field.length > 0) return SQL_SUCCESS;  // the rest was empty
    if (!OdbcSucceeded(rc)) return rc;
    if (indicator == SQL_NULL_DATA) {
      is_null = true;
      return rc;
    }
    std::size_t got = strnlen(piece, static_cast<std::size_t>(size) - 1);
    field.length += got;
    field.text[field.length] = '\0';
    // More is left when the driver says the value was longer than what it delivered.
    bool more = rc == SQL_SUCCESS_WITH_INFO &&
                (indicator == SQL_NO_TOTAL || indicator > static_cast<SQLLEN>(got));
    if (!more || field.length >= FIELD_MAX_LENGTH || got == 0) return rc;
    size = static_cast<SQLLEN>(FIELD_FETCH_SIZE - field.length);
  }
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

void RunExtraction(RunState& run, OdbcHandles& odbc, AttributeTable& table,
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
  SQLBindCol(stmt.get(), 1, SQL_C_CHAR, field->text, FIELD_FETCH_SIZE, &indicator);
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
    run.ui.Tell("SQL Statement",
                "The statement gives " + counted(result_columns, "column") + ", but " +
                    run.FileStem + ".names has " + counted(count, "attribute") + ".",
                Icon::kError);
    throw FatalExit(1);
  }

  run.PositionCount = 1;
  run.ui.ShowProgress(run.CurrentStep, 0, true);
  for (;;) {
    CheckInterrupt(run.ui);
    SQLRETURN rc = SQLFetch(stmt.get());
    if (rc == SQL_NO_DATA) break;
    CheckOdbc(run, rc, stmt, "fetching query results");

    bool is_null = TakeBoundText(*field, indicator);
    CheckField(run, table, 1, *field, is_null);
    bool all_unknown = field->view() == "?";
    line.assign(field->view());
    for (int j = 2; j <= count; ++j) {
      if (j > result_columns) {
        CheckOdbc(run, SQL_ERROR, OdbcHandle(SQL_HANDLE_STMT), "fetching results (SQLGetData)");
      }
      CheckOdbc(run, ReadColumn(stmt, static_cast<SQLUSMALLINT>(j), *field, is_null), stmt,
                "fetching results (SQLGetData)");
      CheckField(run, table, j, *field, is_null);
      all_unknown = all_unknown && field->view() == "?";
      line += ',';
      line.append(field->view());
    }
    if (all_unknown) continue;

    if (run.PositionCount % 1000 == 1) {
      run.ui.ShowProgress(run.CurrentStep, run.PositionCount - 1, true);
    }
    line += ".\n";
    data_file.Write(line);
    ++run.PositionCount;
  }
  // Only a complete import takes the data file's place, and only then is it finished.
  data_file.Commit();

  long written = std::max(run.PositionCount - 1, 0L);
  run.CurrentStep = 4;
  run.ui.ShowProgress(run.CurrentStep, written, true);
  run.ui.Tell("Finished!",
              std::to_string(written) + " records/cases written to " + run.CurrentFilePath,
              Icon::kInformation);
  CloseDataSource(odbc);
}

}  // namespace brackwen
