#include "app/run_import.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "datasource/catalog.h"
#include "datasource/connect.h"
#include "datasource/odbc.h"
#include "diag/fatal.h"
#include "diag/interrupt.h"
#include "diag/report.h"
#include "extract/data_file.h"
#include "extract/extraction.h"
#include "namesfile/reader.h"
#include "platform/files.h"
#include "platform/platform.h"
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

}  // namespace

std::string NamesFileStem(const std::string& path) {
  std::string name = std::filesystem::path(path).filename().string();
  constexpr std::string_view kExtension = ".names";
  if (name.ends_with(kExtension)) name.resize(name.size() - kExtension.size());
  return name;
}

bool ChooseNamesFile(RunState& run) {
  Subject subject{.topic = Topic::kNamesFile};
  std::optional<std::string> chosen =
      run.ui.ChooseFile(subject, "Names Files (*.names)", "*.names", "names");
  if (!chosen) return false;
  std::filesystem::path path(*chosen);
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::status(path, error);
  if (!std::filesystem::is_regular_file(status)) {
    std::string reason = error                                   ? error.message()
                         : std::filesystem::is_directory(status) ? SystemErrorText(EISDIR)
                                                                 : "Not a regular file";
    run.ui.Tell(Subject{}, "Error", "cannot open file " + *chosen + "\n" + reason + "\n",
                Icon::kError);
    return false;
  }
  std::filesystem::path folder = path.parent_path();
  if (!folder.empty() && ChangeDirectory(folder.string()) != 0) {
    run.ui.Tell(Subject{}, "Error", "cannot change to the folder " + folder.string() + "\n",
                Icon::kError);
    return false;
  }
  run.FileStem = NamesFileStem(*chosen);
  return !run.FileStem.empty();
}

DataSourceChoice ChooseDataSource(RunState& run) {
  std::optional<DataSourceChoice> chosen = run.ui.ChooseDataSource(ListDataSources());
  if (!chosen) EndWithoutDataSource(run);
  return std::move(*chosen);
}

ImportResult RunImport(RunState& run, const ImportRequest& request) {
  ImportResult result;
  if (!request.check_only) SetStep(run, 0, true);
  if (!ChooseNamesFile(run)) throw FatalExit(1);
  CheckInterrupt(run.ui);

  // An existing data file is replaced only with the user's consent. Existence is asked of the
  // file system: a data file that exists but cannot be read is still a file to replace.
  const bool writes_data = !request.check_only && !request.dry_run;
  const std::string data_path = run.FileStem + ".data";
  if (writes_data) {
    std::error_code error;
    run.CurrentFilePath = data_path;
    if (std::filesystem::symlink_status(data_path, error).type() !=
        std::filesystem::file_type::not_found) {
      Subject subject{.topic = Topic::kDataFileExists};
      if (!run.ui.AskYesNo(subject, "Warning", "Data file already exists\nContinue?",
                           Icon::kWarning)) {
        throw FatalExit(1);
      }
    }
  }

  std::string content;
  run.CurrentFilePath = run.FileStem + ".names";
  if (int error = ReadWholeFile(run.CurrentFilePath, content)) {
    ReportError(run, ERR_CANNOT_OPEN, "", "\n" + SystemErrorText(error));
  }
  ReadNamesFile(run, content, result.attributes, CurrentYearUtc());
  if (run.ErrorCount != 0) throw FatalExit(1);
  if (request.check_only) return result;

  // Nothing is written before the extraction, but a data file that could not be written is
  // found out now, before the user answers anything more.
  if (writes_data) {
    run.CurrentFilePath = data_path;
    if (int error = CheckReplaceable(data_path)) CannotWriteDataFile(run, error);
  }
  CheckInterrupt(run.ui);

  SetStep(run, 1, false);
  OdbcHandles odbc;
  if (request.data_source) {
    ConnectDataSource(run, odbc, *request.data_source);
  } else {
    DataSourceChoice chosen = ChooseDataSource(run);
    struct Wipe {
      DataSourceChoice& choice;
      ~Wipe() {
        WipeSecret(choice.text);
        WipeSecret(choice.password);
      }
    } wipe{chosen};
    ConnectDataSource(run, odbc, chosen);
  }
  CheckInterrupt(run.ui);

  SetStep(run, 2, false);
  if (request.statement) {
    result.statement = *request.statement;
  } else {
    Catalog catalog;
    ReadCatalog(run, odbc, catalog);
    CheckInterrupt(run.ui);
    std::vector<int> given = CheckGivenNames(run, run.FileStem + ".names", result.attributes,
                                             catalog, request.maps, request.joins);
    ColumnMapping mapping;
    MapAttributes(run, result.attributes, catalog, mapping, given);
    CheckInterrupt(run.ui);
    result.statement = BuildSelect(run, result.attributes, catalog, mapping, odbc.IdentifierQuote);
  }
  CheckInterrupt(run.ui);
  run.ui.QuestionsDone();
  if (request.dry_run) return result;

  run.PositionCount = 1;
  SetStep(run, 3, true);
  run.CurrentFilePath = data_path;
  DataFileWriter data(run);
  if (int error = data.Open(data_path)) CannotWriteDataFile(run, error);
  try {
    RunExtraction(run, odbc, result.attributes, result.statement, data);
  } catch (...) {
    ReportStoppedImport(run, data);
    throw;
  }
  run.ui.Close();
  return result;
}

}  // namespace brackwen
