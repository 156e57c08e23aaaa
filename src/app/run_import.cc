#include "app/run_import.h"

#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "datasource/catalog.h"
#include "datasource/connect.h"
#include "datasource/odbc.h"
#include "diag/fatal.h"
#include "diag/report.h"
#include "extract/extraction.h"
#include "namesfile/reader.h"
#include "query/given_names.h"
#include "query/mapping.h"
#include "query/select.h"

namespace brackwen {
namespace {

int CurrentYearUtc() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  return utc.tm_year + 1900;
}

void SetStep(RunState& run, int step, bool immediate) {
  run.CurrentStep = step;
  run.ui.ShowProgress(step, run.PositionCount > 1 ? run.PositionCount - 1 : 0, immediate);
}

}  // namespace

std::string ProgramDirectoryOf(std::string_view path) {
  if (path.empty()) return {};
  for (std::size_t i = path.size() - 1; i > 0; --i) {
    if (path[i] == '/' || path[i] == '\\') return std::string(path.substr(0, i));
  }
  return ".";
}

FilePtr OpenByStem(RunState& run, std::string_view extension, const char* mode) {
  run.CurrentFilePath = run.FileStem + std::string(extension);
  return FilePtr(std::fopen(run.CurrentFilePath.c_str(), mode));
}

bool ChooseNamesFile(RunState& run) {
  Subject subject{.topic = Topic::kNamesFile};
  std::optional<std::string> chosen =
      run.ui.ChooseFile(subject, "Names Files (*.names)", "*.names", "names");
  if (!chosen) return false;
  std::filesystem::path path(*chosen);
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    run.ui.Tell("Error", "cannot open file " + *chosen + "\n", Icon::kError);
    return false;
  }
  std::filesystem::path folder = path.parent_path();
  if (!folder.empty() && chdir(folder.c_str()) != 0) {
    run.ui.Tell("Error", "cannot change to the folder " + folder.string() + "\n", Icon::kError);
    return false;
  }
  run.FileStem = path.filename().string();
  constexpr std::string_view kExtension = ".names";
  if (run.FileStem.size() >= kExtension.size() &&
      run.FileStem.compare(run.FileStem.size() - kExtension.size(), kExtension.size(),
                           kExtension) == 0) {
    run.FileStem.resize(run.FileStem.size() - kExtension.size());
  }
  return !run.FileStem.empty();
}

ImportResult RunImport(RunState& run, const ImportRequest& request) {
  ImportResult result;
  if (!request.check_only) SetStep(run, 0, true);
  if (!ChooseNamesFile(run)) throw FatalExit(1);

  // An existing data file is replaced only with the user's consent. Existence is asked of the
  // file system: a data file that exists but cannot be read is still a file to replace.
  const bool writes_data = !request.check_only && !request.dry_run;
  if (writes_data) {
    std::error_code error;
    run.CurrentFilePath = run.FileStem + ".data";
    if (std::filesystem::symlink_status(run.CurrentFilePath, error).type() !=
        std::filesystem::file_type::not_found) {
      Subject subject{.topic = Topic::kDataFileExists};
      if (!run.ui.AskYesNo(subject, "Warning", "Data file already exists\nContinue?",
                           Icon::kWarning)) {
        throw FatalExit(1);
      }
    }
  }

  std::string content;
  {
    FilePtr names = OpenByStem(run, ".names", "r");
    if (!names) ReportError(run, ERR_CANNOT_OPEN, "", "");
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, names.get())) > 0) content.append(buffer, n);
    if (std::ferror(names.get())) ReportError(run, ERR_CANNOT_OPEN, "", "");
  }
  ReadNamesFile(run, content, result.attributes, CurrentYearUtc());
  if (run.ErrorCount != 0) throw FatalExit(1);
  if (request.check_only) return result;

  FilePtr data;
  if (writes_data) {
    data = OpenByStem(run, ".data", "wb");
    if (!data) {
      run.ui.Tell("Error", "Cannot write to data file\nCheck file/folder permissions",
                  Icon::kError);
      throw FatalExit(1);
    }
  }

  SetStep(run, 1, false);
  OdbcHandles odbc;
  if (request.connection) {
    ConnectDataSource(run, odbc, *request.connection);
  } else {
    ChooseAndConnectDataSource(run, odbc);
  }

  SetStep(run, 2, false);
  if (request.statement) {
    result.statement = *request.statement;
  } else {
    Catalog catalog;
    ReadCatalog(run, odbc, catalog);
    std::vector<int> given = CheckGivenNames(run, run.FileStem + ".names", result.attributes,
                                             catalog, request.maps, request.joins);
    ColumnMapping mapping;
    MapAttributes(run, result.attributes, catalog, mapping, given);
    result.statement = BuildSelect(run, result.attributes, catalog, mapping, odbc.IdentifierQuote);
  }
  run.ui.QuestionsDone();
  if (request.dry_run) return result;

  run.PositionCount = 1;
  SetStep(run, 3, true);
  run.CurrentFilePath = run.FileStem + ".data";
  RunExtraction(run, odbc, result.attributes, result.statement, data.get());

  // A data file that cannot be completed is a failure, not a success with fewer lines.
  std::FILE* file = data.release();
  if (std::fflush(file) != 0 || std::ferror(file) != 0) {
    std::fclose(file);
    run.ui.Tell("Error", "Cannot write to data file\nCheck file/folder permissions", Icon::kError);
    throw FatalExit(1);
  }
  if (std::fclose(file) != 0) {
    run.ui.Tell("Error", "Cannot write to data file\nCheck file/folder permissions", Icon::kError);
    throw FatalExit(1);
  }
  run.ui.Close();
  return result;
}

}  // namespace brackwen
