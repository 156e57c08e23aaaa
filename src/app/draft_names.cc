/*
 * Drafts a names file in steps numbered 0 to 4: settle and check the path, connect, find out which
 * columns are wanted, read them and write the file, then tell the user how to go on. The RunState
 * carries the step, the path and the front end through all of them. The helpers end the run by
 * throwing FatalExit, so each step may rely on the ones before it having succeeded. The catalog is
 * read only when no statement is given.
 */
#include "app/draft_names.h"

#include "app/replay.h"
#include "app/run_import.h"
#include "datasource/catalog.h"
#include "datasource/odbc.h"
#include "diag/fatal.h"
#include "diag/interrupt.h"
#include "diag/report.h"
#include "diag/shell_quote.h"
#include "diag/visible_text.h"
#include "draft/draft.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "ui/selection.h"

namespace brackwen {
namespace {

void SetStep(RunState& run, int step, long records) {
  run.CurrentStep = step;
  run.ui.ShowProgress(step, records, true);
}

// Does not return, so callers can write `if (int error = ...) CannotWrite(...)` and go on below
// knowing that the call succeeded.
[[noreturn]] void CannotWrite(RunState& run, const std::string& path, int error) {
  run.ui.Tell(
      Subject{}, "Error",
      "Cannot write the names file " + VisibleText(path) + "\n" + SystemErrorText(error) + "\n",
      Icon::kError);
  throw FatalExit(1);
}

// An existing names file holds the user's work: it is replaced only with --overwrite.
void RefuseToReplace(RunState& run, const std::string& path, bool overwrite) {
  if (overwrite || !PathExists(path)) return;
  run.ui.Tell(Subject{}, "Names File",
              VisibleText(path) + " already exists.\nAdd --overwrite to replace it.", Icon::kError);
  throw FatalExit(1);
}

// The table whose columns the user wants as attributes, from the catalog's list.
std::string ChooseTable(RunState& run, const Catalog& catalog) {
  std::vector<std::string> lines;
  // TableList counts from 1 and `lines` from 0: the first line shows TableList[1], hence the `+ 1`
  // when index 0 is chosen. The name returned is the catalog's own, not the VisibleText form made
  // for display.
  for (int t = 1; t <= catalog.TableCount(); ++t)
    lines.push_back(VisibleText(catalog.TableList[t]));
  const Subject subject{.topic = Topic::kTable};
  run.ui.Tell(subject, "User Input Needed",
              "Choose the table whose columns the names file describes", Icon::kNone);
  // Only a cancellation or a valid line leaves the loop; an index past the list is treated like no
  // selection and asked again.
  for (;;) {
    Choice choice = run.ui.ChooseItem(subject, "Table?", lines);
    if (choice.kind == Choice::kCancelled) throw FatalExit(1);
    if (choice.kind == Choice::kChosen && choice.index < lines.size()) {
      return catalog.TableList[choice.index + 1];
    }
    run.ui.Tell(Subject{}, NO_SELECTION_CAPTION, NO_SELECTION_TEXT, Icon::kNone);
  }
}

// Writes `text` as the names file `path`, whole or not at all.
void WriteNamesFile(RunState& run, const std::string& path, const std::string& text,
                    bool overwrite) {
  // The text goes into the replacement first and reaches `path` only with MoveTo, so a failure
  // before that leaves an earlier names file as it was.
  ReplacementFile file;
  std::size_t written = 0;
  if (int error = file.Create(path)) CannotWrite(run, path, error);
  if (int error = file.Write(text.data(), text.size(), written)) CannotWrite(run, path, error);
  RefuseToReplace(run, path, overwrite);  // one may have come while the rows were read
  if (int error = file.MoveTo(path, /*durable=*/true)) CannotWrite(run, path, error);
}

}  // namespace

// Needs options.names_file to be set, and either tables or a statement but not both; ParseOptions
// refuses other combinations for --draft-names.
void RunDraftNames(RunState& run, const Options& options,
                   const std::optional<std::string>& statement, const std::string& program) {
  // Named so that it lives until the function returns; an unnamed temporary would be gone before
  // the first CheckInterrupt.
  const InterruptMessage interrupted("Draft interrupted");
  std::string path = *options.names_file;
  // Done before the path is used anywhere, so that the checks, the write and the printed commands
  // mean the same file: "sales" becomes "sales.names".
  if (!EndsWithExtension(path, NAMES_EXTENSION)) path += NAMES_EXTENSION;
  run.FileStem = NamesFileStem(path);
  run.CurrentFilePath = path;
  SetStep(run, 0, 0);
  // Both checks precede the connection, so a path that cannot be written ends the run before a
  // data source is chosen or rows are read.
  RefuseToReplace(run, path, options.overwrite);
  if (int error = CheckReplaceable(path)) CannotWrite(run, path, error);
  CheckInterrupt(run.ui);

  SetStep(run, 1, 0);
  OdbcHandles odbc;
  const std::string connection = ConnectGivenOrChosen(run, odbc, options.DataSource());
  CheckInterrupt(run.ui);

  SetStep(run, 2, 0);
  DraftRequest request{.tables = options.tables,
                       .joins = options.joins,
                       .statement = statement,
                       .target = options.target};
  Catalog catalog;
  if (!statement) {
    ReadCatalog(run, odbc, catalog);
    if (request.tables.empty()) request.tables.push_back(ChooseTable(run, catalog));
  }
  CheckInterrupt(run.ui);

  SetStep(run, 3, 0);
  if (statement) TellNotReadOnly(run, odbc);
  const Draft draft = DraftNames(run, odbc, statement ? nullptr : &catalog, request);
  WriteNamesFile(run, path, DraftText(draft), options.overwrite);
  CloseDataSource(odbc);
  run.CurrentStep = 4;
  run.ui.ShowProgress(4, draft.rows, true);

  // Named by absolute paths, the commands work from any folder.
  const std::string names_file = AbsolutePath(path);
  // "-" means standard input and is no path: made absolute, it would name a file in the current
  // folder.
  std::optional<std::string> sql_file = options.sql_file;
  if (sql_file && *sql_file != "-") sql_file = AbsolutePath(*sql_file);
  // Maps and joins are those the draft settled on, not the options' own. An --overwrite given for
  // the names file is not passed on, since in an import it would replace the data file.
  ReplaySource import{
      .program = program,
      .names_file = names_file,
      .connection = connection,
      .answers = {.maps = draft.maps, .joins = draft.joins, .password = odbc.password_given},
      .sql_file = sql_file,
      .unattended = false,
      .overwrite = false};
  const ReplayCommand command = BuildReplayCommand(import);
  const PrintedCommand check = QuoteCommand({program, "--check", names_file});
  const std::size_t count = draft.attributes.size();
  std::string text = "Wrote " + VisibleText(path) + ": " + Counted(count, "attribute") +
                     ", the target `" + VisibleText(draft.attributes[draft.target].name) + "'.\n" +
                     "Check it, edit it where its comments call for it, and import with it:\n";
  // Both commands hold the program and the names file, so neither is shown when the check cannot
  // be quoted.
  if (check.problem.empty()) {
    text += "  " + check.line + "\n  " + ShownCommand(command, "The import command") + "\n";
  } else {
    text += "(The commands cannot be printed: " + check.problem + ".)\n";
  }
  // With the target in `orders` and `customers` drafted beside it, the message asks for a --join
  // for `customers` only.
  if (draft.tables_alone) {
    text +=
        "The tables were read each alone: the import also needs a --join for each table "
        "but " +
        VisibleText(draft.attributes[draft.target].table) + " (or it asks for the keys).\n";
  }
  if (command.password_left_out && command.problem.empty()) text += PASSWORD_LEFT_OUT;
  run.ui.Tell(Subject{}, "Names File Drafted", text, Icon::kInformation);
  run.ui.Close();
}

}  // namespace brackwen
