#include "main/command_line_main.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/command_line.h"
#include "app/help_command.h"
#include "app/replay.h"
#include "diag/visible_text.h"
#include "frontend/unattended/answering_ui.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace brackwen {

CommandLine ReadCommandLine(int argc, char** argv) {
  CommandLine line;
  // Every text of the command line as UTF-8, whatever the system's code page.
  line.arguments = CommandLineArguments(argc, argv);
  std::vector<const char*> words;
  for (const std::string& a : line.arguments) words.push_back(a.c_str());
  words.push_back(nullptr);
  line.options = ParseOptions(static_cast<int>(line.arguments.size()), words.data(), line.error);
  if (!line.arguments.empty()) line.invoked = line.arguments[0];
  return line;
}

int CommandLineMain(const CommandLine& line, Ui& front, bool batch, bool show_replay,
                    bool offer_preview, bool preview_in_box) {
  const std::string& invoked = line.invoked;
  const std::string name = ProgramName(invoked);
  const char* program = name.c_str();
  if (!line.options) {
    WriteText(stderr,
              VisibleText(name) + ": " + VisibleLines(line.error) + "\n\n" + UsageText(program));
    return 2;
  }
  const std::optional<Options>& options = line.options;
  std::string error;
  if (options->help) {
    // The document that the Help command opens, for a user or a script to find.
    const std::string help = HelpDocumentPath(ProgramDirectoryOf(ExecutablePath(invoked.c_str())));
    WriteText(stdout, UsageText(program) + "\nHelp document: " + help +
                          (IsReadableFile(help) ? "" : " (missing)") + "\n");
    return 0;
  }
  if (options->version) {
    WriteText(stdout, std::string("Brackwen ") + BRACKWEN_VERSION + "\n");
    return 0;
  }
  // What the options answer, for the line that repeats the run; the import takes them from the
  // options themselves.
  Answers in_advance;
  if (!AnswersFromOptions(*options, in_advance, error)) {
    WriteText(stderr, VisibleText(name) + ": " + VisibleLines(error) + "\n");
    return 2;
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
    missing += NoTableText(*options->names_file);
  }
  if (!missing.empty()) {
    front.Tell(Subject{}, "Unattended Run", missing, Icon::kError);
    return 1;
  }
  const std::string start_directory = CurrentDirectory();
  AnsweringUi ui(front, batch);
  // From here Ctrl-C, kill and a closed terminal end the run in order: the data file as it was.
  InterruptGuard interrupts;
  // Called by name, the program is found through PATH again; by a path, it is made absolute.
  const std::string self = std::any_of(invoked.begin(), invoked.end(), IsPathSeparator)
                               ? ExecutablePath(invoked.c_str())
                               : invoked;
  int status = RunCommandLine(*options, ui, in_advance,
                              {.program = self,
                               .offer_preview = offer_preview && !batch,
                               .preview_in_box = preview_in_box,
                               .offer_edit_again = offer_preview && !batch});
  if (show_replay && !batch && !options->check && !options->dry_run && !options->preview &&
      !options->draft_names) {
    ShowReplay(ui, *options, in_advance, ui.given(), self, start_directory,
               /*after_failure=*/status != 0);
  }
  return status;
}

}  // namespace brackwen
