// The command line that repeats an interactive import unattended.
#ifndef BRACKWEN_APP_REPLAY_H_
#define BRACKWEN_APP_REPLAY_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/answers.h"
#include "app/options.h"
#include "platform/platform.h"
#include "ui/ui.h"

namespace brackwen {

// What an unattended run needs to do again what an import did.
struct ReplaySource {
  std::string program;                  // the executable as the user can call it
  std::string names_file;               // absolute, so that the line works from any folder
  std::string connection;               // the data source as the import connected to it
  Answers answers;                      // every answer, given in advance or at the prompts
  std::optional<std::string> sql_file;  // the file that holds the statement, if one was used
  bool unattended = true;               // --batch: nothing may be asked
  bool overwrite = true;                // --overwrite: an existing data file is replaced
  // --test-fraction, --sample and --seed as the import was given them, so that the line writes
  // the same files.
  std::optional<double> test_fraction;
  std::optional<double> sample;
  std::optional<std::uint64_t> seed;
};

// The note under a command that leaves the password out.
inline constexpr const char* PASSWORD_LEFT_OUT =
    "The password is left out: set BRACKWEN_PASSWORD before running the line.\n";

struct ReplayCommand {
  std::string line;  // the whole command, each word quoted for the shell; empty with a problem
  // Why no line can be printed that runs exactly this command (PrintedCommand::problem).
  std::string problem;
  // The import connected with a password, which the line leaves out (BRACKWEN_PASSWORD gives it).
  bool password_left_out = false;
};

// The command: --batch and --overwrite as `source` asks, --continue-after-errors when the user
// went on after the error limit, --test-fraction and --sample as given with the seed they used
// (--seed, 1 unless another was given), the data source without its password as --dsn or
// --sqlite where the connection string is exactly what those options make and else as
// --connect, either --sql (the statement runs as it stands) or every --map and --join, and the
// names file. Quoted for CommandShell(), or for `shell`.
ReplayCommand BuildReplayCommand(const ReplaySource& source);
ReplayCommand BuildReplayCommand(const ReplaySource& source, UserShell shell);

// The words of `command` as a message shows them: the line, or the sentence that says why
// there is none (with "what cannot be printed" naming the command).
std::string ShownCommand(const ReplayCommand& command, std::string_view what);

// After an interactive import has succeeded: saves a statement edited at the prompts as
// <stem>.edited.sql beside the data file (<stem>.edited-2.sql and so on where that holds
// another text: none is replaced) and shows, through `ui`, the command that repeats the
// import without a question. `in_advance` are the answers that the options gave, `given` those
// given at the prompts; `start_directory` is the working directory, from which relative paths
// of the options are read.
// With `after_failure`, the import failed or was cancelled: when the user answered more than the
// names file at the prompts, the same, as a command that answers what was answered and asks the
// rest, so that nothing need be answered twice; No at the error limit counts as an answer.
void ShowReplay(Ui& ui, const Options& options, const Answers& in_advance, const Answers& given,
                const std::string& program, const std::string& start_directory,
                bool after_failure = false);

}  // namespace brackwen

#endif  // BRACKWEN_APP_REPLAY_H_
