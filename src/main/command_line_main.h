// What every executable does with its command line once it has chosen its front end.
#ifndef BRACKWEN_MAIN_COMMAND_LINE_MAIN_H_
#define BRACKWEN_MAIN_COMMAND_LINE_MAIN_H_

#include "ui/ui.h"

namespace brackwen {

// The usual main: parses argv, handles --help and --version (and usage errors, status 2), and
// runs the import through `front`, behind an AnsweringUi that answers from the options; `batch`
// says whether there is anyone at `front` to ask. With `show_replay`, an import that someone
// answered ends by showing the command line that repeats it unattended, and one that failed
// after answers were given by the command line that repeats it with those answers (ShowReplay).
// With `offer_preview`, an import that someone answers offers a preview before it runs (its
// records in its box with `preview_in_box`, for a window), and a statement that fails to be
// edited again. Interrupts end the run in order while it lasts (InterruptGuard).
int CommandLineMain(int argc, char** argv, Ui& front, bool batch, bool show_replay = false,
                    bool offer_preview = false, bool preview_in_box = false);

}  // namespace brackwen

#endif  // BRACKWEN_MAIN_COMMAND_LINE_MAIN_H_
