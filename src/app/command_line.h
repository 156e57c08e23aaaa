// What every executable does with its command line once it has chosen its front end.
#ifndef BRACKWEN_APP_COMMAND_LINE_H_
#define BRACKWEN_APP_COMMAND_LINE_H_

#include <string>

#include "app/options.h"
#include "ui/answering_ui.h"
#include "ui/ui.h"

namespace brackwen {

// Reads the answers that `options` give in advance (the --sql file among them). False, with a
// reason in `error`, when the --sql file cannot be read.
bool AnswersFromOptions(const Options& options, Answers& answers, std::string& error);

// Runs one import (or --check, or --dry-run) through `ui`, prints what --check and --dry-run
// print to standard output, and returns the exit status: 0 after success, 1 after any failure,
// refusal or cancellation, 2 for names in --map or --join that do not exist. Heap exhaustion
// anywhere becomes error 8. `in_advance` holds the statement that --sql gave, if any.
int RunCommandLine(const Options& options, Ui& ui, const std::string& program_path,
                   const Answers& in_advance = {});

// The usual main: parses argv, handles --help and --version (and usage errors, status 2), and
// runs the import through `front`, behind an AnsweringUi that answers from the options; `batch`
// says whether there is anyone at `front` to ask. With `show_replay`, an import that someone
// answered ends by showing the command line that repeats it unattended, and one that failed
// after answers were given by the command line that repeats it with those answers (ShowReplay).
// Interrupts end the run in order while it lasts (InterruptGuard).
int CommandLineMain(int argc, char** argv, Ui& front, bool batch, bool show_replay = false);

}  // namespace brackwen

#endif  // BRACKWEN_APP_COMMAND_LINE_H_
