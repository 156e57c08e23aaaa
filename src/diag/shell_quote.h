// Words written for the shell, in the messages that name an option to add and in the command
// line that repeats an import.
#ifndef BRACKWEN_DIAG_SHELL_QUOTE_H_
#define BRACKWEN_DIAG_SHELL_QUOTE_H_

#include <string>
#include <string_view>

namespace brackwen {

// `word` as one word for a POSIX shell: unchanged when it holds only characters that no shell
// reads specially, else between single quotes, each ' inside written as '\''. A word with a
// control character that a terminal acts on (an escape, say) is written in the $'...' form of
// bash, zsh and ksh instead, those characters as \xHH, so that printing it changes nothing.
std::string ShellQuote(std::string_view word);

}  // namespace brackwen

#endif  // BRACKWEN_DIAG_SHELL_QUOTE_H_
