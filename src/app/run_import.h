// One import, from the names file to the finished data file.
#ifndef BRACKWEN_APP_RUN_IMPORT_H_
#define BRACKWEN_APP_RUN_IMPORT_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datasource/odbc.h"
#include "diag/run_state.h"
#include "namesfile/attribute_table.h"
#include "query/given_names.h"

namespace brackwen {

struct ImportRequest {
  // The data source; when absent the user is asked (ChooseDataSource).
  std::optional<DataSourceChoice> data_source;
  bool check_only = false;  // read the names file and stop
  bool dry_run = false;     // stop at the final statement, touching no data file
  // Columns and joins given in advance (--map, --join): every name they give must exist. A --map
  // decides its attribute's column, whatever the names would match.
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

// The stem of the names file `path`, as FileStem holds it: its name without the folder and
// without a trailing ".names" (in any case where file names ignore case: EndsWithExtension).
std::string NamesFileStem(const std::string& path);

// Asks the user for an existing names file. On success the working directory is the file's
// folder, FileStem its name without a trailing ".names" and NamesExtension that ".names" as the
// name spells it; false when no file was chosen or the stem is empty. A chosen path that names
// no file, or whose folder cannot be made the working directory, is told with the path and the
// system's reason.
bool ChooseNamesFile(RunState& run);

// Asks the user for the data source, among those that the driver manager knows. Giving up ends
// the run as a cancel (EndCancelled). The caller wipes the password
// that the choice may hold (WipeSecret) once it is connected.
DataSourceChoice ChooseDataSource(RunState& run);

// Connects `odbc` to the data source `given`, or else to the one the user chooses
// (ChooseDataSource); a password that the choice holds is wiped once it has been used. Returns
// the connection string without its password.
std::string ConnectGivenOrChosen(RunState& run, OdbcHandles& odbc,
                                 const std::optional<DataSourceChoice>& given);

// Runs the import. Returns on success (after the Ui was closed); every failure, refusal,
// cancellation and interrupt throws FatalExit after its message. The data file is written under
// another name and takes its place only when complete: a run that ends early leaves an existing
// data file as it was and creates none. When the extraction stops, the complete records written
// until then are kept as FileStem + ".data.partial", and the user is told so.
// It owns the connection and the data file for their whole life: it connects, and closes the
// data source after "Finished!"; it opens the data file's writer and commits it, or keeps the
// partial records. `run` and the front end behind it must outlive the call.
ImportResult RunImport(RunState& run, const ImportRequest& request);

}  // namespace brackwen

#endif  // BRACKWEN_APP_RUN_IMPORT_H_
