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

// How the executable runs the command line.
struct RunSettings {
  std::string program = "brackwen";  // the executable as the user can call it, in messages
  bool offer_preview = false;        // ask before an import whether to preview it first
  bool preview_in_box = false;       // the offered preview shows its records in its box
  bool offer_edit_again = false;     // a statement that fails may be edited and run again
};

// Runs one import (or --check, --dry-run, --preview, or --draft-names) through `ui`, prints what
// --check, --dry-run and --preview print to standard output, and returns the exit status: 0
// after success, 1 after any failure, refusal or cancellation, 2 for names in --map, --join or
// --target that do not exist. Heap exhaustion anywhere becomes error 8. `in_advance` holds the
// statement that --sql gave, if any.
int RunCommandLine(const Options& options, Ui& ui, const Answers& in_advance = {},
                   const RunSettings& settings = {});

}  // namespace brackwen

#endif  // BRACKWEN_APP_COMMAND_LINE_H_
