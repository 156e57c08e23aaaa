// Words written for the shell, in the messages that name an option to add and in the command
// line that repeats an import. A printed command is exact or not printed at all: run by the
// shell it is printed for, it passes the program exactly the bytes that were meant. A word that
// no printed line can carry exactly (a character that a terminal or a message box cannot show
// for what it is, or one that cmd.exe reads differently from one context to another) makes the
// whole command unprintable, with the reason; visible escaping (VisibleText) belongs in messages
// and never inside a command.
#ifndef BRACKWEN_DIAG_SHELL_QUOTE_H_
#define BRACKWEN_DIAG_SHELL_QUOTE_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace brackwen {

// `word` as one word for the shell in which the user types command lines (CommandShell): as
// PosixShellQuote or CmdQuote writes it. Exact only where UnprintableReason finds nothing.
std::string ShellQuote(std::string_view word);

// `word` as one word for a POSIX shell (sh, dash, bash, ksh, zsh): unchanged when it holds only
// characters that no shell reads specially, else between single quotes, each ' inside written
// as '\''. Never the $'...' form, which sh and dash do not know: a control character would stay
// inside the quotes as itself, which is exact but cannot be shown (UnprintableReason).
std::string PosixShellQuote(std::string_view word);

// `word` as one word of a command line typed at cmd.exe, for a program that splits its command
// line as the C runtime does: unchanged when it holds only characters that neither reads
// specially, else between double quotes (a " inside as \", and the backslashes before a quote
// doubled). A word that holds a quote has, in addition, a caret before every character that
// cmd.exe acts on, the quotes included, so that cmd.exe sees no quotes to end. Exact only where
// UnprintableReason finds nothing: % and ! have no quoting that holds everywhere.
std::string CmdQuote(std::string_view word);

// Why `word` cannot be printed exactly for `shell`, as the end of a sentence ("`a\x09b' holds a
// character that cannot be shown (\x09)"); empty when it can. For every shell: a character that
// VisibleText would not show as it is (a control character, tab and line feed among them, a byte
// that is no valid UTF-8, an invisible format character such as U+202E). For cmd.exe also % and
// !, which it takes for the start of a variable: at its prompt no caret stops a %NAME% (Wine's
// cmd expands %^NAME%), in a batch file a lone % vanishes, and with delayed expansion a ! needs
// a caret that would stay without it.
std::string UnprintableReason(std::string_view word, UserShell shell);

// A command for the user to copy and run.
struct PrintedCommand {
  std::string line;     // every word quoted for the shell; empty when the command has a problem
  std::string problem;  // why it cannot be printed (UnprintableReason of its first such word)
};

// `words` as one command line for `shell`, or the reason why none can be printed.
PrintedCommand QuoteCommand(const std::vector<std::string>& words, UserShell shell);
PrintedCommand QuoteCommand(const std::vector<std::string>& words);  // for CommandShell()

// `words` as a message names them: the printed command when there is one, else each word made
// visible (VisibleText), apart by blanks, followed by " (which cannot be typed as shown)". Never
// a look-alike of a command that runs something else.
std::string CommandText(const std::vector<std::string>& words);

}  // namespace brackwen

#endif  // BRACKWEN_DIAG_SHELL_QUOTE_H_
