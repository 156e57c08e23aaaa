#include "app/command_line.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

#include "app/replay.h"
#include "app/run_import.h"
#include "diag/fatal.h"
#include "diag/report.h"
#include "namesfile/reader.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "query/editor.h"

namespace brackwen {

bool AnswersFromOptions(const Options& options, Answers& answers, std::string& error) {
  answers.overwrite = options.overwrite;
  answers.continue_after_errors = options.continue_after_errors;
  answers.names_file = options.names_file;
  answers.maps = options.maps;
  answers.joins = options.joins;
  if (options.sql_file) {
    std::string text;
    const bool from_input = *options.sql_file == "-";
    if ((from_input ? ReadWholeStream(stdin, text) : ReadWholeFile(*options.sql_file, text)) != 0) {
      error = "cannot read the statement file " + *options.sql_file;
      return false;
    }
    answers.sql_text = std::move(text);
  }
  return true;
}

int RunCommandLine(const Options& options, Ui& ui, const std::string& program_path,
                   const Answers& in_advance) {
  RunState run(ui);
  run.ProgramDirectory = ProgramDirectoryOf(program_path);
  try {
    ImportRequest request{.connection = options.Connection(),
                          .check_only = options.check,
                          .dry_run = options.dry_run,
                          .maps = options.maps,
                          .joins = options.joins};
    // The file holds the statement as the editor's field would: the same layout rules apply.
    if (in_advance.sql_text) request.statement = DisplayToStatement(*in_advance.sql_text);
    ImportResult result = RunImport(run, request);
    if (options.check) {
      std::fputs(DescribeAttributes(result.attributes).c_str(), stdout);
    } else if (options.dry_run) {
      std::fputs(result.statement.c_str(), stdout);
      std::fputc('\n', stdout);
    }
    std::fflush(stdout);
    return 0;
  } catch (const FatalExit& exit) {
    return exit.status();
  } catch (const std::bad_alloc&) {
    try {
      ReportError(run, ERR_NO_MEMORY);
    } catch (const FatalExit& exit) {
      return exit.status();
    }
    return 1;
  }
}

int CommandLineMain(int argc, char** argv, Ui& front, bool batch, bool show_replay) {
  std::string error;
  std::optional<Options> options = ParseOptions(argc, argv, error);
  const char* program = argc > 0 ? argv[0] : "brackwen";
  if (!options) {
    std::fprintf(stderr, "%s: %s\n\n%s", program, error.c_str(), UsageText(program).c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(UsageText(program).c_str(), stdout);
    return 0;
  }
  if (options->version) {
    std::printf("Brackwen %s\n", BRACKWEN_VERSION);
    return 0;
  }
  Answers answers;
  if (!AnswersFromOptions(*options, answers, error)) {
    std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    return 2;
  }
  // The run moves into the names file's folder before it connects: a relative database path
  // means the folder the program was started in.
  if (options->sqlite && !options->sqlite->empty() &&
      std::filesystem::path(*options->sqlite).is_relative()) {
    std::error_code ignored;
    std::filesystem::path absolute = std::filesystem::absolute(*options->sqlite, ignored);
    if (!absolute.empty()) options->sqlite = absolute.string();
  }
  batch = batch || options->batch;
  // Nobody could choose them later: both are named at once.
  std::string missing;
  if (batch && !options->names_file) missing = "No names file given.\nName it on the command line.";
  if (batch && !options->check && !options->Connection()) {
    if (!missing.empty()) missing += "\n";
    missing += "No data source given.\nAdd --sqlite FILE, --dsn NAME or --connect STRING.";
  }
  if (!missing.empty()) {
    front.Tell(Subject{}, "Unattended Run", missing, Icon::kError);
    return 1;
  }
  const std::string start_directory = CurrentDirectory();
  const Answers in_advance = answers;
  AnsweringUi ui(std::move(answers), front, batch);
  // From here Ctrl-C, kill and a closed terminal end the run in order: the data file as it was.
  InterruptGuard interrupts;
  int status = RunCommandLine(*options, ui, ExecutablePath(program), in_advance);
  if (show_replay && !batch && !options->check && !options->dry_run) {
    // Called by name, the program is found through PATH again; by a path, it is made absolute.
    std::string self = std::strchr(program, '/') ? ExecutablePath(program) : program;
    ShowReplay(ui, *options, in_advance, ui.given(), self, start_directory,
               /*after_failure=*/status != 0);
  }
  return status;
}

}  // namespace brackwen
