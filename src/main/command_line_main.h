// What every executable does with its command line once it has chosen its front end.
#ifndef BRACKWEN_MAIN_COMMAND_LINE_MAIN_H_
#define BRACKWEN_MAIN_COMMAND_LINE_MAIN_H_

#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "ui/ui.h"

namespace brackwen {

// The command line, read once by the main: its words and the options they give.
struct CommandLine {
  std::vector<std::string> arguments;  // argv as UTF-8, whatever the system's code page
  std::string invoked = "brackwen";    // arguments[0]: the program as it was called
  std::optional<Options> options;      // nothing after a usage error
  std::string error;                   // the usage error: one line
};

// Reads argv into a CommandLine (ParseOptions).
CommandLine ReadCommandLine(int argc, char** argv);

// The usual main, over the command line that it read: handles --help and --version (and usage
// errors, status 2), and
// runs the import through `front`, behind an AnsweringUi that answers from the options; `batch`
// says whether there is anyone at `front` to ask. With `show_replay`, an import that someone
// answered ends by showing the command line that repeats it unattended, and one that failed
// after answers were given by the command line that repeats it with those answers (ShowReplay).
// With `offer_preview`, an import that someone answers offers a preview before it runs (its
// records in its box with `preview_in_box`, for a window), and a statement that fails to be
// edited again. Interrupts end the run in order while it lasts (InterruptGuard).
int CommandLineMain(const CommandLine& line, Ui& front, bool batch, bool show_replay = false,
                    bool offer_preview = false, bool preview_in_box = false);

}  // namespace brackwen

#endif  // BRACKWEN_MAIN_COMMAND_LINE_MAIN_H_
