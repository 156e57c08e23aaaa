// Runs the statement and writes the data file.
#ifndef BRACKWEN_EXTRACT_EXTRACTION_H_
#define BRACKWEN_EXTRACT_EXTRACTION_H_

#include <string>

#include "datasource/odbc.h"
#include "diag/run_state.h"
#include "extract/data_file.h"
#include "namesfile/attribute_table.h"

namespace brackwen {

// Executes `statement` on the connected data source and writes one line to the open `data_file`
// per row, every field checked against its attribute. When all rows are written, commits the
// data file, raises CurrentStep to 4, shows "Finished!" and closes the data source. Ends the
// run (FatalExit) on any ODBC or write failure and on an interrupt, which is looked for before
// every row; the caller then decides what becomes of the lines written (KeepPartial).
void RunExtraction(RunState& run, OdbcHandles& odbc, AttributeTable& table,
                   const std::string& statement, DataFileWriter& data_file);

}  // namespace brackwen

#endif  // BRACKWEN_EXTRACT_EXTRACTION_H_
