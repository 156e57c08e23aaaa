// One import, from the names file to the finished data file.
#ifndef BRACKWEN_APP_RUN_IMPORT_H_
#define BRACKWEN_APP_RUN_IMPORT_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datasource/odbc.h"
#include "diag/run_state.h"
#include "extract/record_split.h"
#include "namesfile/attribute_table.h"
#include "query/given_names.h"

namespace brackwen {

// Everything that the command line gives an import; what it leaves out is asked of the user.
struct ImportRequest {
  // The names file; when absent the user is asked (ChooseNamesFile).
  std::optional<std::string> names_file;
  // The data source; when absent the user is asked (ChooseDataSource).
  std::optional<DataSourceChoice> data_source;
  // Yes, in advance, to "Data file already exists" (and the test file's), and to going on at
  // the error limit (RunState::ContinueAfterErrors).
  bool overwrite = false;
  bool continue_after_errors = false;
  bool check_only = false;  // read the names file and stop
  bool dry_run = false;     // stop at the final statement, touching no data file
  // Columns and joins given in advance (--map, --join): every name they give must exist. A --map
  // decides its attribute's column, whatever the names would match; a --join the condition of
  // its table (ComposeSelect), and one that the statement does not need is a usage error.
  std::vector<ColumnAnswer> maps;
  std::vector<JoinAnswer> joins;
  // A statement to run as it stands (--sql): no column is mapped and no statement is built.
  std::optional<std::string> statement;
  // Run the statement, but write its first records to standard output instead of the data
  // file, which is not touched (--preview N).
  std::optional<long> preview;
  // Ask, before the extraction, whether to preview the first records (PREVIEW_RECORDS), and
  // after such a preview whether to go on with the import.
  bool offer_preview = false;
  // Records held out for the test file beside the data file, and a sample of the records
  // (--test-fraction, --sample, --seed): see SplitRule.
  SplitRule split;
  // The offered preview shows its records in its box rather than on standard output (a window).
  bool preview_in_box = false;
  // When the statement fails (StatementFailed), ask whether to edit it again and run it again.
  bool offer_edit_again = false;
};

struct ImportResult {
  AttributeTable attributes;  // as read from the names file
  std::string statement;      // the statement that ran (or would run, for a dry run)
};

// The extension of names files.
constexpr std::string_view NAMES_EXTENSION = ".names";
// The file beside the names file that an import locks while it writes the data file, and that
// names its process: FileStem + LOCK_EXTENSION.
constexpr std::string_view LOCK_EXTENSION = ".lock";

// The stem of the names file `path`, as FileStem holds it: its name without the folder and
// without a trailing ".names" (in any case where file names ignore case: EndsWithExtension).
std::string NamesFileStem(const std::string& path);

// Takes the names file `given`, or when there is none asks the user for an existing one. On
// success NamesFolder is the file's folder as the path gives it (the working directory stays
// where it is), FileStem its name without a trailing ".names" and NamesExtension that ".names"
// as the name spells it; false when no file was chosen or the stem is empty. A chosen path that
// names no file is told with the path and the system's reason.
bool ChooseNamesFile(RunState& run, const std::optional<std::string>& given = std::nullopt);

// Asks the user for the data source, among those that the driver manager knows. Giving up ends
// the run as a cancel (EndCancelled). The caller wipes the password
// that the choice may hold (WipeSecret) once it is connected.
DataSourceChoice ChooseDataSource(RunState& run);

// Connects `odbc` to the data source `given`, or else to the one the user chooses
// (ChooseDataSource); a password that the choice holds is wiped once it has been used. Returns
// the connection string without its password.
std::string ConnectGivenOrChosen(RunState& run, OdbcHandles& odbc,
                                 const std::optional<DataSourceChoice>& given);

// Before a statement that the user gave or edited runs: where the session could not be made
// read-only (OdbcHandles::read_only), says once per connection that nothing keeps the statement
// from changing the data source.
void TellNotReadOnly(RunState& run, OdbcHandles& odbc);

// Runs the import. Returns on success (after the Ui was closed); every failure, refusal,
// cancellation and interrupt throws FatalExit after its message. The data file is written under
// another name and takes its place only when complete: a run that ends early leaves an existing
// data file as it was and creates none, and one that came while it ran is replaced only when the
// user agreed to replace one at the start. When the extraction stops, the complete records
// written until then are kept as FileStem + ".data.partial" (or "-2" and so on after it, where
// an earlier run's is), and the user is told so. An import that writes the data file holds its
// lock (LOCK_EXTENSION) for the whole run: a second one is refused. The statement runs only
// when it is one query that gives a column per attribute, on a session made read-only where
// the driver allows; a statement of the user's on one that is not is preceded by a warning.
// With a test file (request.split), FileStem + ".test" is asked about, written, replaced and kept
// in the same way, and the two files take their places together.
// It owns the connection and the data file for their whole life: it connects, and closes the
// data source after "Finished!"; it opens the data file's writer and commits it, or keeps the
// partial records. `run` and the front end behind it must outlive the call.
ImportResult RunImport(RunState& run, const ImportRequest& request);

}  // namespace brackwen

#endif  // BRACKWEN_APP_RUN_IMPORT_H_
