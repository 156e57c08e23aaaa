// Words written for the shell, in the messages that name an option to add and in the command
// line that repeats an import.
#ifndef BRACKWEN_DIAG_SHELL_QUOTE_H_
#define BRACKWEN_DIAG_SHELL_QUOTE_H_

#include <string>
#include <string_view>

namespace brackwen {

// `word` as one word for the shell in which the user types command lines (CommandShell): as
// PosixShellQuote or CmdQuote writes it.
std::string ShellQuote(std::string_view word);

// `word` as one word for a POSIX shell: unchanged when it holds only characters that no shell
// reads specially, else between single quotes, each ' inside written as '\''. A word with a
// character that VisibleText would not show as it is (a control character such as an escape, a
// tab or a line feed, a byte that is no valid UTF-8, a character that turns the direction of
// text) is written in the $'...' form of bash, zsh and ksh instead, the bytes of those
// characters as \xHH: the line shows them, stays one line and gives them back when pasted.
std::string PosixShellQuote(std::string_view word);

// `word` as one word of a command line typed at cmd.exe, for a program that splits its command
// line as the C runtime does: unchanged when it holds only characters that neither reads
// specially, else between double quotes (a " inside as \", and the backslashes before a quote
// doubled). A word that holds a quote or a % (which cmd.exe would take for the start of a
// variable) has, in addition, a caret before every character that cmd.exe acts on, the quotes
// included. cmd.exe has no way to type a control character: those (tab and line feed among them),
// like the other characters that VisibleText makes visible, are written as it writes them, so
// the line shows them but does not give them back.
std::string CmdQuote(std::string_view word);

}  // namespace brackwen

#endif  // BRACKWEN_DIAG_SHELL_QUOTE_H_
