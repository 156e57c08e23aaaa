#include "extract/extraction.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "datasource/result_reader.h"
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

// A value is read as far as a field keeps it and a few bytes beyond, to see where a UTF-8
// character ends.
static_assert(FIELD_READ_LENGTH == FIELD_MAX_LENGTH + FIELD_PEEK_LENGTH);

// Why a value lost its end on the way into its field.
enum class Cut { kNone, kLength, kNul };

// What TakeValue kept of a value: why it lost its end, and the separators and backslashes of
// what is kept, for CheckScannedField.
struct TakenValue {
  Cut cut = Cut::kNone;
  std::size_t separators = 0;
};

// Takes the value that the reader delivered into `field` (TextValue): ends it at its first NUL
// byte, which the data file cannot hold and which some drivers end the value at themselves, or
// at FIELD_MAX_LENGTH bytes (less a UTF-8 character that the cut would split), with ScanValue's
// one pass. A NULL leaves the field empty.
TakenValue TakeValue(FieldBuffer& field, TextValue value) {
  if (value.null) {
    field.length = 0;
    field.text[0] = '\0';
    return {};
  }
  TakenValue taken;
  ValueScan scan = ScanValue(field.text, value.length);
  if (scan.nul) {
    taken.cut = Cut::kNul;
  } else if (value.length > FIELD_MAX_LENGTH) {
    taken.cut = Cut::kLength;
    scan = ScanValue(field.text, CutLength({field.text, value.length}));
  }
  field.length = scan.length;
  field.text[scan.length] = '\0';
  taken.separators = scan.separators;
  return taken;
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

  OdbcStatement query(run, odbc);
  ResultReader reader(run, query, odbc.Driver);  // after the statement, so that it goes first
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
  reader.Start(count);

  run.PositionCount = 1;
  run.ui.ShowProgress(run.CurrentStep, 0, true);
  // Each row's values are checked, and its line written unless every value is unknown.
  const int target = table.TargetAttribute;
  bool reading = false;
  for (;;) {
    CheckInterrupt(run.ui);
    if (!reader.Next()) break;
    if (!reading) [[unlikely]] {
      reading = true;
      run.ui.ShowQueryPhase(QueryPhase::kReading);
    }
    bool all_unknown = true;
    line.clear();
    std::size_t target_start = 0, target_length = 0;
    for (int j = 1; j <= count; ++j) {
      const TextValue value = reader.Value(j, field->text);
      const TakenValue taken = TakeValue(*field, value);
      tally.NoteCut(taken.cut, j);
      if (!CheckScannedField(run, table, j, *field, value.null, taken.separators)) {
        tally.NoteBad(j, run.PositionCount);
      }
      all_unknown = all_unknown && field->view() == "?";
      if (j > 1) line += ',';
      if (j == target) {
        target_start = line.size();
        target_length = field->length;
      }
      line.append(field->view());
    }
    tally.EndRow(!all_unknown, run.PositionCount);
    if (all_unknown) continue;

    if (run.PositionCount % 1000 == 1) {
      run.ui.ShowProgress(run.CurrentStep, run.PositionCount - 1, true);
    }
    line += ".\n";
    data_file.WriteRecord(line, std::string_view(line).substr(target_start, target_length));
    ++run.PositionCount;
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
