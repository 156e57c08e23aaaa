#include "main/command_line_main.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/command_line.h"
#include "app/replay.h"
#include "diag/visible_text.h"
#include "frontend/unattended/answering_ui.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace brackwen {

int CommandLineMain(int argc, char** argv, Ui& front, bool batch, bool show_replay,
                    bool offer_preview) {
  std::string error;
  std::optional<Options> options = ParseOptions(argc, argv, error);
  const char* program = argc > 0 ? argv[0] : "brackwen";
  if (!options) {
    std::fprintf(stderr, "%s: %s\n\n%s", VisibleText(program).c_str(), VisibleLines(error).c_str(),
                 UsageText(program).c_str());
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
    std::fprintf(stderr, "%s: %s\n", VisibleText(program).c_str(), VisibleLines(error).c_str());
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
  if (batch && !options->names_file) missing = NO_NAMES_FILE_TEXT;
  if (batch && !options->check && !options->DataSource()) {
    if (!missing.empty()) missing += "\n";
    missing += NO_DATA_SOURCE_TEXT;
  }
  if (batch && options->draft_names && options->tables.empty() && !options->sql_file) {
    if (!missing.empty()) missing += "\n";
    missing += NO_TABLE_TEXT;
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
  // Called by name, the program is found through PATH again; by a path, it is made absolute.
  const std::string_view name(program);
  const std::string self =
      std::any_of(name.begin(), name.end(), IsPathSeparator) ? ExecutablePath(program) : program;
  int status = RunCommandLine(*options, ui, in_advance,
                              {.program = self, .offer_preview = offer_preview && !batch});
  if (show_replay && !batch && !options->check && !options->dry_run && !options->preview &&
      !options->draft_names) {
    ShowReplay(ui, *options, in_advance, ui.given(), self, start_directory,
               /*after_failure=*/status != 0);
  }
  return status;
}

}  // namespace brackwen
