// Runs the statement and writes the data file.
#ifndef BRACKWEN_EXTRACT_EXTRACTION_H_
#define BRACKWEN_EXTRACT_EXTRACTION_H_

#include <string>

#include "datasource/odbc.h"
#include "diag/fatal.h"
#include "diag/run_state.h"
#include "extract/data_file.h"
#include "namesfile/attribute_table.h"

namespace brackwen {

// The statement itself failed, before any row was read: the data source refused to execute it,
// or it gives another number of columns than there are attributes. The user has been told why.
class StatementFailed : public FatalExit {
 public:
  StatementFailed() : FatalExit(1) {}
};

// What an extraction that read every row found.
struct ExtractionResult {
  long records = 0;     // the records written
  std::string summary;  // the values that did not fit or were cut; empty when there were none
};

// What the import says, before the query, of a driver that will hold the whole result in
// memory: psqlODBC without UseDeclareFetch, MariaDB Connector/ODBC before 3.1.17. Empty for
// a driver that reads the result in blocks, or of whose ways nothing is known.
std::string WholeResultWarning(const DriverFacts& driver);

// Executes `statement` on the connected data source and writes one line to `data_file` (the
// open data file, or a preview) per row, every field checked against its attribute. Ends the run
// (FatalExit; StatementFailed where the statement itself failed) on any ODBC or write failure and
// on an interrupt, which is looked for before every
// row; the caller then decides what becomes of the lines written (KeepPartial). The caller also
// commits the data file when every row is written, and closes the data source.
ExtractionResult RunExtraction(RunState& run, OdbcHandles& odbc, AttributeTable& table,
                               const std::string& statement, RecordSink& data_file);

}  // namespace brackwen

#endif  // BRACKWEN_EXTRACT_EXTRACTION_H_
