#include "app/run_import.h"

#include <cerrno>
#include <cstdio>

#include "app/options.h"
#include "datasource/catalog.h"
#include "datasource/connect.h"
#include "datasource/connection_string.h"
#include "datasource/odbc.h"
#include "diag/fatal.h"
#include "diag/interrupt.h"
#include "diag/report.h"
#include "diag/visible_text.h"
#include "extract/data_file.h"
#include "extract/extraction.h"
#include "extract/preview_sink.h"
#include "namesfile/reader.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "query/editor.h"
#include "query/given_names.h"
#include "query/mapping.h"
#include "query/select.h"

namespace brackwen {
namespace {

void SetStep(RunState& run, int step, bool immediate) {
  run.CurrentStep = step;
  run.ui.ShowProgress(step, run.PositionCount > 1 ? run.PositionCount - 1 : 0, immediate);
}

[[noreturn]] void CannotWriteDataFile(RunState& run, int error) {
  run.ui.Tell(
      Subject{}, "Error",
      "Cannot write to data file\nCheck file/folder permissions\n" + SystemErrorText(error) + "\n",
      Icon::kError);
  throw FatalExit(1);
}

// After the extraction failed or was interrupted: what became of the data file and of the
// records written until then.
void ReportStoppedImport(RunState& run, DataFileWriter& data) {
  int error = 0;
  const long kept = data.KeepPartial(error);
  std::string text =
      run.PositionCount <= 1
          ? "The import stopped before the first record was written.\n"
          : "The import stopped at record " + std::to_string(run.PositionCount) + ".\n";
  text += data.replaces() ? "The data file " + data.path() + " was left as it was.\n"
                          : "No data file " + data.path() + " was created.\n";
  if (error != 0) {
    text += "The records written could not be kept in " + data.partial_path() + ": " +
            SystemErrorText(error) + "\n";
  } else if (kept == 1) {
    text += "The first record is kept in " + data.partial_path() + ".\n";
  } else if (kept > 1) {
    text +=
        "The first " + std::to_string(kept) + " records are kept in " + data.partial_path() + ".\n";
  }
  run.ui.Tell(Subject{}, "Import Stopped", text, Icon::kWarning);
}

std::string DataFilePath(const RunState& run) { return run.FileStem + ".data"; }

// An existing data file is replaced only with the user's consent. Existence is asked of the
// file system: a data file that exists but cannot be read is still a file to replace.
void ConfirmReplacing(RunState& run) {
  run.CurrentFilePath = DataFilePath(run);
  if (!PathExists(run.CurrentFilePath)) return;
  if (!run.ui.AskYesNo(Subject{.topic = Topic::kDataFileExists}, "Warning",
                       "Data file already exists\nContinue?", Icon::kWarning)) {
    throw FatalExit(1);
  }
}

// Reads the names file into `attributes`; ends the run when it has any error.
void ReadAttributes(RunState& run, AttributeTable& attributes) {
  std::string content;
  run.CurrentFilePath = run.FileStem + run.NamesExtension;
  if (int error = ReadWholeFile(run.CurrentFilePath, content)) {
    ReportError(run, ERR_CANNOT_OPEN, "", "\n" + SystemErrorText(error));
  }
  ReadNamesFile(run, content, attributes, CurrentYearUtc());
  if (run.ErrorCount != 0) throw FatalExit(1);
}

// Nothing is written before the extraction, but a data file that could not be written is found
// out now, before the user answers anything more.
void CheckDataFileWritable(RunState& run) {
  run.CurrentFilePath = DataFilePath(run);
  if (int error = CheckReplaceable(run.CurrentFilePath)) CannotWriteDataFile(run, error);
}

// The statement over the columns of the attributes: read from the catalog, given by the options
// or matched by name, and asked for where neither decides.
std::string ComposeStatement(RunState& run, const ImportRequest& request,
                             const AttributeTable& attributes, OdbcHandles& odbc) {
  Catalog catalog;
  ReadCatalog(run, odbc, catalog);
  CheckInterrupt(run.ui);
  std::vector<int> given = CheckGivenNames(run, run.FileStem + run.NamesExtension, attributes,
                                           catalog, request.maps, request.joins);
  ColumnMapping mapping;
  MapAttributes(run, attributes, catalog, mapping, given);
  CheckInterrupt(run.ui);
  return BuildSelect(run, attributes, catalog, mapping, odbc.IdentifierQuote);
}

// Runs the statement into a new file, which takes the data file's place once every row is in
// it. When it stops on the way, the user learns what became of the data file and the records.
// A statement that fails before its first row is not reported as a stopped import where the user
// is offered to edit it again (`edit_again`): nothing was written.
ExtractionResult WriteDataFile(RunState& run, OdbcHandles& odbc, ImportResult& result,
                               bool edit_again) {
  run.CurrentFilePath = DataFilePath(run);
  DataFileWriter data(run);
  if (int error = data.Open(run.CurrentFilePath)) CannotWriteDataFile(run, error);
  try {
    ExtractionResult extracted =
        RunExtraction(run, odbc, result.attributes, result.statement, data);
    data.Commit();
    return extracted;
  } catch (const StatementFailed&) {
    if (!edit_again) ReportStoppedImport(run, data);
    throw;
  } catch (...) {
    ReportStoppedImport(run, data);
    throw;
  }
}

// WriteDataFile; where the statement fails and the request allows it, the user may correct the
// statement in the editor and run it again, as often as it fails.
ExtractionResult ExtractWithEdits(RunState& run, const ImportRequest& request, OdbcHandles& odbc,
                                  ImportResult& result) {
  for (;;) {
    run.PositionCount = 1;
    run.ErrorCount = 0;
    SetStep(run, 3, true);
    try {
      return WriteDataFile(run, odbc, result, request.offer_edit_again);
    } catch (const StatementFailed&) {
      if (!request.offer_edit_again ||
          !run.ui.AskYesNo(Subject{.topic = Topic::kEditAgain}, "SQL Statement",
                           "The statement failed.\nEdit it again?", Icon::kNone)) {
        throw;
      }
    }
    EditStatement(run, result.statement);
    CheckInterrupt(run.ui);
  }
}

// The import is complete: step 4, "Finished!" and what there is to say about the values.
void Finish(RunState& run, const ExtractionResult& extracted) {
  run.CurrentStep = 4;
  run.ui.ShowProgress(run.CurrentStep, extracted.records, true);
  run.ui.Tell(
      Subject{}, "Finished!",
      std::to_string(extracted.records) + " records/cases written to " + run.CurrentFilePath,
      Icon::kInformation);
  if (!extracted.summary.empty()) {
    run.ui.Tell(Subject{}, "Import Summary", extracted.summary, Icon::kWarning);
  }
}

// The records of a preview as a box shows them: visible (VisibleLines), each line cut after
// PREVIEW_LINE_BYTES bytes, at the start of a character, with "…" where it goes on, so that a
// wide record leaves the box on the screen.
std::string PreviewBoxLines(std::string_view lines) {
  constexpr std::size_t PREVIEW_LINE_BYTES = 160;
  std::string out;
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    std::string line = VisibleLines(lines.substr(0, end));
    lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
    if (line.size() > PREVIEW_LINE_BYTES) {
      std::size_t cut = PREVIEW_LINE_BYTES;
      while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
      line = line.substr(0, cut) + "\u2026";
    }
    out += line + "\n";
  }
  return out;
}

// Shows the first `records` records on standard output and reads every other row of the result
// without writing it, each checked as the import checks it, and tells what it found; `last`
// when nothing follows it, so that every step shows done. The attributes' learnt "discrete"
// values stay with the preview: the import starts afresh.
void Preview(RunState& run, OdbcHandles& odbc, const ImportResult& result, long records, bool last,
             bool in_box = false) {
  AttributeTable attributes = result.attributes;
  run.PositionCount = 1;
  SetStep(run, 3, true);
  std::string shown_lines;
  PreviewSink preview =
      in_box ? PreviewSink(run, shown_lines, records) : PreviewSink(run, stdout, records);
  run.ReadOnPastErrorLimit = true;  // nothing is written: the summary is to cover every row
  const ExtractionResult extracted =
      RunExtraction(run, odbc, attributes, result.statement, preview);
  run.ReadOnPastErrorLimit = false;
  SetStep(run, last ? 4 : 3, true);  // the count of every row read
  std::string text = std::to_string(extracted.records) + " records/cases read";
  if (preview.shown() > 0) {
    text += ", the first " + (preview.shown() == 1 ? "one" : std::to_string(preview.shown())) +
            (in_box ? ":\n" + PreviewBoxLines(shown_lines) : " shown on standard output.\n");
  } else {
    text += ".\n";
  }
  run.ui.Tell(Subject{}, "Preview", text + "No data file was written.", Icon::kInformation);
  if (!extracted.summary.empty()) {
    run.ui.Tell(Subject{}, "Import Summary", extracted.summary, Icon::kWarning);
  }
}

}  // namespace

std::string ConnectGivenOrChosen(RunState& run, OdbcHandles& odbc,
                                 const std::optional<DataSourceChoice>& given) {
  if (given) {
    ConnectDataSource(run, odbc, *given);
    return RemovePasswords(ConnectionStringOf(*given));
  }
  // A front end may leave the choice to the driver manager's own dialog; where the driver
  // manager has none, the user is asked again, and the front end offers its own way.
  for (;;) {
    DataSourceChoice chosen = ChooseDataSource(run);
    struct Wipe {
      DataSourceChoice& choice;
      ~Wipe() {
        WipeSecret(choice.text);
        WipeSecret(choice.password);
      }
    } wipe{chosen};
    if (!ConnectDataSource(run, odbc, chosen)) continue;
    std::string connection = ConnectionStringOf(chosen);
    std::string without = RemovePasswords(connection);
    WipeSecret(connection);
    return without;
  }
}

std::string NamesFileStem(const std::string& path) {
  std::string name = FileNameOf(path);
  if (EndsWithExtension(name, NAMES_EXTENSION)) name.resize(name.size() - NAMES_EXTENSION.size());
  return name;
}

bool ChooseNamesFile(RunState& run) {
  Subject subject{.topic = Topic::kNamesFile};
  std::optional<std::string> chosen =
      run.ui.ChooseFile(subject, "Names Files (*.names)", "*.names", "names");
  if (!chosen) return false;
  int error = 0;
  const FileKind kind = KindOf(*chosen, error);
  if (kind != FileKind::kFile) {
    const std::string reason = error != 0                  ? SystemErrorText(error)
                               : kind == FileKind::kFolder ? SystemErrorText(EISDIR)
                                                           : "Not a regular file";
    run.ui.Tell(Subject{}, "Error", "cannot open file " + *chosen + "\n" + reason + "\n",
                Icon::kError);
    return false;
  }
  const std::string folder = FolderOf(*chosen);
  if (!folder.empty()) {
    if (int error = ChangeDirectory(folder)) {
      run.ui.Tell(Subject{}, "Error",
                  "cannot change to the folder " + folder + "\n" + SystemErrorText(error) + "\n",
                  Icon::kError);
      return false;
    }
  }
  const std::string name = FileNameOf(*chosen);
  run.FileStem = NamesFileStem(*chosen);
  run.NamesExtension = run.FileStem.size() < name.size() ? name.substr(run.FileStem.size())
                                                         : std::string(NAMES_EXTENSION);
  return !run.FileStem.empty();
}

DataSourceChoice ChooseDataSource(RunState& run) {
  std::string failure;
  std::vector<DataSourceEntry> known = ListDataSources(&failure);
  if (!failure.empty()) {
    run.ui.Tell(Subject{.topic = Topic::kDataSource}, "Select Data Source",
                "The driver manager could not list its data sources:\n" + VisibleLines(failure) +
                    "\nA connection string or an SQLite file can still be given.",
                Icon::kWarning);
  }
  std::optional<DataSourceChoice> chosen = run.ui.ChooseDataSource(known);
  if (!chosen) EndCancelled(run.ui);
  return std::move(*chosen);
}

ImportResult RunImport(RunState& run, const ImportRequest& request) {
  ImportResult result;
  const bool writes_data = !request.check_only && !request.dry_run && !request.preview;
  if (!request.check_only) SetStep(run, 0, true);
  if (!ChooseNamesFile(run)) throw FatalExit(1);
  CheckInterrupt(run.ui);
  if (writes_data) ConfirmReplacing(run);
  ReadAttributes(run, result.attributes);
  if (request.check_only) return result;
  if (writes_data) CheckDataFileWritable(run);
  CheckInterrupt(run.ui);

  SetStep(run, 1, false);
  OdbcHandles odbc;
  ConnectGivenOrChosen(run, odbc, request.data_source);
  CheckInterrupt(run.ui);

  SetStep(run, 2, false);
  result.statement = request.statement ? *request.statement
                                       : ComposeStatement(run, request, result.attributes, odbc);
  CheckInterrupt(run.ui);
  run.ui.QuestionsDone();
  if (request.dry_run) return result;
  if (request.preview) {
    Preview(run, odbc, result, *request.preview, /*last=*/true);
    CloseDataSource(odbc);
    run.ui.Close();
    return result;
  }
  if (request.offer_preview &&
      run.ui.AskYesNo(Subject{.topic = Topic::kPreview}, "Preview",
                      "Preview the first " + std::to_string(PREVIEW_RECORDS) + " records?",
                      Icon::kNone)) {
    Preview(run, odbc, result, PREVIEW_RECORDS, /*last=*/false, request.preview_in_box);
    if (!run.ui.AskYesNo(Subject{.topic = Topic::kPreview}, "Preview", "Go on with the import?",
                         Icon::kNone)) {
      throw FatalExit(1);
    }
    run.ErrorCount = 0;  // the import reports its own errors
  }

  const ExtractionResult extracted = ExtractWithEdits(run, request, odbc, result);
  Finish(run, extracted);
  CloseDataSource(odbc);
  run.ui.Close();
  return result;
}

}  // namespace brackwen
