// What the terminal front end needs of the operating system: facts about the terminal, and
// running the user's editor, pager and desktop opener. One implementation per platform
// (terminal-posix.cc).
#ifndef BRACKWEN_UI_TERMINAL_H_
#define BRACKWEN_UI_TERMINAL_H_

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brackwen {

// Whether `stream` is connected to a terminal.
bool IsTerminal(std::FILE* stream);

struct TerminalSize {
  int rows = 0;
  int columns = 0;
};

// The size of the terminal behind `stream`; nothing when it is not a terminal or does not say.
std::optional<TerminalSize> GetTerminalSize(std::FILE* stream);

// The full path of `program` found through PATH (or `program` itself when it holds a "/" and
// can be run); nothing when there is none.
std::optional<std::string> FindProgram(std::string_view program);

// How a child process gets its standard output and error.
enum class ChildOutput {
  kTerminal,  // both go to `terminal` (the user's editor)
  kDiscard,   // both go to /dev/null (the desktop opener, whose chatter is not ours to show)
};

// Runs `command` with /bin/sh, its arguments being $1, $2 ... = `args`, so that a user's
// setting such as EDITOR="code --wait" works, and waits for it. Standard input is inherited.
// While the child runs, the interrupt and quit keys reach only the child. Returns the exit
// status, 128 + the signal number when it was killed, or -1 when it could not be started.
int RunShellCommand(const std::string& command, const std::vector<std::string>& args,
                    ChildOutput output, std::FILE* terminal);

// Runs `command` with /bin/sh and writes `text` to its standard input (a pager). Its output
// goes to `terminal`. A pager that quits before reading everything is no error. Returns the
// exit status as RunShellCommand does.
int PipeToShellCommand(const std::string& command, std::string_view text, std::FILE* terminal);

// Creates a new file only the user can read, named after `suffix`, in the folder for
// temporary files, and writes `content` to it. Returns its path, or nothing on failure.
std::optional<std::string> WriteTemporaryFile(std::string_view suffix, std::string_view content);

// Writes `prompt` to `out` and reads one line of `in` for a password, without its line end.
// When `in` is a terminal, what is typed is not shown: the echo is off from before the prompt
// (anything typed earlier is discarded) until the line has been read, and comes back however the
// read ends, also when a signal ends the process (the signal then takes its course as before) or
// stops it (the echo goes off again when it continues). Nothing when the input ends before
// anything was typed (`ended` then becomes true, as it does after a last line without a line
// end), and nothing when a signal interrupts the read without ending the process. The line's
// buffer holds no other copy of the password when it is returned.
std::optional<std::string> ReadSecretLine(std::FILE* in, std::FILE* out, std::string_view prompt,
                                          bool& ended);

// While an object of this class lives, the quit signal first gives the whole screen of the
// terminal on standard error back to scrolling (the front end confines scrolling to the part
// below its window) and then ends the process as it would have; so does an interrupt that ends
// the process at once (InterruptGuard). The handler uses no state of its own, so one guard at a
// time is enough.
class ScrollRegionGuard {
 public:
  ScrollRegionGuard();
  ~ScrollRegionGuard();
  ScrollRegionGuard(const ScrollRegionGuard&) = delete;
  ScrollRegionGuard& operator=(const ScrollRegionGuard&) = delete;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

}  // namespace brackwen

#endif  // BRACKWEN_UI_TERMINAL_H_
