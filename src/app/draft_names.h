// brackwen --draft-names: a first names file from the columns of tables or of a statement.
#ifndef BRACKWEN_APP_DRAFT_NAMES_H_
#define BRACKWEN_APP_DRAFT_NAMES_H_

#include <optional>
#include <string>

#include "app/options.h"
#include "diag/run_state.h"

namespace brackwen {

// Writes the names file that `options` name (".names" added when its name lacks it) from the
// columns of options.tables, or of `statement` (the --sql statement, as it runs), or of the table
// the user chooses from the catalog's list; the data source is the options' or the user's
// choice. Never replaces an existing names file without options.overwrite, and writes a new one
// whole or not at all. Ends by telling what was written and the commands that check it and run
// the import, with `program` as the executable. Throws FatalExit after any failure, refusal or
// cancellation, FatalExit(2) for names that do not exist in the data source.
void RunDraftNames(RunState& run, const Options& options,
                   const std::optional<std::string>& statement, const std::string& program);

}  // namespace brackwen

#endif  // BRACKWEN_APP_DRAFT_NAMES_H_
