// One run of the command line through a given front end: the import, --check or --dry-run.
#ifndef BRACKWEN_APP_COMMAND_LINE_H_
#define BRACKWEN_APP_COMMAND_LINE_H_

#include <string>

#include "app/answers.h"
#include "app/options.h"
#include "ui/ui.h"

namespace brackwen {

// Reads the answers that `options` give in advance (the --sql file among them). False, with a
// reason in `error`, when the --sql file cannot be read.
bool AnswersFromOptions(const Options& options, Answers& answers, std::string& error);

// Runs one import (or --check, or --dry-run) through `ui`, prints what --check and --dry-run
// print to standard output, and returns the exit status: 0 after success, 1 after any failure,
// refusal or cancellation, 2 for names in --map or --join that do not exist. Heap exhaustion
// anywhere becomes error 8. `in_advance` holds the statement that --sql gave, if any.
int RunCommandLine(const Options& options, Ui& ui, const Answers& in_advance = {});

}  // namespace brackwen

#endif  // BRACKWEN_APP_COMMAND_LINE_H_
