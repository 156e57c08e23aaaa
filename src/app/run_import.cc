#include "app/run_import.h"

#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <optional>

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
#include "extract/record_split.h"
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

[[noreturn]] void CannotWriteDataFile(RunState& run, int error, const char* kind = "data file",
                                      const std::string& path = {}) {
  run.ui.Tell(Subject{}, "Error",
              std::string("Cannot write to ") + kind + " " +
                  (path.empty() ? run.CurrentFilePath : path) +
                  "\nCheck file/folder permissions\n" + SystemErrorText(error) + "\n",
              Icon::kError);
  throw FatalExit(1);
}

// A file that the import writes: the data file, or the test file beside it.
struct OutputFile {
  const char* kind;  // "data file", "test file"
  DataFileWriter* writer;
};

// After the extraction failed or was interrupted: what became of each file and of the records
// written to it until then. A file kept whole under another name has been told of already.
void ReportStoppedImport(RunState& run, std::initializer_list<OutputFile> files) {
  bool any = false;
  for (const OutputFile& file : files) any = any || !file.writer->kept_whole();
  if (!any) return;
  std::string text =
      run.PositionCount <= 1
          ? "The import stopped before the first record was written.\n"
          : "The import stopped at record " + std::to_string(run.PositionCount) + ".\n";
  for (const OutputFile& file : files) {
    DataFileWriter& data = *file.writer;
    if (data.kept_whole()) continue;
    int error = 0;
    const long kept = data.KeepPartial(error);
    const std::string kind = file.kind;
    const std::string name = FileNameOf(data.path());
    const std::string partial = FileNameOf(data.partial_path());
    if (data.committed()) {
      text += "The " + kind + " " + name + " was replaced.\n";
    } else {
      text += data.replaces() ? "The " + kind + " " + name + " was left as it was.\n"
                              : "No " + kind + " " + name + " was created.\n";
    }
    if (error != 0) {
      text += "The records written could not be kept in " + partial + ": " +
              SystemErrorText(error) + "\n";
    } else if (kept == 1) {
      text += "The first record is kept in " + partial + ".\n";
    } else if (kept > 1) {
      text += "The first " + std::to_string(kept) + " records are kept in " + partial + ".\n";
    }
  }
  run.ui.Tell(Subject{}, "Import Stopped", text, Icon::kWarning);
}

// The files beside the names file: their names as messages give them, and their paths.
std::string DataFileName(const RunState& run) { return run.FileStem + ".data"; }
std::string TestFileName(const RunState& run) { return run.FileStem + ".test"; }
std::string InNamesFolder(const RunState& run, const std::string& name) {
  return JoinPath(run.NamesFolder, name);
}
std::string DataFilePath(const RunState& run) { return InNamesFolder(run, DataFileName(run)); }
std::string TestFilePath(const RunState& run) { return InNamesFolder(run, TestFileName(run)); }

// What the user agreed to replace: an existing data file (and test file) is replaced only with
// the user's consent, given in advance (`overwrite`) or asked for. Existence is asked of the file
// system: a file that exists but cannot be read is still a file to replace.
struct Consent {
  bool data = false;
  bool test = false;
};

Consent ConfirmReplacing(RunState& run, const SplitRule& split, bool overwrite) {
  Consent consent;
  run.CurrentFilePath = DataFileName(run);
  if (PathExists(DataFilePath(run))) {
    if (!overwrite && !run.ui.AskYesNo(Subject{.topic = Topic::kDataFileExists}, "Warning",
                                       "Data file already exists\nContinue?", Icon::kWarning)) {
      throw FatalExit(1);
    }
    consent.data = true;
  }
  if (split.splits() && PathExists(TestFilePath(run))) {
    if (!overwrite && !run.ui.AskYesNo(Subject{.topic = Topic::kDataFileExists}, "Warning",
                                       "Test file already exists\nContinue?", Icon::kWarning)) {
      throw FatalExit(1);
    }
    consent.test = true;
  }
  return consent;
}

// One import into a data file at a time: the lock is held until `lock` goes, and a second
// import is refused, naming the process that holds it. A lock file that cannot be made (a
// folder the user may not write) is no reason to stop: the data file's own check tells.
void LockDataFile(RunState& run, FileLock& lock) {
  const std::string name = run.FileStem + std::string(LOCK_EXTENSION);
  std::string holder;
  const int error = lock.Acquire(InNamesFolder(run, name),
                                 std::to_string(CurrentProcessId()) + " " +
                                     ProgramName(FileNameOf(ExecutablePath(nullptr))) + "\n",
                                 holder);
  if (error != EAGAIN) return;
  // "PID PROGRAM", as this function writes it.
  while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\r')) holder.pop_back();
  const std::size_t blank = holder.find(' ');
  std::string who = "another process";
  if (blank != std::string::npos && blank > 0) {
    who = "process " + holder.substr(0, blank) + " (" + holder.substr(blank + 1) + ")";
  }
  run.ui.Tell(Subject{}, "Error",
              "Another import into " + DataFileName(run) + " is running: " + who +
                  ".\nOne import at a time can write a data file (" + name + " is its lock).",
              Icon::kError);
  throw FatalExit(1);
}

// Removes the temporary data files that imports killed on the way left behind, and says so.
void RemoveLeftTemporaries(RunState& run) {
  std::vector<LeftTemporary> lefts = LeftTemporaries(DataFilePath(run));
  for (LeftTemporary& left : LeftTemporaries(TestFilePath(run))) lefts.push_back(std::move(left));
  for (const LeftTemporary& left : lefts) {
    if (RemoveFile(left.path) != 0) continue;
    run.ui.Tell(Subject{}, "Left Behind",
                "Removed " + FileNameOf(left.path) + ", left by an import (process " +
                    std::to_string(left.pid) + ") that is no longer running.",
                Icon::kInformation);
  }
}

// Reads the names file into `attributes`; ends the run when it has any error.
void ReadAttributes(RunState& run, AttributeTable& attributes) {
  std::string content;
  run.CurrentFilePath = run.FileStem + run.NamesExtension;
  if (int error = ReadWholeFile(InNamesFolder(run, run.CurrentFilePath), content)) {
    ReportError(run, ERR_CANNOT_OPEN, "", "\n" + SystemErrorText(error));
  }
  ReadNamesFile(run, content, attributes, CurrentYearUtc());
  if (run.ErrorCount != 0) throw FatalExit(1);
}

// Nothing is written before the extraction, but a data file that could not be written is found
// out now, before the user answers anything more.
void CheckDataFileWritable(RunState& run, const SplitRule& split) {
  if (split.splits()) {
    if (int error = CheckReplaceable(TestFilePath(run))) {
      CannotWriteDataFile(run, error, "test file", TestFileName(run));
    }
  }
  run.CurrentFilePath = DataFileName(run);
  if (int error = CheckReplaceable(DataFilePath(run))) CannotWriteDataFile(run, error);
}

// The statement over the columns of the attributes: read from the catalog, given by the options
// or matched by name, and asked for where neither decides.
std::string ComposeStatement(RunState& run, const ImportRequest& request,
                             const AttributeTable& attributes, OdbcHandles& odbc, bool& edited,
                             GivenJoins& joins) {
  Catalog catalog;
  ReadCatalog(run, odbc, catalog);
  CheckInterrupt(run.ui);
  std::vector<int> given = CheckGivenNames(run, run.FileStem + run.NamesExtension, attributes,
                                           catalog, request.maps, request.joins);
  ColumnMapping mapping;
  MapAttributes(run, attributes, catalog, mapping, given);
  CheckInterrupt(run.ui);
  return BuildSelect(run, attributes, catalog, mapping, odbc.IdentifierQuote, &edited, &joins);
}

// A --join that the statement did not need is refused, not ignored: a usage error.
void RefuseUnusedJoins(RunState& run, const GivenJoins& joins) {
  std::vector<std::string> unused;
  for (std::size_t j = 0; j < joins.joins.size(); ++j) {
    if (joins.used[j]) continue;
    unused.push_back(JoinOption(joins.joins[j]) + ": this import never joins table " +
                     VisibleText(joins.joins[j].table) +
                     " to another table, so the option has no use.");
  }
  if (!unused.empty()) UsageError(run, unused);
}

// What the extraction wrote, file by file.
struct WrittenFiles {
  ExtractionResult extracted;
  long read = 0;  // records read, in the sample or not
  long data_records = 0;
  long test_records = 0;  // held out, when there is a test file
  BalanceReport balance;
};

// The balance of the target over the files that `split` wrote (or the preview read).
BalanceReport BalanceOf(const RunState& run, const ImportResult& result, const SplitSink& split,
                        bool test_file, const std::string& data_name) {
  const AttributeTable& attributes = result.attributes;
  if (attributes.TargetAttribute < 1 || attributes.TargetAttribute > attributes.AttributeCount()) {
    return {};
  }
  std::vector<FileBalance> files{{data_name, &split.data_balance()}};
  if (test_file) files.push_back({TestFileName(run), &split.test_balance()});
  return ClassBalanceText(attributes[attributes.TargetAttribute], files);
}

bool ContinuousTarget(const AttributeTable& attributes) {
  const int target = attributes.TargetAttribute;
  return target >= 1 && target <= attributes.AttributeCount() && IsContinuous(attributes[target]);
}

// Runs the statement into new files, which take the places of the data file and the test file
// once every row is in them. When it stops on the way, the user learns what became of the files
// and the records. A statement that fails before its first row is not reported as a stopped
// import where the user is offered to edit it again (`edit_again`): nothing was written.
WrittenFiles WriteDataFile(RunState& run, OdbcHandles& odbc, ImportResult& result,
                           const SplitRule& rule, Consent consent, bool edit_again) {
  run.CurrentFilePath = DataFileName(run);
  DataFileWriter data(run);
  if (int error = data.Open(DataFilePath(run), consent.data)) CannotWriteDataFile(run, error);
  std::optional<DataFileWriter> test;
  if (rule.splits()) {
    test.emplace(run);
    test->set_name(TestFileName(run));
    if (int error = test->Open(TestFilePath(run), consent.test)) {
      CannotWriteDataFile(run, error, "test file", TestFileName(run));
    }
  }
  SplitSink split(rule, ContinuousTarget(result.attributes), data, test ? &*test : nullptr);
  try {
    WrittenFiles written;
    written.extracted = RunExtraction(run, odbc, result.attributes, result.statement, split);
    if (test) {
      CommitTogether({&*test, &data});
    } else {
      data.Commit();
    }
    run.CurrentFilePath = DataFileName(run);
    written.read = split.records_read();
    written.data_records = split.data_balance().records();
    written.test_records = split.test_balance().records();
    written.balance = BalanceOf(run, result, split, test.has_value(), DataFileName(run));
    return written;
  } catch (const StatementFailed&) {
    if (!edit_again) {
      if (test) {
        ReportStoppedImport(run, {{"data file", &data}, {"test file", &*test}});
      } else {
        ReportStoppedImport(run, {{"data file", &data}});
      }
    }
    throw;
  } catch (...) {
    if (test) {
      ReportStoppedImport(run, {{"data file", &data}, {"test file", &*test}});
    } else {
      ReportStoppedImport(run, {{"data file", &data}});
    }
    throw;
  }
}

// The balance after a message's first lines, apart by an empty line.
void AppendBalance(std::string& text, const BalanceReport& balance) {
  if (balance.text.empty()) return;
  std::string_view lines = balance.text;
  if (lines.ends_with('\n')) lines.remove_suffix(1);
  text += "\n\n";
  text += lines;
}

// The text of "Finished!", which every front end shows as its final box: the records written
// to each file, the sample they came from, and the class balance of each file.
std::string FinishedText(const RunState& run, const WrittenFiles& written, const SplitRule& rule) {
  std::string text =
      std::to_string(written.data_records) + " records/cases written to " + DataFileName(run);
  if (rule.splits()) {
    text += "\n" + std::to_string(written.test_records) + " records/cases written to " +
            TestFileName(run);
  }
  if (rule.samples()) {
    text += "\nA sample of " + std::to_string(written.data_records + written.test_records) +
            " of the " + std::to_string(written.read) + " records read";
  }
  AppendBalance(text, written.balance);
  return text;
}

// WriteDataFile; where the statement fails and the request allows it, the user may correct the
// statement in the editor and run it again, as often as it fails.
WrittenFiles ExtractWithEdits(RunState& run, const ImportRequest& request, OdbcHandles& odbc,
                              ImportResult& result, Consent consent) {
  for (;;) {
    run.PositionCount = 1;
    run.ErrorCount = 0;
    SetStep(run, 3, true);
    try {
      return WriteDataFile(run, odbc, result, request.split, consent, request.offer_edit_again);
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
void Finish(RunState& run, const WrittenFiles& written, const SplitRule& rule) {
  run.CurrentStep = 4;
  run.ui.ShowProgress(run.CurrentStep, written.extracted.records, true);
  run.ui.Tell(Subject{}, "Finished!", FinishedText(run, written, rule), Icon::kInformation);
  if (!written.extracted.summary.empty()) {
    run.ui.Tell(Subject{}, "Import Summary", written.extracted.summary, Icon::kWarning);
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

// Shows the first `records` records (of the sample) on standard output, or in its box
// (`in_box`), and reads every other row of the result without writing it, each checked as the
// import checks it, and tells what it found; `last` when nothing follows it, so that every step
// shows done. The attributes' learnt "discrete" values stay with the preview: the import starts
// afresh.
void Preview(RunState& run, OdbcHandles& odbc, const ImportResult& result, long records, bool last,
             const SplitRule& rule, bool in_box = false) {
  AttributeTable attributes = result.attributes;
  run.PositionCount = 1;
  SetStep(run, 3, true);
  std::string shown_lines;
  PreviewSink preview =
      in_box ? PreviewSink(run, shown_lines, records) : PreviewSink(run, stdout, records);
  SplitRule sample_only = rule;
  sample_only.test_fraction = 0;
  SplitSink split(sample_only, ContinuousTarget(attributes), preview, nullptr);
  run.ReadOnPastErrorLimit = true;  // nothing is written: the summary is to cover every row
  const ExtractionResult extracted = RunExtraction(run, odbc, attributes, result.statement, split);
  run.ReadOnPastErrorLimit = false;
  SetStep(run, last ? 4 : 3, true);  // the count of every row read
  std::string text = std::to_string(extracted.records) + " records/cases read";
  if (rule.samples()) {
    text += ", " + std::to_string(split.data_balance().records()) + " of them in the sample";
  }
  if (preview.shown() > 0) {
    text += ", the first " + (preview.shown() == 1 ? "one" : std::to_string(preview.shown())) +
            (in_box ? ":\n" + PreviewBoxLines(shown_lines) : " shown on standard output.\n");
  } else {
    text += ".\n";
  }
  text += "No data file was written.";
  AppendBalance(text, BalanceOf(run, result, split, false, "Preview"));
  run.ui.Tell(Subject{}, "Preview", text, Icon::kInformation);
  if (!extracted.summary.empty()) {
    run.ui.Tell(Subject{}, "Import Summary", extracted.summary, Icon::kWarning);
  }
}

}  // namespace

namespace {

// Whether `choice` is a database file that the SQLite driver cannot be given (SqlitePathProblem),
// which is then said; given on the command line, that ends the run as a usage error.
bool SqlitePathRefused(RunState& run, const DataSourceChoice& choice, bool given = false) {
  if (choice.kind != DataSourceChoice::kSqliteFile) return false;
  const std::string problem = SqlitePathProblem(choice.text);
  if (problem.empty()) return false;
  run.ui.Tell(Subject{}, "Select Data Source", "Refused: " + problem + ".", Icon::kError);
  if (given) throw FatalExit(2);
  return true;
}

}  // namespace

std::string ConnectGivenOrChosen(RunState& run, OdbcHandles& odbc,
                                 const std::optional<DataSourceChoice>& given) {
  if (given) {
    SqlitePathRefused(run, *given, /*given=*/true);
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
    if (SqlitePathRefused(run, chosen) || !ConnectDataSource(run, odbc, chosen)) continue;
    std::string connection = ConnectionStringOf(chosen);
    std::string without = RemovePasswords(connection);
    WipeSecret(connection);
    return without;
  }
}

void TellNotReadOnly(RunState& run, OdbcHandles& odbc) {
  if (odbc.read_only || odbc.not_read_only_told) return;
  odbc.not_read_only_told = true;
  const std::string dbms = odbc.Driver.dbms.empty() ? "this data source" : odbc.Driver.dbms;
  run.ui.Tell(Subject{}, "Read-Only",
              "The driver of " + dbms +
                  " cannot be made read-only, so nothing but the statement itself keeps it "
                  "from changing the data source.",
              Icon::kWarning);
}

std::string NamesFileStem(const std::string& path) {
  std::string name = FileNameOf(path);
  if (EndsWithExtension(name, NAMES_EXTENSION)) name.resize(name.size() - NAMES_EXTENSION.size());
  return name;
}

bool ChooseNamesFile(RunState& run, const std::optional<std::string>& given) {
  Subject subject{.topic = Topic::kNamesFile};
  std::optional<std::string> chosen =
      given ? given : run.ui.ChooseFile(subject, "Names Files (*.names)", "*.names", "names");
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
  run.NamesFolder = FolderOf(*chosen);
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
  if (!ChooseNamesFile(run, request.names_file)) throw FatalExit(1);
  run.ContinueAfterErrors = request.continue_after_errors;
  CheckInterrupt(run.ui);
  FileLock lock;
  Consent consent;
  if (writes_data) {
    LockDataFile(run, lock);
    RemoveLeftTemporaries(run);
    consent = ConfirmReplacing(run, request.split, request.overwrite);
  }
  ReadAttributes(run, result.attributes);
  if (request.check_only) return result;
  if (writes_data) CheckDataFileWritable(run, request.split);
  CheckInterrupt(run.ui);

  SetStep(run, 1, false);
  OdbcHandles odbc;
  ConnectGivenOrChosen(run, odbc, request.data_source);
  CheckInterrupt(run.ui);

  SetStep(run, 2, false);
  bool edited = false;
  GivenJoins joins{request.joins, std::vector<bool>(request.joins.size(), false)};
  result.statement = request.statement
                         ? *request.statement
                         : ComposeStatement(run, request, result.attributes, odbc, edited, joins);
  CheckInterrupt(run.ui);
  run.ui.QuestionsDone();
  RefuseUnusedJoins(run, joins);
  if (request.dry_run) return result;
  if (request.statement || edited) TellNotReadOnly(run, odbc);
  if (request.preview) {
    Preview(run, odbc, result, *request.preview, /*last=*/true, request.split);
    CloseDataSource(odbc);
    run.ui.Close();
    return result;
  }
  if (request.offer_preview &&
      run.ui.AskYesNo(Subject{.topic = Topic::kPreview}, "Preview",
                      "Preview the first " + std::to_string(PREVIEW_RECORDS) + " records?",
                      Icon::kNone)) {
    Preview(run, odbc, result, PREVIEW_RECORDS, /*last=*/false, request.split,
            request.preview_in_box);
    if (!run.ui.AskYesNo(Subject{.topic = Topic::kPreview}, "Preview", "Go on with the import?",
                         Icon::kNone)) {
      throw FatalExit(1);
    }
    run.ErrorCount = 0;  // the import reports its own errors
  }

  const WrittenFiles written = ExtractWithEdits(run, request, odbc, result, consent);
  Finish(run, written, request.split);
  CloseDataSource(odbc);
  run.ui.Close();
  return result;
}

}  // namespace brackwen
