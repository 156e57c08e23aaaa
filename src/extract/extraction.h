// Runs the statement and writes the data file.
#ifndef BRACKWEN_EXTRACT_EXTRACTION_H_
#define BRACKWEN_EXTRACT_EXTRACTION_H_

#include <cstdio>
#include <string>

#include "datasource/odbc.h"
#include "diag/run_state.h"
#include "namesfile/attribute_table.h"

namespace brackwen {

// Executes `statement` on the connected data source and writes one line of `data_file` per row,
// every field checked against its attribute. Raises CurrentStep to 4, shows "Finished!" and
// closes the data source. Ends the run (FatalExit) on any ODBC failure; the file then holds
// only complete lines.
void RunExtraction(RunState& run, OdbcHandles& odbc, AttributeTable& table,
                   const std::string& statement, std::FILE* data_file);

}  // namespace brackwen

#endif  // BRACKWEN_EXTRACT_EXTRACTION_H_
